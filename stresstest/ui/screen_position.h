// Whether a window placed at a position the user left behind can be seen
// and moved: a monitor unplugged since, or a hand-edited options file, can
// leave a position that shows nothing of the window, or only a sliver of
// it too thin to see or to take hold of, on any screen.
#pragma once

#include <windows.h>

// The least piece of the main dialog that a saved position must leave on
// one monitor's work area, in pixels at 96 DPI, lying either way (long side
// along either edge). NOTE: the skin's corners are see-through within 36
// pixels of each corner, and the dialog is moved from any press on the
// skin that misses a button, list or check box: a piece 64 long reaches 28
// pixels past a corner's curve, and a piece 32 deep along any edge holds
// such a place (the header band along the top, a 24-pixel margin along
// either side, the gap between the two lowest buttons at the bottom).
constexpr int kShownPieceLong = 64;
constexpr int kShownPieceShort = 32;

// True when a window of `width` x `height` with its top-left corner at
// (x, y) shows a piece of at least `piece_long` x `piece_short` pixels,
// lying either way, on one of the `count` work areas. A window smaller
// than the piece must show all of that side.
bool windowShowsAPieceOnOneWorkArea(int x, int y, int width, int height, int piece_long, int piece_short,
                                    const RECT* work_areas, int count);
