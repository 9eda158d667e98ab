// The main dialog of the monitoring utility.
//
// [SECTION] Texts
// [SECTION] Gauges
// [SECTION] Static details
// [SECTION] Live values
// [SECTION] GPU list
// [SECTION] Dialog procedure

#include "main_dialog.h"

#include <commctrl.h>

#include <cstdarg>
#include <cstdio>

#include "about_dialog.h"
#include "build_stamp.h"
#include "monitor_ids.h"
#include "monitor_rules.h"
#include "probix.h"
#include "vantix_identity.h"
#include "whole_reading.h"

namespace {

// [SECTION] Texts

// Every text the dialog shows is formatted into at most 127 characters.
void setText(HWND dialog, int id, const char* format, ...) {
    char text[MonitorText_Size];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SetDlgItemTextA(dialog, id, text);
}

void setMHz(HWND dialog, int id, float mhz) { setText(dialog, id, "%dMHz", whole_reading(mhz)); }

// The four texts of a P-state row.
struct PerfLevelTexts {
    char text[4][32];
};

PerfLevelTexts perfLevelTexts(const PerfLevel& level) {
    PerfLevelTexts row;
    std::snprintf(row.text[0], sizeof row.text[0], "P%d", level.id);
    std::snprintf(row.text[1], sizeof row.text[1], "%dMHz", whole_reading(level.gpuClockMHz));
    std::snprintf(row.text[2], sizeof row.text[2], "%dMHz", whole_reading(level.memoryClockMHz));
    std::snprintf(row.text[3], sizeof row.text[3], "%.3fV", level.voltage);
    return row;
}

const int kCurrentRow[4] = {IDC_CUR_PSTATE, IDC_CUR_GPU, IDC_CUR_MEM, IDC_CUR_VDDC};
const int kMaxRow[4] = {IDC_MAX_PSTATE, IDC_MAX_GPU, IDC_MAX_MEM, IDC_MAX_VDDC};

void clearPStateRows(HWND dialog) {
    for (int k = 0; k < 4; ++k) {
        SetDlgItemTextA(dialog, kCurrentRow[k], "");
        SetDlgItemTextA(dialog, kMaxRow[k], "");
    }
}

// Another GPU shown: nothing of the last one's P-states and clocks stays.
void clearClockRows(HWND dialog) {
    clearPStateRows(dialog);
    SetDlgItemTextA(dialog, IDC_BASE_CLOCK, "");
    SetDlgItemTextA(dialog, IDC_BOOST_CLOCK, "");
}

// [SECTION] Gauges

struct GaugeStyle {
    int id;
    int range;
    COLORREF bar;                                       // CLR_DEFAULT: the system's
    COLORREF background;
};

void styleGauge(HWND dialog, const GaugeStyle& style) {
    HWND gauge = GetDlgItem(dialog, style.id);
    SendMessageA(gauge, PBM_SETRANGE32, 0, style.range);
    SendMessageA(gauge, PBM_SETSTEP, 1, 0);
    SendMessageA(gauge, PBM_SETPOS, 0, 0);
    if (style.bar != CLR_DEFAULT)
        SendMessageA(gauge, PBM_SETBARCOLOR, 0, style.bar);
    SendMessageA(gauge, PBM_SETBKCOLOR, 0, style.background);
}

void setGauge(HWND dialog, int id, float value) {
    SendDlgItemMessageA(dialog, id, PBM_SETPOS, static_cast<WPARAM>(whole_reading(value)), 0);
}

const COLORREF kGaugeBackground = RGB(30, 20, 20);

// [SECTION] Static details

void showMemory(HWND dialog, const MonitoredGpuSnapshot& gpu) {
    const float bandwidth =
        gpu.hasMaxPerfLevel ? memoryBandwidthGBs(gpu.memoryBusWidth, gpu.maxPerfLevel.memoryClockMHz) : 0.0f;
    if (gpu.hasMaxPerfLevel && bandwidth > 0)
        setText(dialog, IDC_MEMORY, "%dMB %s %d-bit, bandwidth: %.1f GB/s", gpu.memorySizeMB, gpu.memoryType,
                gpu.memoryBusWidth, bandwidth);
    else
        setText(dialog, IDC_MEMORY, "%dMB %s %d-bit", gpu.memorySizeMB, gpu.memoryType, gpu.memoryBusWidth);
}

void showComputing(HWND dialog, const MonitoredGpuSnapshot& gpu) {
    if (!gpu.clMatched) {
        SetDlgItemTextA(dialog, IDC_COMPUTING, "No OpenCL support");
        return;
    }
    const bool physxGpu = g_monitor.physXVersion != 0 && gpu.vendorId == 0x10DE && gpu.numCores >= 32;
    setText(dialog, IDC_COMPUTING, physxGpu ? "PhysX GPU, %s (GPU compute units: %d@%dMHz)"
                                            : "%s (GPU compute units: %d@%dMHz)",
            gpu.clVersionText, gpu.clComputeUnits, gpu.clMaxClockMHz);
}

// [SECTION] Live values

void showTemperatures(HWND dialog, const MonitoredGpuSnapshot& gpu) {
    char text[MonitorText_Size];
    setGauge(dialog, IDC_GAUGE_GPU_TEMP, gpu.gpuTemperature);
    temperatureText(gpu.gpuTemperature, text, sizeof text);
    SetDlgItemTextA(dialog, IDC_TEXT_GPU_TEMP, text);
    if (gpu.boardTemperature == 0.0f) {
        setGauge(dialog, IDC_GAUGE_PCB_TEMP, 0);
        SetDlgItemTextA(dialog, IDC_TEXT_PCB_TEMP, "N/A");
    } else {
        setGauge(dialog, IDC_GAUGE_PCB_TEMP, gpu.boardTemperature);
        setText(dialog, IDC_TEXT_PCB_TEMP, "%d\xB0" "C", whole_reading(gpu.boardTemperature));
    }
}

void showLoads(HWND dialog, const MonitoredGpuSnapshot& gpu) {
    setGauge(dialog, IDC_GAUGE_GPU_LOAD, gpu.gpuUsage);
    setText(dialog, IDC_TEXT_GPU_LOAD, "%d%%", whole_reading(gpu.gpuUsage));
    setGauge(dialog, IDC_GAUGE_MCU_LOAD, gpu.memoryControllerUsage);
    setText(dialog, IDC_TEXT_MCU_LOAD, "%d%%", whole_reading(gpu.memoryControllerUsage));
    setGauge(dialog, IDC_GAUGE_MEM_LOAD, gpu.memoryUsage);
    setText(dialog, IDC_TEXT_MEM_LOAD, "%d%%, %uMB", whole_reading(gpu.memoryUsage),
            usedMemoryMB(gpu.memoryTotalKB, gpu.memoryFreeKB));
    setGauge(dialog, IDC_GAUGE_FAN, gpu.fanPercent);
    if (gpu.fanRPM > 0)
        setText(dialog, IDC_TEXT_FAN, "%d%%, %d RPM", whole_reading(gpu.fanPercent), whole_reading(gpu.fanRPM));
    else
        setText(dialog, IDC_TEXT_FAN, "%d%%", whole_reading(gpu.fanPercent));
}

void showClocks(HWND dialog, const MonitoredGpuSnapshot& gpu) {
    setText(dialog, IDC_LIMITS, "power:%d - temperature:%d - voltage:%d - overvoltage:%d", gpu.limitingPolicyActive[0],
            gpu.limitingPolicyActive[1], gpu.limitingPolicyActive[2], gpu.limitingPolicyActive[3]);
    if (gpu.boostCapable) {
        setMHz(dialog, IDC_BASE_CLOCK, gpu.baseClockMHz);
        setMHz(dialog, IDC_BOOST_CLOCK, gpu.boostClockMHz);
    }
    // A boost-capable GPU empties the P-state rows it has no values for;
    // any other GPU leaves them as they are. Each field is set once, with
    // its final text.
    const PerfLevelTexts current = perfLevelTexts(gpu.currentPerfLevel);
    const PerfLevelTexts max = perfLevelTexts(gpu.maxPerfLevel);
    for (int k = 0; k < 4; ++k) {
        if (gpu.hasCurrentPerfLevel || gpu.boostCapable)
            SetDlgItemTextA(dialog, kCurrentRow[k], gpu.hasCurrentPerfLevel ? current.text[k] : "");
        if (gpu.hasMaxPerfLevel || gpu.boostCapable)
            SetDlgItemTextA(dialog, kMaxRow[k], gpu.hasMaxPerfLevel ? max.text[k] : "");
    }
    if (gpu.powerPercentTDP > 0)
        setText(dialog, IDC_POWER, "%.1f %% TDP", gpu.powerPercentTDP);
    else
        SetDlgItemTextA(dialog, IDC_POWER, "");
    if (gpu.powerTargetPercent > 0)
        setText(dialog, IDC_TARGET, "%.1f %% TDP", gpu.powerTargetPercent);
    else
        SetDlgItemTextA(dialog, IDC_TARGET, "");
    setMHz(dialog, IDC_CLOCK_GPU, gpu.currentClocks.gpuClockMHz);
    setMHz(dialog, IDC_CLOCK_MEM, gpu.currentClocks.memoryClockMHz);
    if (gpu.currentClocks.voltage > 0)
        setText(dialog, IDC_VDDC, "%.3fV", gpu.currentClocks.voltage);
    else
        SetDlgItemTextA(dialog, IDC_VDDC, "");
    setText(dialog, IDC_FILLRATE, "Texture: %.1f GTexel/sec - Pixel: %.1f GPixel/sec", gpu.texelFillRate,
            gpu.pixelFillRate);
}

// [SECTION] Dialog procedure

COLORREF staticTextColour(int id) {
    switch (id) {
    case IDC_HEAD_GPU: case IDC_HEAD_MEM: case IDC_HEAD_VDDC: case IDC_HEAD_PSTATE:
        return RGB(255, 255, 255);
    case IDC_CUR_PSTATE: case IDC_CUR_GPU: case IDC_CUR_MEM: case IDC_CUR_VDDC:
        return RGB(255, 255, 0);
    case IDC_MAX_PSTATE: case IDC_MAX_GPU: case IDC_MAX_MEM: case IDC_MAX_VDDC:
    case IDC_BASE_CLOCK: case IDC_BOOST_CLOCK: case IDC_TARGET:
        return RGB(255, 100, 0);
    case IDC_CLOCK_GPU: case IDC_CLOCK_MEM: case IDC_VDDC: case IDC_POWER:
        return RGB(0, 255, 0);
    case IDC_TEXT_GPU_TEMP: case IDC_TEXT_PCB_TEMP:
        return RGB(255, 20, 0);
    case IDC_TEXT_GPU_LOAD: case IDC_TEXT_MEM_LOAD: case IDC_TEXT_MCU_LOAD:
        return RGB(0, 250, 0);
    case IDC_TEXT_FAN:
        return RGB(0, 150, 255);
    case IDC_MODEL: case IDC_GPU: case IDC_DEVICE_ID: case IDC_SUBSYSTEM: case IDC_BIOS: case IDC_MEMORY:
    case IDC_TDP: case IDC_BUS: case IDC_DRIVER: case IDC_OPENGL: case IDC_CPU_NAME: case IDC_OS:
    case IDC_SYS_RAM: case IDC_CPU_CORES: case IDC_COMPUTING: case IDC_SLI: case IDC_FILLRATE:
        return RGB(200, 200, 200);
    default:
        return RGB(100, 230, 255);
    }
}

INT_PTR colourStatic(HDC dc, HWND control) {
    SetTextColor(dc, staticTextColour(GetDlgCtrlID(control)));
    SetBkMode(dc, TRANSPARENT);
    if (!g_monitor.valueBrush)
        g_monitor.valueBrush = CreateSolidBrush(RGB(0, 0, 0));
    return reinterpret_cast<INT_PTR>(g_monitor.valueBrush);
}

// The system-menu item that runs the About command (menu ids below 0xF000
// with the low four bits clear).
const UINT kAboutMenuId = 0x4070;

// The polling thread's request to show the chosen GPU's live values.
const UINT kShowPolledSensorsMessage = WM_APP + 1;

void initDialog(HWND dialog) {
    char caption[MonitorText_Size];
    std::snprintf(caption, sizeof caption, "KOVA %s %d.%d.%d", kVantixName, kVantixVersionMajor,
                  kVantixVersionMinor, kVantixVersionPatch);
    SetWindowTextA(dialog, caption);
    HICON icon = LoadIconA(g_monitor.instance, MAKEINTRESOURCEA(IDI_VANTIX));
    SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    HMENU menu = GetSystemMenu(dialog, FALSE);
    if (menu) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, kAboutMenuId, "About KOVA Vantix...");
    }
    g_monitor.dialog = dialog;
    fillGpuList(dialog);
}

