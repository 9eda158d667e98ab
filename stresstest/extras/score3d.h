// The last benchmark score as extruded, slowly swaying 3D text in the main
// dialog's control 1104, with an OpenGL 2 context of its own. UI thread
// only: the main dialog's timer 200 draws it.
#pragma once

#include <windows.h>

#include <atomic>

// True while the display can show the score; cleared for good after a
// failed draw (the render thread then shows the score in a box as well).
extern std::atomic<bool> g_score3d_available;

// Draws one frame, `delta` seconds after the last; sets the display up on
// its first call. False when it cannot be set up or drawn.
bool renderScore3D(float delta);

// The main dialog's timer `timer`: draws one frame while the display is
// available and no test window exists; after a failed one, switches the
// display off for good (logged) and stops the timer. A tick that comes while
// another is under way (inside a set-up error box) does nothing.
void score3DTimerTick(HWND dialog, UINT_PTR timer, float delta);

// Draws the display's first frame now, with no animation step, when it has
// drawn none yet; a test window is to follow, during which the display
// rests on that frame. Set-up failures go as at a tick of timer `timer`.
void score3DFirstFrameBeforeTest(HWND dialog, UINT_PTR timer);

// Render window (in a hidden window of its own) with the render target the
// display draws into, lighting program and outline font, and the painting of
// control 1104.
bool initScore3D();

// Deletes the font, the program, the render target and the render window
// (context released); the next draw sets the display up again.
void freeScore3D();
