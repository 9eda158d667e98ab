#include "hyperlink.h"

namespace {

const char kOriginalProc[] = "_Hyperlink_Original_Proc_";
const char kOriginalFont[] = "_Hyperlink_Original_Font_";
const char kUnderlineFont[] = "_Hyperlink_Underline_Font_";
const char kFromStatic[] = "_Hyperlink_From_Static_";

WNDPROC keptProc(HWND window) { return reinterpret_cast<WNDPROC>(GetPropA(window, kOriginalProc)); }

void setFont(HWND control, const char* property, BOOL redraw) {
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropA(control, property)), redraw);
}

void trackMouse(HWND control) {
    if (GetCapture() == control) {
        RECT rect;
        POINT cursor;
        GetWindowRect(control, &rect);
        GetCursorPos(&cursor);
        if (!PtInRect(&rect, cursor)) {
            setFont(control, kOriginalFont, FALSE);
            InvalidateRect(control, nullptr, FALSE);
            ReleaseCapture();
        }
    } else {
        setFont(control, kUnderlineFont, FALSE);
        InvalidateRect(control, nullptr, FALSE);
        SetCapture(control);
    }
}

}  // namespace

BOOL makeHyperlink(HWND control) {
    HWND parent = GetParent(control);
    if (!control || !parent)
        return FALSE;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC)) != hyperlinkParentProc) {
        SetPropA(parent, kOriginalProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(parent, GWLP_WNDPROC)));
        SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hyperlinkParentProc));
    }
    SetWindowLongPtrA(control, GWL_STYLE, GetWindowLongPtrA(control, GWL_STYLE) | SS_NOTIFY);
    SetPropA(control, kOriginalProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(control, GWLP_WNDPROC)));
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hyperlinkProc));

    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    SetPropA(control, kOriginalFont, font);
    LOGFONTA description;
    if (GetObjectA(font ? font : GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description)) {
        description.lfUnderline = TRUE;
        SetPropA(control, kUnderlineFont, CreateFontIndirectA(&description));
    }
    SetPropA(control, kFromStatic, reinterpret_cast<HANDLE>(1));
    return TRUE;
}

LRESULT CALLBACK hyperlinkParentProc(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC kept = keptProc(parent);
    if (!kept)
        return DefWindowProcA(parent, message, wParam, lParam);
    if (message == WM_CTLCOLORSTATIC && GetPropA(reinterpret_cast<HWND>(lParam), kFromStatic)) {
        LRESULT result = CallWindowProcA(kept, parent, message, wParam, lParam);
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 100));
        return result;
    }
    if (message == WM_DESTROY) {
        SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kept));
        RemovePropA(parent, kOriginalProc);
    }
    return CallWindowProcA(kept, parent, message, wParam, lParam);
}

LRESULT CALLBACK hyperlinkProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC kept = keptProc(control);
    if (!kept)
        return DefWindowProcA(control, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY: {
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kept));
        setFont(control, kOriginalFont, FALSE);
        HGDIOBJ underline = GetPropA(control, kUnderlineFont);
        if (underline)
            DeleteObject(underline);
        RemovePropA(control, kOriginalProc);
        RemovePropA(control, kOriginalFont);
        RemovePropA(control, kUnderlineFont);
        RemovePropA(control, kFromStatic);
        break;
    }
    case WM_SETCURSOR: {
        HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
        SetCursor(hand ? hand : LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
    case WM_MOUSEMOVE:
        trackMouse(control);
        break;
    default:
        break;
    }
    return CallWindowProcA(kept, control, message, wParam, lParam);
}
