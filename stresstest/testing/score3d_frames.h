// What the 3D score's tests compare: the frame the display drew, as its
// render target holds it, and what GDI shows in control 1104; both as blue,
// green, red, alpha, bottom row first.
#pragma once

#include <windows.h>

#include "glframework/trelm_wgl.h"

#include <vector>

// The display's last frame: the bound render target of the current context.
std::vector<unsigned char> drawnScoreFrame(int width, int height);

// What GDI shows in the control: what reaches the screen, since the
// display's context draws in a window that is never shown.
std::vector<unsigned char> shownControlFrame(HWND control, int width, int height);

// What the control gives a print of its window (WM_PRINTCLIENT), as
// PrintWindow asks each control for its picture.
std::vector<unsigned char> printedControlFrame(HWND control, int width, int height);

// Pixels of a frame that are not the display's grey background.
int scoreTextPixels(const std::vector<unsigned char>& bgra);

// The first row, counted from the bottom, in which the two frames differ;
// -1 when every row is the same.
int firstDifferentRow(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width,
                      int height);

bool sameColour(const unsigned char* a, const unsigned char* b);

// While alive, the outline font of the display cannot be made: its set-up
// fails with its error box.
class ScoreFontRefused {
public:
    ScoreFontRefused();
    ~ScoreFontRefused();
    ScoreFontRefused(const ScoreFontRefused&) = delete;
    ScoreFontRefused& operator=(const ScoreFontRefused&) = delete;

private:
    TrelmWgl m_saved;
};