void deleteBrushes() {
    if (g_monitor.valueBrush)
        DeleteObject(g_monitor.valueBrush);
    if (g_monitor.aboutBrush)
        DeleteObject(g_monitor.aboutBrush);
    g_monitor.valueBrush = g_monitor.aboutBrush = nullptr;
}

void onCommand(HWND dialog, WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (id == IDOK || id == IDCANCEL) {
        // NOTE: the polling thread writes through g_monitor.dialog; it must
        // not outlive the window.
        g_monitor.dialog = nullptr;
        deleteBrushes();
        EndDialog(dialog, id);
        return;
    }
    if (id == IDC_ABOUT_COMMAND) {
        runAboutDialog();
        return;
    }
    if (id == IDC_GPU_LIST && HIWORD(wParam) == CBN_SELCHANGE) {
        const LRESULT item = SendMessageA(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0);
        const LRESULT index = item == CB_ERR ? -1 : SendMessageA(reinterpret_cast<HWND>(lParam), CB_GETITEMDATA, item, 0);
        InterlockedExchange(&g_monitor.selectedGpu, item == CB_ERR || index == CB_ERR ? -1 : static_cast<LONG>(index));
        clearClockRows(dialog);
        showGpu(static_cast<int>(g_monitor.selectedGpu), dialog);
    }
}

