// The main dialog and the About box on windows holding the controls they
// fill: the GPU list (a GPU without a name has no item, so an item's place
// in the list is not its GPU's index), the live values, and the build stamp.
#include "main_dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "about_dialog.h"
#include "gpu_detection.h"
#include "monitor_ids.h"
#include "monitor_state.h"
#include "nvapi_sim_control.h"
#include "percent_of_use.h"
#include "probix.h"
#include "readings_shown_whole.h"

namespace {

const int kTextIds[] = {IDC_MODEL,         IDC_DEVICE_ID,     IDC_BUILD,         IDC_TEXT_GPU_TEMP, IDC_TEXT_PCB_TEMP,
                        IDC_TEXT_GPU_LOAD, IDC_TEXT_MCU_LOAD, IDC_TEXT_MEM_LOAD, IDC_TEXT_FAN,      IDC_CLOCK_GPU,
                        IDC_CLOCK_MEM,     IDC_BASE_CLOCK,    IDC_BOOST_CLOCK,   IDC_CUR_GPU,       IDC_MAX_MEM};
const int kGaugeIds[] = {IDC_GAUGE_GPU_TEMP, IDC_GAUGE_PCB_TEMP, IDC_GAUGE_GPU_LOAD,
                         IDC_GAUGE_MEM_LOAD, IDC_GAUGE_MCU_LOAD, IDC_GAUGE_FAN};
const int kAboutIds[] = {IDC_ABOUT_TITLE, IDC_ABOUT_BUILD, IDC_ABOUT_LINK};

WNDPROC g_controlsWindowProc = nullptr;

// The program's own messages to the window go to the dialog's procedure, as
// they would in the dialog itself.
LRESULT CALLBACK throughTheDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_APP && mainDialogProc(window, message, wParam, lParam))
        return 0;
    return CallWindowProcA(g_controlsWindowProc, window, message, wParam, lParam);
}

// What the polling thread does after each poll.
DWORD WINAPI pollOnce(LPVOID dialog) {
    showPolledSensors(static_cast<HWND>(dialog));
    return 0;
}

