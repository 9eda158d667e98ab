// Answers to the control-colour messages of the program's dialogs.
#pragma once

#include <windows.h>

// Sets the text colour and either an opaque `background` (when `opaque`) or
// transparent text, and returns `brush` as the message's answer.
//
// NOTE: with transparent text the DC's background colour is still set to the
// brush's colour: Wine paints a drop-down list's selection field and its
// list items opaquely in the DC's background colour (white by default)
// whatever the background mode, which hid white text on a white field.
INT_PTR answerControlColour(HDC dc, COLORREF text, bool opaque, COLORREF background, HBRUSH brush);

// Aligns a pattern brush drawn in `control`'s DC with the same brush drawn
// in its parent, so a control's background continues the parent's picture.
void alignBrushWithParent(HDC dc, HWND control);