void paintBlack(HWND dialog) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    RECT client;
    GetClientRect(dialog, &client);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &client, black);
    DeleteObject(black);
    EndPaint(dialog, &paint);
}


}  // namespace

// [SECTION] GPU list

int selectedGpuIndex() { return static_cast<int>(g_monitor.selectedGpu); }

bool fillGpuList(HWND dialog) {
    if (g_monitor.numGpus == 0)
        return false;
    HWND list = GetDlgItem(dialog, IDC_GPU_LIST);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    SendMessageA(list, CB_INITSTORAGE, 4, 508);
    for (std::uint32_t i = 0; i < g_monitor.numGpus; ++i) {
        const MonitoredGpuSnapshot gpu = snapshotGpu(static_cast<int>(i));
        if (!gpu.name[0])
            continue;
        char item[MonitorText_Size];
        std::snprintf(item, sizeof item, "GPU %d: %s", static_cast<int>(i) + 1, gpu.name);
        const LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // NOTE: the item keeps its GPU index: a GPU without a name has no
        // item, so list position and GPU index may differ.
        if (at >= 0)
            SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    }
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    // The first item's GPU; with no item at all (no GPU has a name), GPU 0.
    const LRESULT first = SendMessageA(list, CB_GETITEMDATA, 0, 0);
    InterlockedExchange(&g_monitor.selectedGpu, first == CB_ERR ? 0 : static_cast<LONG>(first));
    showGpu(static_cast<int>(g_monitor.selectedGpu), dialog);
    return true;
}

