/*
 * Answers the dialogs' control-colour messages by setting the DC's text and background and
 * returning the brush to paint with. It also shifts a pattern brush so that it lines up with the
 * parent.
 */
#include "skin/control_colour.h"

INT_PTR answerControlColour(HDC dc, COLORREF text, bool opaque, COLORREF background, HBRUSH brush)
{
    SetTextColor(dc, text);
    if (opaque) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, background);
    } else {
        SetBkMode(dc, TRANSPARENT);
        LOGBRUSH info;
        // Only a solid brush has one colour to copy. For a pattern brush such as the skin's, the
        // DC keeps its background colour.
        if (brush && GetObjectA(brush, sizeof(info), &info) == sizeof(info) && info.lbStyle == BS_SOLID)
            SetBkColor(dc, info.lbColor);
    }
    return reinterpret_cast<INT_PTR>(brush);
}

void alignBrushWithParent(HDC dc, HWND control)
{
    POINT origin = {0, 0};
    // A control at (20, 30) in its parent gets brush origin (-20, -30), so the pattern starts at
    // the parent's corner.
    MapWindowPoints(control, GetParent(control), &origin, 1);
    SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
}
