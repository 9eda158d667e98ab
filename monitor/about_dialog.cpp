#include "about_dialog.h"

#include <shellapi.h>

#include <cstdio>

#include "build_stamp.h"
#include "hyperlink.h"
#include "monitor_ids.h"
#include "monitor_state.h"
#include "vantix_identity.h"

namespace {

HBRUSH aboutBrush() {
    if (!g_monitor.aboutBrush)
        g_monitor.aboutBrush = CreateSolidBrush(RGB(0, 0, 0));
    return g_monitor.aboutBrush;
}

void initAbout(HWND dialog) {
    char text[MonitorText_Size];
    std::snprintf(text, sizeof text, "About KOVA %s", kVantixName);
    SetWindowTextA(dialog, text);
    std::snprintf(text, sizeof text, "KOVA %s %d.%d.%d, build:%s@%s", kVantixName, kVantixVersionMajor,
                  kVantixVersionMinor, kVantixVersionPatch, kVantixBuildDate, kVantixBuildTime);
    SetDlgItemTextA(dialog, IDC_ABOUT_TITLE, text);
    std::snprintf(text, sizeof text, "Build: %s@%s", kVantixBuildDate, kVantixBuildTime);
    SetDlgItemTextA(dialog, IDC_ABOUT_BUILD, text);
    makeHyperlink(GetDlgItem(dialog, IDC_ABOUT_LINK));
}

INT_PTR colour(HDC dc) {
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 0));
    return reinterpret_cast<INT_PTR>(aboutBrush());
}

}  // namespace

void runAboutDialog() {
    DialogBoxParamA(g_monitor.instance, MAKEINTRESOURCEA(IDD_ABOUT), nullptr, aboutDialogProc, 0);
}

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        initAbout(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        else if (LOWORD(wParam) == IDC_ABOUT_LINK)
            ShellExecuteA(dialog, "open", HOMEPAGE_URL, nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        return colour(reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(aboutBrush());
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
