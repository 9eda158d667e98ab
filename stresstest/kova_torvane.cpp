// Program entry of KOVA Torvane X: start-up, the main dialog, shutdown.
#include "app_identity.h"
#include "app_log.h"
#include "app_state.h"
#include "command_line.h"
#include "cpu_burner/cpu_burner.h"
#include "gpu_monitor_thread.h"
#include "gpu_sensor_records.h"
#include "main_dialog.h"
#include "message_boxes.h"
#include "probix.h"
#include "program_folder.h"
#include "resources/resource.h"
#include "scenes/fur_layers.h"
#include "startup_options.h"

#include <commctrl.h>

#include <cstdio>

namespace {

typedef BOOL(WINAPI* SetProcessDPIAware_t)();

// NOTE: looked up at run time because Windows XP's user32 lacks it.
void becomeDpiAware()
{
    HMODULE user32 = LoadLibraryA("user32.dll");
    if (!user32)
        return;
    // NOTE: through void*, as FARPROC's return type differs from BOOL's in
    // 64-bit builds.
    SetProcessDPIAware_t SetProcessDPIAware_I = reinterpret_cast<SetProcessDPIAware_t>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
    if (SetProcessDPIAware_I)
        SetProcessDPIAware_I();
    FreeLibrary(user32);
}

void logExit()
{
    writeLog("Exit from %s.", kProgramName);
}

bool startGpuLibrary()
{
    Probix::getInstance();
    if (!Probix::getInstance()->startup(0, 0, 32, 32, 2, 1, 1)) {
        showError("Could not initialize Probix. %s startup failed. Bye!", kProgramName);
        return false;
    }
    Probix* probix = Probix::getInstance();
    writeLog("Operating system: %s", probix->getOSName());
    writeLog("CPU name: %s", probix->getCPUName());
    writeLog("CPU features: speed: %dMHz, physical cores: %d, logical cores: %d",
             probix->getCPUSpeed(), probix->getCPUNumCores(), probix->getCPUNumLogicalCores());

    g_app.drivers_detected = probix->isDisplayAdapterDetected();
    if (!g_app.drivers_detected) {
        writeLog("Graphics drivers detection failed.");
        showError("Could not initialize Probix. %s startup failed. Bye!", kProgramName);
        Probix::getInstance()->shutdown();
        return false;
    }
    writeLog("OpenGL version: %d.%d", probix->getGLVersionMajor(), probix->getGLVersionMinor());
    writeLog("Main OpenGL graphics card: %s", probix->getMainGPUName());
    writeLog("Device ID: %.4X - %.4X", probix->getPrimaryVendorId(), probix->getPrimaryDeviceId());
    writeLog("Max viewport size: %dx%d", probix->getGLMaxViewportSize(), probix->getGLMaxViewportSize());
    writeLog("Max texture size: %dx%d", probix->getGLMaxTextureSize(), probix->getGLMaxTextureSize());
    return true;
}

void startMonitoringThread()
{
    if (!detectGpus())
        return;
    g_app.monitor_thread = CreateThread(nullptr, 0, gpuMonitoringThread, nullptr, 0, nullptr);
    if (g_app.monitor_thread)
        writeLog("GPU monitoring thread started up ok.");
}

// NOTE: an abandoned monitoring thread may still come back from its driver
// call into the GPU records, the library and the log. Ending the process here
// stops it first; returning would run static destruction, which frees all
// three under it.
[[noreturn]] void endWithAbandonedMonitor()
{
    ExitProcess(0);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int)
{
    const bool folder_found = findProgramFolder(g_app_dir, sizeof(g_app_dir));
    becomeDpiAware();
    writeLog("%s is starting up.", kProgramName);
    writeLog("Build: %d.%d.%d [%s @ %s]", kVersionMajor, kVersionMinor, kVersionBuild, kBuildDate,
             kBuildTime);
    if (!folder_found)
        writeLog("The program folder path is too long: files are kept in the working folder.");
    g_app.hinstance = instance;

    char options_path[kAppDirSize + 32];
    snprintf(options_path, sizeof(options_path), "%s%s", g_app_dir, kOptionsFileName);
    loadStartupOptions(options_path);
    parseCommandLine(command_line);
    if (g_app.info_only) {
        logExit();
        return 0;
    }

    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    g_black_brush = CreateSolidBrush(RGB(0, 0, 0));

    if (!startGpuLibrary()) {
        logExit();
        return 0;
    }
    startMonitoringThread();

    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDlgProc, 0);
    // NOTE: a burner still running ends here, so its threads never log
    // into the log that static destruction closes.
    stopCpuBurner();

    writeLog("Freeing %s resources...", kProgramName);
    const bool monitor_ended = stopMonitoringThread();
    if (monitor_ended)
        freeGpuRecords();
    else
        writeLog("The GPU monitoring thread did not stop: GPU records and Probix are left to the "
                 "process end.");
    freeFurLayerTextures();
    if (monitor_ended)
        Probix::getInstance()->shutdown();
    saveStartupOptions(options_path);
    logExit();
    if (!monitor_ended)
        endWithAbandonedMonitor();
    return 0;
}
