// KOVA Vantix: the entry point, the polling thread and the shutdown.

#include <windows.h>
#include <commctrl.h>

#include "gpu_detection.h"
#include "main_dialog.h"
#include "monitor_ids.h"
#include "monitor_state.h"
#include "probix.h"

namespace {

void becomeDpiAware() {
    HMODULE user32 = LoadLibraryA("user32.dll");
    if (!user32)
        return;
    typedef BOOL(WINAPI * SetProcessDPIAwareFn)();
    SetProcessDPIAwareFn setAware =
        reinterpret_cast<SetProcessDPIAwareFn>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
    if (setAware)
        setAware();
    FreeLibrary(user32);
}

DWORD WINAPI pollingThread(LPVOID) {
    while (!g_monitor.stopPolling) {
        updateSensors();
        HWND dialog = g_monitor.dialog;
        if (dialog)
            showPolledSensors(dialog);
        Sleep(static_cast<DWORD>(g_monitor.pollingIntervalMs));
    }
    return 0;
}

// True when no polling thread runs any more.
bool stopPollingThread() {
    if (!g_monitor.pollingThreadHandle)
        return true;
    InterlockedExchange(&g_monitor.stopPolling, 1);
    // NOTE: a thread that sleeps sees the flag within one interval; the
    // second one leaves a poll under way its time.
    const bool ended = WaitForSingleObject(g_monitor.pollingThreadHandle, 2 * g_monitor.pollingIntervalMs) ==
                       WAIT_OBJECT_0;
    CloseHandle(g_monitor.pollingThreadHandle);
    g_monitor.pollingThreadHandle = nullptr;
    return ended;
}

// NOTE: a polling thread stuck in a driver call may come back into the
// library's GPU records and the OpenCL catalogue, which the release and the
// shutdown free, and static destruction frees the library's state. Ending
// the process here stops the thread before any of that.
[[noreturn]] void endWithAbandonedPolling() {
    ExitProcess(0);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    g_monitor.instance = instance;
    becomeDpiAware();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    g_monitor.openCLAvailable = Probix::OpenCL_Init() ? 1 : 0;
    Probix::getInstance();
    if (!Probix::startup(0, 0, 32, 32, 4, 2, 1)) {
        MessageBoxA(nullptr, "Probix Error!", "KOVA Vantix", MB_ICONINFORMATION);
        return 0;
    }

    if (detectGpus()) {
        g_monitor.pollingThreadHandle = CreateThread(nullptr, 0, pollingThread, nullptr, 0, nullptr);
        DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProc, 0);
        g_monitor.dialog = nullptr;
        if (!stopPollingThread())
            endWithAbandonedPolling();
    }

    if (g_monitor.openCLAvailable) {
        Probix::OpenCL_Release();
        g_monitor.openCLAvailable = 0;
    }
    Probix::shutdown();
    return 0;
}
