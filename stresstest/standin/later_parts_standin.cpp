// Stand-ins for the parts of the program built after its frame: the fur
// layers and test control. A stress test "runs" without a window or scene,
// so the main dialog's start, stop and protection paths work end to end.
#include "app_log.h"
#include "app_state.h"
#include "scenes/fur_layers.h"
#include "test_control.h"

namespace {

void enableStartControls()
{
    if (!g_app.main_dialog)
        return;
    const int controls[] = {1066, 1000, 1018, 1050, 1043};
    for (const int id : controls) {
        HWND control = GetDlgItem(g_app.main_dialog, id);
        if (control)
            EnableWindow(control, TRUE);
    }
}

} // namespace

void freeFurLayerTextures()
{
}

void setFurDensityPreset()
{
    freeFurLayerTextures();
    g_app.fur_layer_texture_count = 8;
    g_app.fur_layer_texture_size = 256;
    g_app.fur_hair_count = 30000;
    g_app.fur_length = 6.0f;
    g_app.fur_shell_count = 80;
}

bool startStressTest()
{
    g_app.benchmark_mode = false;
    return true;
}

bool startBenchmark()
{
    g_app.benchmark_mode = true;
    return true;
}

bool stopStressTest()
{
    g_app.test_running = false;
    enableStartControls();
    writeLog("Stress test stopped.");
    return true;
}

bool destroyTestWindow()
{
    enableStartControls();
    return true;
}

bool isSceneLive()
{
    return false;
}

void resetLiveSceneScannerCounters()
{
}

void resetLiveSceneScannerReference()
{
}

void requestLiveSceneLoadReduction()
{
}
