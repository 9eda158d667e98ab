// Where the 3D score is drawn and how it reaches the screen.
//
// Under Wine an OpenGL context on a child window draws into an X window of
// its own that is kept off screen: neither the buffer swap nor GDI painting
// into that child ever reached the display, which kept showing flat grey.
// No call tells a program whether a child window's frames are shown (every
// one succeeds), so the display never depends on it: its context, made on a
// hidden window of its own, draws into a render target (a framebuffer
// object), and each frame is read back from there and painted into the
// control through GDI, which every system shows. The control paints the
// kept frame whenever it is repainted, so the score stays while a test runs
// and the display rests.
#pragma once

#include <windows.h>

// The header of a bottom-up 32-bit DIB: its rows are in the order OpenGL
// reads them.
BITMAPINFO bottomUpRgb32Info(int width, int height);

// Keeps a frame of width x height for `control`, takes over its painting and
// makes the hidden window to draw in (owned by the control's dialog).
bool createScoreScreen(HWND control, int width, int height);

// The hidden window the display's context draws in; null before creation.
HWND scoreDrawingWindow();

// False once the control has gone (its dialog closed).
bool scoreControlAlive();

// Reads the colour of the bound render target into the kept frame.
void takeScoreFrame();

// Paints the kept frame into the control now.
void showScoreFrame();

// Gives the control its own painting back, destroys the hidden window (its
// context must be released first) and frees the frame.
void freeScoreScreen();
