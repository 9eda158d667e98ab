#include "cpu_burner_dialog.h"

#include "app_identity.h"
#include "app_log.h"
#include "app_state.h"
#include "cpu_burner.h"
#include "cpu_burner_dialog_ids.h"
#include "cpu_burner_platform.h"
#include "cpu_burner_rules.h"
#include "program_folder.h"
#include "test_fit.h"

#include <commctrl.h>

#include <cstdio>

namespace {

constexpr const char* kBurnerName = "CPU burner";
constexpr const char* kBurnerVersion = "0.1.0";
constexpr int kCountTextSize = 128;   // at most 127 characters are read

void setStatus(HWND dialog, const char* text)
{
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_STATUS, text);
}

void showCount(HWND dialog, int count)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", count);
    SetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, text);
}

// Status line and Start button from the burner's state.
void showBurnerState(HWND dialog)
{
    const CpuBurnerSnapshot snapshot = cpuBurnerSnapshot();
    char status[kCpuBurnerStatusSize];
    formatCpuBurnerStatus(snapshot, status, sizeof(status));
    setStatus(dialog, status);
    EnableWindow(GetDlgItem(dialog, IDC_CPU_BURNER_START), snapshot.phase == CpuBurnerPhase_Stopped);
}

void onInitDialog(HWND dialog)
{
    g_app.cpu_burner_dialog = dialog;
    showBurnerState(dialog);
    if (g_app.cpu_burner_thread_count <= 0)
        g_app.cpu_burner_thread_count = firstCpuBurnerThreadCount(g_cpu_burner_platform.logicalProcessors());
    showCount(dialog, g_app.cpu_burner_thread_count);
    char caption[64];
    snprintf(caption, sizeof(caption), "%s - %s %s", kProgramName, kBurnerName, kBurnerVersion);
    SetWindowTextA(dialog, caption);
}

void onStart(HWND dialog)
{
    readCpuBurnerThreadCount(dialog);
    if (cpuBurnerPhase() != CpuBurnerPhase_Stopped)
        return;
    // A controller that cannot be created leaves the burner stopped, and the
    // dialog says so already.
    if (!startCpuBurner())
        return;
    showBurnerState(dialog);
}

void onStop(HWND dialog)
{
    stopCpuBurner();
    setStatus(dialog, "Status: [ stopped ]");
    EnableWindow(GetDlgItem(dialog, IDC_CPU_BURNER_START), TRUE);
    // NOTE: posted, so it lands after the steps the progress thread posted
    // before it ended.
    PostMessageA(GetDlgItem(dialog, IDC_CPU_BURNER_PROGRESS), PBM_SETPOS, 0, 0);
}

void onClose(HWND dialog)
{
    readCpuBurnerThreadCount(dialog);
    EndDialog(dialog, 0);
    g_app.cpu_burner_dialog = nullptr;
}

// NOTE: Esc reaches here as IDCANCEL and is left unhandled: only the close
// box (the close message) ends this dialog.
bool onCommand(HWND dialog, int id)
{
    switch (id) {
    case IDC_CPU_BURNER_START:
        onStart(dialog);
        return true;
    case IDC_CPU_BURNER_STOP:
        onStop(dialog);
        return true;
    default:
        return false;
    }
}

INT_PTR onControlColour(HDC dc)
{
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<INT_PTR>(g_black_brush);
}

} // namespace

void readCpuBurnerThreadCount(HWND dialog)
{
    char text[kCountTextSize] = {};
    GetDlgItemTextA(dialog, IDC_CPU_BURNER_THREAD_COUNT, text, sizeof(text));
    int count = parseCpuBurnerThreadCount(text);
    const CpuBurnerMemory fallback = {kCpuBurnerFallbackMemoryBytes, kCpuBurnerFallbackMemoryBytes, 0};
    CpuBurnerMemory memory = fallback;
    if (!g_cpu_burner_platform.queryMemory(&memory))
        memory = fallback;
    const int cap = cpuBurnerCountCap(memory, testAddressSpaceNeed(g_app.width, g_app.height), cpuBurnerHolding());
    if (count > cap) {
        writeLog("CPU burner - %d threads asked, %d fit in the memory available", count, cap);
        count = cap;
        showCount(dialog, count);
    }
    g_app.cpu_burner_thread_count = count;
}

void openCpuBurnerDialog()
{
    if (g_app.cpu_burner_dialog.load())
        return;
    DialogBoxParamA(g_app.hinstance, MAKEINTRESOURCEA(IDD_CPU_BURNER), nullptr, cpuBurnerDlgProc, 0);
}

INT_PTR CALLBACK cpuBurnerDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        return onCommand(dialog, LOWORD(wparam)) ? TRUE : FALSE;
    case WM_CLOSE:
        onClose(dialog);
        return TRUE;
    case kCpuBurnerStateMessage:
        showBurnerState(dialog);
        return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        return onControlColour(reinterpret_cast<HDC>(wparam));
    case WM_DESTROY:
        // NOTE: a dialog destroyed without its close message (the program
        // ending) must not stay the burner's target.
        if (g_app.cpu_burner_dialog.load() == dialog)
            g_app.cpu_burner_dialog = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}
