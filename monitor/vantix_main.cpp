// KOVA Vantix: the entry point, the polling thread and the shutdown.

#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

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

// Set with the stop flag: ends the polling thread's wait at once.
HANDLE g_stopEvent = nullptr;

DWORD WINAPI pollingThread(LPVOID) {
    while (!g_monitor.stopPolling) {
        updateSensors();
        HWND dialog = g_monitor.dialog;
        if (dialog)
            showSensorsOnPoll(dialog, snapshotGpu(selectedGpuIndex()));
        WaitForSingleObject(g_stopEvent, static_cast<DWORD>(g_monitor.pollingIntervalMs));
    }
    return 0;
}

void stopPollingThread() {
    if (!g_monitor.pollingThreadHandle)
        return;
    InterlockedExchange(&g_monitor.stopPolling, 1);
    SetEvent(g_stopEvent);
    // NOTE: the library frees the GPU records at shutdown; the thread
    // reads them, so shutdown goes on only once it has ended.
    if (WaitForSingleObject(g_monitor.pollingThreadHandle, 2 * g_monitor.pollingIntervalMs) != WAIT_OBJECT_0)
        WaitForSingleObject(g_monitor.pollingThreadHandle, INFINITE);
    CloseHandle(g_monitor.pollingThreadHandle);
    g_monitor.pollingThreadHandle = nullptr;
    CloseHandle(g_stopEvent);
    g_stopEvent = nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    g_monitor.instance = instance;
    becomeDpiAware();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // NOTE: the gauges carry their own colours, which a visual style
    // would replace.
    SetThemeAppProperties(STAP_ALLOW_NONCLIENT);

    g_monitor.openCLAvailable = Probix::OpenCL_Init() ? 1 : 0;
    Probix::getInstance();
    if (!Probix::startup(0, 0, 32, 32, 4, 2, 1)) {
        MessageBoxA(nullptr, "Probix Error!", "KOVA Vantix", MB_ICONINFORMATION);
        return 0;
    }

    if (detectGpus()) {
        g_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        g_monitor.pollingThreadHandle = CreateThread(nullptr, 0, pollingThread, nullptr, 0, nullptr);
        DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProc, 0);
        g_monitor.dialog = nullptr;
        stopPollingThread();
    }

    if (g_monitor.openCLAvailable) {
        Probix::OpenCL_Release();
        g_monitor.openCLAvailable = 0;
    }
    Probix::shutdown();
    return 0;
}