bool showGpu(int i, HWND dialog) {
    const MonitoredGpuSnapshot gpu = snapshotGpu(i);
    if (!gpu.valid)
        return false;
    showStaticInfo(gpu, dialog);
    showSensors(dialog, gpu);
    return true;
}

bool showStaticInfo(const MonitoredGpuSnapshot& gpu, HWND dialog) {
    if (!gpu.valid || !dialog)
        return false;
    const GaugeStyle gauges[] = {
        {IDC_GAUGE_GPU_TEMP, 120, RGB(255, 30, 0), kGaugeBackground},
        {IDC_GAUGE_PCB_TEMP, 120, CLR_DEFAULT, gpu.boardTemperature != 0.0f ? kGaugeBackground : RGB(0, 0, 0)},
        {IDC_GAUGE_GPU_LOAD, 100, RGB(0, 150, 0), kGaugeBackground},
        {IDC_GAUGE_MEM_LOAD, 100, RGB(0, 150, 0), kGaugeBackground},
        {IDC_GAUGE_MCU_LOAD, 100, RGB(0, 150, 0), kGaugeBackground},
        {IDC_GAUGE_FAN, 100, RGB(0, 100, 200), kGaugeBackground},
    };
    for (const GaugeStyle& style : gauges)
        styleGauge(dialog, style);

    char text[MonitorText_Size];
    setText(dialog, IDC_BUILD, "Build %s@%s", kVantixBuildDate, kVantixBuildTime);
    if (gpu.name[0])
        SetDlgItemTextA(dialog, IDC_MODEL, gpu.name);
    gpuCoresText(gpu.codename, gpu.numCores, text, sizeof text);
    SetDlgItemTextA(dialog, IDC_GPU, text);
    setText(dialog, IDC_DEVICE_ID, "%.4X-%.4X", gpu.vendorId, gpu.deviceId);
    setText(dialog, IDC_SUBSYSTEM, "%s (%.4X-%.4X)", boardMakerName(gpu.subVendorId), gpu.subVendorId,
            gpu.subDeviceId);
    setText(dialog, IDC_BIOS, "%s", gpu.biosString);
    showMemory(dialog, gpu);
    setText(dialog, IDC_TDP, "%dW", gpu.tdpWatts);
    setText(dialog, IDC_BUS, "%d / %d / PCI-E x%d", gpu.busId, gpu.irq, gpu.pcieWidth);
    g_monitor.physXVersion = Probix::getPhysXVersion();
    if (g_monitor.physXVersion != 0)
        setText(dialog, IDC_DRIVER, "%s - PhysX v%d", gpu.driverText, g_monitor.physXVersion);
    else
        setText(dialog, IDC_DRIVER, "%s", gpu.driverText);
    setText(dialog, IDC_OPENGL, "OpenGL %d.%d, %s (%d ext.)", g_monitor.glMajor, g_monitor.glMinor,
            g_monitor.glRenderer, g_monitor.numGLExtensions);
    if (g_monitor.cpuName[0])
        SetDlgItemTextA(dialog, IDC_CPU_NAME, g_monitor.cpuName);
    if (g_monitor.osName[0])
        SetDlgItemTextA(dialog, IDC_OS, g_monitor.osName);
    setText(dialog, IDC_SYS_RAM, "%uMB", g_monitor.systemMemoryMB);
    setText(dialog, IDC_CPU_CORES, "%d", g_monitor.cpuLogicalCores);
    if (g_monitor.sliEnabled)
        setText(dialog, IDC_SLI, "%d-way SLI enabled (%u physical GPUs)", g_monitor.sliWayCount, g_monitor.numGpus);
    else
        setText(dialog, IDC_SLI, "SLI disabled (%u physical GPUs)", g_monitor.numGpus);
    showComputing(dialog, gpu);
    return true;
}

