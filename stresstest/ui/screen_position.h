// Whether a window placed at a position the user left behind can be seen:
// a monitor unplugged since, or a hand-edited options file, can leave a
// position that shows nothing of the window on any screen.
#pragma once

#include <windows.h>

// True when a window of `width` x `height` with its top-left corner at
// (x, y) covers some pixel of one of the `count` work areas; touching an
// area's edge covers none of it.
bool windowMeetsAWorkArea(int x, int y, int width, int height, const RECT* work_areas, int count);