// Dispatches this thread's messages until `thread` has ended, then those
// still queued.
void dispatchMessagesUntilItEnds(HANDLE thread) {
    MSG message;
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

// A hidden window with the controls a test reads, as children (the dialogs'
// templates are the program's resources, not the test's).
class ControlsWindow {
public:
    ControlsWindow(const int* texts, size_t textCount, const int* gauges = nullptr, size_t gaugeCount = 0) {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
        CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 200, window_,
                        reinterpret_cast<HMENU>(IDC_GPU_LIST), nullptr, nullptr);
        for (size_t k = 0; k < textCount; ++k)
            child("STATIC", texts[k]);
        for (size_t k = 0; k < gaugeCount; ++k)
            child(PROGRESS_CLASSA, gauges[k]);
    }
    ~ControlsWindow() { DestroyWindow(window_); }

    HWND hwnd() const { return window_; }
    HWND list() const { return GetDlgItem(window_, IDC_GPU_LIST); }

    std::string text(int id) const {
        char text[MonitorText_Size] = {};
        GetDlgItemTextA(window_, id, text, sizeof text);
        return text;
    }

    int gauge(int id) const { return static_cast<int>(SendDlgItemMessageA(window_, id, PBM_GETPOS, 0, 0)); }

    std::vector<std::string> items() const {
        std::vector<std::string> out;
        const LRESULT count = SendMessageA(list(), CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char item[MonitorText_Size] = {};
            SendMessageA(list(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            out.push_back(item);
        }
        return out;
    }

    void routeTheProgramsMessagesToTheDialog() {
        g_controlsWindowProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(throughTheDialog)));
    }

    // The user picks the list's item at `item` (-1: none).
    void pick(int item) {
        SendMessageA(list(), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        mainDialogProc(window_, WM_COMMAND, MAKEWPARAM(IDC_GPU_LIST, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list()));
    }

private:
    void child(const char* windowClass, int id) {
        CreateWindowExA(0, windowClass, "", WS_CHILD, 0, 0, 200, 20, window_, reinterpret_cast<HMENU>(id), nullptr,
                        nullptr);
    }

    HWND window_;
};

class MainDialogWindow : public ControlsWindow {
public:
    MainDialogWindow() : ControlsWindow(kTextIds, sizeof kTextIds / sizeof *kTextIds, kGaugeIds,
                                        sizeof kGaugeIds / sizeof *kGaugeIds) {}
};

// GPU records told apart by device id and temperature; an empty name
// leaves the GPU out of the list.
struct GpuRow {
    const char* name;
    int deviceId;
    float temperature;
};

class VantixDialog : public testing::Test {
protected:
    void give(const std::vector<GpuRow>& rows) {
        initAppState();
        g_monitor.gpus = new MonitoredGpu[rows.size()];
        g_monitor.numGpus = static_cast<std::uint32_t>(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            MonitoredGpu& gpu = g_monitor.gpus[i];
            copyMonitorText(gpu.name, sizeof gpu.name, rows[i].name);
            gpu.vendorId = 0x10DE;
            gpu.deviceId = rows[i].deviceId;
            gpu.gpuTemperature = rows[i].temperature;
        }
    }
    void TearDown() override {
        delete[] g_monitor.gpus;
        initAppState();
    }
};

using VantixGpuList = VantixDialog;

TEST_F(VantixGpuList, TheFirstItemShowsTheFirstNamedGpu) {
    give({{"", 0x1180, 41.0f}, {"GeForce GTX 580", 0x1080, 61.0f}});
    MainDialogWindow window;
    EXPECT_TRUE(fillGpuList(window.hwnd()));
    EXPECT_EQ(window.items(), (std::vector<std::string>{"GPU 2: GeForce GTX 580"}));
    EXPECT_EQ(selectedGpuIndex(), 1);
    EXPECT_EQ(window.text(IDC_MODEL), "GeForce GTX 580");
    EXPECT_EQ(window.text(IDC_DEVICE_ID), "10DE-1080");
    EXPECT_EQ(window.text(IDC_TEXT_GPU_TEMP), "61\xB0" "C, 141\xB0" "F");
}

// With no item to pick, the dialog shows GPU 0, the GPU it starts on.
TEST_F(VantixGpuList, WithoutANamedGpuTheFirstGpuIsShown) {
    give({{"", 0x1180, 41.0f}, {"", 0x1080, 61.0f}});
    MainDialogWindow window;
    EXPECT_TRUE(fillGpuList(window.hwnd()));
    EXPECT_TRUE(window.items().empty());
    EXPECT_EQ(selectedGpuIndex(), 0);
    EXPECT_EQ(window.text(IDC_DEVICE_ID), "10DE-1180");
    EXPECT_EQ(window.text(IDC_TEXT_GPU_TEMP), "41\xB0" "C, 105\xB0" "F");
}

TEST_F(VantixGpuList, APickedItemShowsItsOwnGpu) {
    give({{"GeForce GTX 680", 0x1180, 41.0f}, {"", 0x1080, 51.0f}, {"GeForce GTX 980", 0x13C0, 71.0f}});
    MainDialogWindow window;
    ASSERT_TRUE(fillGpuList(window.hwnd()));
    ASSERT_EQ(window.items(), (std::vector<std::string>{"GPU 1: GeForce GTX 680", "GPU 3: GeForce GTX 980"}));
    const struct {
        int item;
        int gpu;
        const char* deviceId;
        const char* temperature;
    } picks[] = {{1, 2, "10DE-13C0", "71\xB0" "C, 159\xB0" "F"}, {0, 0, "10DE-1180", "41\xB0" "C, 105\xB0" "F"}};
    for (const auto& p : picks) {
        SCOPED_TRACE(p.item);
        window.pick(p.item);
        EXPECT_EQ(selectedGpuIndex(), p.gpu);
        EXPECT_EQ(window.text(IDC_DEVICE_ID), p.deviceId);
        EXPECT_EQ(window.text(IDC_TEXT_GPU_TEMP), p.temperature);
    }
}

// A selection change that leaves no item selected (a command any program
// can send the dialog) selects no GPU: neither the dialog nor the next poll
// reads a record for it, and the texts stay as they were.
TEST_F(VantixGpuList, ASelectionOfNoItemShowsNothing) {
    give({{"GeForce GTX 680", 0x1180, 41.0f}, {"GeForce GTX 980", 0x13C0, 71.0f}});
    MainDialogWindow window;
    ASSERT_TRUE(fillGpuList(window.hwnd()));
    window.pick(-1);
    EXPECT_EQ(selectedGpuIndex(), -1);
    EXPECT_FALSE(showSensors(window.hwnd(), snapshotGpu(selectedGpuIndex())));
    EXPECT_EQ(window.text(IDC_DEVICE_ID), "10DE-1180");
    EXPECT_EQ(window.text(IDC_TEXT_GPU_TEMP), "41\xB0" "C, 105\xB0" "F");
}

// A poll under way when the user picks another GPU shows the GPU picked:
// the clock rows that a GPU without boost never sets stay empty, not the
// last GPU's.
TEST_F(VantixGpuList, APollUnderWayWhenAnotherGpuIsPickedShowsThePickedGpu) {
    give({{"GeForce GTX 680", 0x1180, 41.0f}, {"GeForce GTX 580", 0x1080, 61.0f}});
    g_monitor.gpus[0].boostCapable = 1;
    g_monitor.gpus[0].baseClockMHz = 1006.0f;
    g_monitor.gpus[0].boostClockMHz = 1058.0f;
    MainDialogWindow window;
    window.routeTheProgramsMessagesToTheDialog();
    ASSERT_TRUE(fillGpuList(window.hwnd()));
    ASSERT_EQ(window.text(IDC_BASE_CLOCK), "1006MHz");
    HANDLE poll = CreateThread(nullptr, 0, pollOnce, window.hwnd(), 0, nullptr);
    ASSERT_NE(poll, nullptr);
    // This thread answers nothing meanwhile: a poll that wrote the texts
    // itself would now wait on its first one, its GPU already read.
    WaitForSingleObject(poll, 500);
    window.pick(1);
    dispatchMessagesUntilItEnds(poll);
    CloseHandle(poll);
    EXPECT_EQ(window.text(IDC_BASE_CLOCK), "");
    EXPECT_EQ(window.text(IDC_BOOST_CLOCK), "");
    EXPECT_EQ(window.text(IDC_TEXT_GPU_TEMP), "61\xB0" "C, 141\xB0" "F");
}

// Every reading the dialog shows as a whole number is held to the int range
// first; readings inside it are truncated toward zero.
TEST_F(VantixDialog, ReadingsOutsideTheIntRangeShowHeldToIt) {
    // Beside each row of the shared table: the Fahrenheit figure of the
    // temperature text and the position of the load gauge (0..100).
    const struct {
        const char* fahrenheit;
        int loadGauge;
    } beside[] = {{"2147483647", 100}, {"2147483647", 100}, {"-2147483648", 0}, {"752", 100}, {"211", 99}};
    static_assert(sizeof beside / sizeof *beside == sizeof kReadingsShownWhole / sizeof *kReadingsShownWhole,
                  "one row beside each reading");
    for (size_t k = 0; k < sizeof beside / sizeof *beside; ++k) {
        const ReadingShownWhole& row = kReadingsShownWhole[k];
        SCOPED_TRACE(row.name);
        give({{"GeForce GTX 680", 0x1180, row.value}});
        MonitoredGpu& gpu = g_monitor.gpus[0];
        gpu.boardTemperature = gpu.gpuUsage = gpu.memoryControllerUsage = row.value;
        // A share in use is the library's own figure, held where it is
        // worked out: the dialog gets it as the library hands it on.
        gpu.memoryUsage = heldPercent(row.value);
        gpu.fanPercent = 40.0f;
        gpu.fanRPM = row.value;
        gpu.currentClocks = {-1, row.value, row.value, 0.0f, 0.0f};
        gpu.boostCapable = 1;
        gpu.baseClockMHz = gpu.boostClockMHz = row.value;
        MainDialogWindow window;
        ASSERT_TRUE(showGpu(0, window.hwnd()));
        const std::string whole = row.whole;
        EXPECT_EQ(window.text(IDC_TEXT_GPU_TEMP), whole + "\xB0" "C, " + beside[k].fahrenheit + "\xB0" "F");
        EXPECT_EQ(window.text(IDC_TEXT_PCB_TEMP), whole + "\xB0" "C");
        EXPECT_EQ(window.text(IDC_TEXT_GPU_LOAD), whole + "%");
        EXPECT_EQ(window.text(IDC_TEXT_MCU_LOAD), whole + "%");
        EXPECT_EQ(window.text(IDC_TEXT_MEM_LOAD), std::string(row.percentOfUse) + "%, 0MB");
        EXPECT_EQ(window.text(IDC_TEXT_FAN), row.value > 0 ? "40%, " + whole + " RPM" : "40%");
        for (int id : {IDC_CLOCK_GPU, IDC_CLOCK_MEM, IDC_BASE_CLOCK, IDC_BOOST_CLOCK})
            EXPECT_EQ(window.text(id), whole + "MHz") << id;
        EXPECT_EQ(window.gauge(IDC_GAUGE_GPU_LOAD), beside[k].loadGauge);
        TearDown();
    }
}

NvapiSimControl& sim() {
    static NvapiSimControl control{};
    static bool opened = nvapiSimControlOpen(&control);
    EXPECT_TRUE(opened) << "the simulated driver must sit beside the test";
    return control;
}

std::string memoryScenario(const MemoryUseShown& row) {
    return R"({"gpus": [{"name": "GeForce GTX 980", "bus": 1, "device_id": "0x13C010DE",
      "subsystem_id": "0x31701462", "memory_info": {"dedicated_kb": )" +
           std::to_string(row.totalKB) + R"(, "current_available_kb": )" + std::to_string(row.freeKB) + "}}]}";
}

// The whole percent at the start of a Mem load text ("25%, 1024MB").
int shownPercent(const std::string& memLoad) { return std::atoi(memLoad.c_str()); }

// The memory the driver reports, through the library and a poll, to the Mem
// load text (control 1053) and its gauge: a free figure above the total
// shows no share below nothing, and the text says what the gauge shows (a
// gauge holds its own position to its range, so only the text can show a
// share outside it). With no share worked out the text shows the -1 the
// record starts with, on an empty gauge.
TEST(VantixMemoryLoad, TheDriversMemoryFiguresShowAsAShareOfNoneToAll) {
    ASSERT_EQ(0, sim().loadScenario(memoryScenario(kMemoryUseShown[0]).c_str())) << sim().lastError();
    initAppState();
    Probix::getInstance();
    ASSERT_TRUE(Probix::startup(0, 0, 32, 32, 4, 2, 1));
    ASSERT_TRUE(detectGpus());
    for (const MemoryUseShown& row : kMemoryUseShown) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(0, sim().loadScenario(memoryScenario(row).c_str())) << sim().lastError();
        ASSERT_TRUE(updateSensors());
        MainDialogWindow window;
        ASSERT_TRUE(showGpu(0, window.hwnd()));
        const std::string text = window.text(IDC_TEXT_MEM_LOAD);
        EXPECT_EQ(text, row.memLoad);
        if (row.percent < 0.0f)
            EXPECT_EQ(window.gauge(IDC_GAUGE_MEM_LOAD), 0);
        else
            EXPECT_EQ(window.gauge(IDC_GAUGE_MEM_LOAD), shownPercent(text)) << "the gauge and its text disagree";
    }
    Probix::shutdown();
    delete[] g_monitor.gpus;
    initAppState();
}

// One stamp for the whole program: the test program's own, which no text
// that expands its own compile date and time can show.
TEST_F(VantixDialog, TheMainDialogAndTheAboutBoxShowTheProgramsOneBuildStamp) {
    give({{"GeForce GTX 680", 0x1180, 41.0f}});
    MainDialogWindow window;
    ASSERT_TRUE(fillGpuList(window.hwnd()));
    ControlsWindow about(kAboutIds, sizeof kAboutIds / sizeof *kAboutIds);
    aboutDialogProc(about.hwnd(), WM_INITDIALOG, 0, 0);
    EXPECT_EQ(window.text(IDC_BUILD), "Build Jan  2 2003@04:05:06");
    EXPECT_EQ(about.text(IDC_ABOUT_TITLE), "KOVA Vantix 0.7.2, build:Jan  2 2003@04:05:06");
    EXPECT_EQ(about.text(IDC_ABOUT_BUILD), "Build: Jan  2 2003@04:05:06");
}

}  // namespace