bool showSensors(HWND dialog, const MonitoredGpuSnapshot& gpu) {
    if (!gpu.valid || !dialog)
        return false;
    showTemperatures(dialog, gpu);
    showLoads(dialog, gpu);
    showClocks(dialog, gpu);
    return true;
}

void showPolledSensors(HWND dialog) {
    // NOTE: the request is posted, not the texts sent: a poll that took its
    // snapshot just before the user chose another GPU would otherwise write
    // the old GPU's values after the switch, and the clock rows a GPU
    // without boost never sets would keep them.
    PostMessageA(dialog, kShowPolledSensorsMessage, 0, 0);
}

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kShowPolledSensorsMessage:
        showSensors(dialog, snapshotGpu(selectedGpuIndex()));
        return TRUE;
    case WM_INITDIALOG:
        initDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) != 0)
            onCommand(dialog, wParam, lParam);
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == kAboutMenuId) {
            runAboutDialog();
            return TRUE;
        }
        return FALSE;
    case WM_CTLCOLORSTATIC:
        return colourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_PAINT:
        paintBlack(dialog);
        return TRUE;
    case WM_LBUTTONDOWN:
        PostMessageA(dialog, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
        return TRUE;
    case WM_CLOSE:
        g_monitor.dialog = nullptr;
        deleteBrushes();
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
