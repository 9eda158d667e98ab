/*
 * Runs the power draw dialog. On opening it writes g_app.tone_down_delay_ms into the edit box. OK
 * reads the text back through leadingInt and stores the delay only when it is not negative. Cancel
 * and closing end the dialog with the cancel code. The four control-colour messages are all
 * answered by answerSettingsColour.
 */
#include "settings/power_draw_dialog.h"

#include "app_state.h"
#include "number_text.h"
#include "program_folder.h"
#include "resources/settings_dialog_ids.h"
#include "skin/control_colour.h"

#include <cstdio>

namespace {

// The end codes have the same values as IDOK (1) and IDCANCEL (2).
enum PowerDrawResult {
    PowerDrawResult_Ok = 1,
    PowerDrawResult_Cancel = 2,
};

constexpr int kTypedTextSize = 64;

// A negative delay keeps the old one; the dialog ends as accepted either way.
void acceptDelay(HWND dialog)
{
    char text[kTypedTextSize] = "";
    GetDlgItemTextA(dialog, IDC_POWER_DELAY, text, sizeof(text));
    const int delay = leadingInt(text);
    if (delay >= 0)
        g_app.tone_down_delay_ms = delay;
    EndDialog(dialog, PowerDrawResult_Ok);
}

} // namespace

INT_PTR answerSettingsColour(HDC dc, HWND)
{
    return answerControlColour(dc, RGB(255, 255, 255), false, 0, g_black_brush);
}

INT_PTR CALLBACK powerDrawDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: {
        char text[32];
        snprintf(text, sizeof(text), "%d", g_app.tone_down_delay_ms);
        SetDlgItemTextA(dialog, IDC_POWER_DELAY, text);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK)
            acceptDelay(dialog);
        else if (LOWORD(wparam) == IDCANCEL)
            EndDialog(dialog, PowerDrawResult_Cancel);
        // Every WM_COMMAND is reported as handled, including ones other than OK and Cancel.
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, PowerDrawResult_Cancel);
        return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        // For these messages Win32 passes the device context in wparam and the control in lparam.
        return answerSettingsColour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    default:
        return FALSE;
    }
}
