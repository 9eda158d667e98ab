// Stand-ins for the parts of the program built after its frame: enough to
// start, run a main dialog that can be closed, and exit cleanly.
#include "app_state.h"
#include "gpu_sensor_records.h"
#include "main_dialog.h"
#include "scenes/fur_layers.h"
#include "test_control.h"

bool detectGpus()
{
    g_app.gpu_count = 0;
    return false;
}

bool freeGpuRecords()
{
    g_app.gpu_count = 0;
    delete[] g_app.gpu_records;
    g_app.gpu_records = nullptr;
    return true;
}

DWORD WINAPI gpuMonitoringThread(LPVOID)
{
    while (!g_app.monitor_stop_requested)
        Sleep(static_cast<DWORD>(g_app.hardware_polling_interval));
    return 0;
}

INT_PTR CALLBACK mainDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        g_app.main_dialog = dialog;
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wparam));
            g_app.main_dialog = nullptr;
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        g_app.main_dialog = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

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

void resetLiveSceneScannerCounters()
{
}
