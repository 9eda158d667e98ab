// The GPU list of the main dialog on a window holding the controls it
// fills: a GPU without a name has no item, so an item's place in the list
// is not its GPU's index.
#include "main_dialog.h"

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monitor_ids.h"
#include "monitor_state.h"

namespace {

// The combo box and the fields the test reads, as children of one hidden
// window (the dialog's template is the program's resource, not the test's).
class GpuListWindow {
public:
    GpuListWindow() {
        window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
        CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 200, window_,
                        reinterpret_cast<HMENU>(IDC_GPU_LIST), nullptr, nullptr);
        for (int id : {IDC_MODEL, IDC_DEVICE_ID, IDC_TEXT_GPU_TEMP})
            CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 200, 20, window_, reinterpret_cast<HMENU>(id), nullptr,
                            nullptr);
    }
    ~GpuListWindow() { DestroyWindow(window_); }

    HWND hwnd() const { return window_; }
    HWND list() const { return GetDlgItem(window_, IDC_GPU_LIST); }

    std::string text(int id) const {
        char text[MonitorText_Size] = {};
        GetDlgItemTextA(window_, id, text, sizeof text);
        return text;
    }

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

    // The user picks the list's item at `item`.
    void pick(int item) {
        SendMessageA(list(), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        mainDialogProc(window_, WM_COMMAND, MAKEWPARAM(IDC_GPU_LIST, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list()));
    }

private:
    HWND window_;
};

// GPU records told apart by device id and temperature; an empty name
// leaves the GPU out of the list.
struct GpuRow {
    const char* name;
    int deviceId;
    float temperature;
};

class VantixGpuList : public testing::Test {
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

TEST_F(VantixGpuList, TheFirstItemShowsTheFirstNamedGpu) {
    give({{"", 0x1180, 41.0f}, {"GeForce GTX 580", 0x1080, 61.0f}});
    GpuListWindow window;
    EXPECT_TRUE(fillGpuList(window.hwnd()));
    EXPECT_EQ(window.items(), (std::vector<std::string>{"GPU 2: GeForce GTX 580"}));
    EXPECT_EQ(selectedGpuIndex(), 1);
    EXPECT_EQ(window.text(IDC_MODEL), "GeForce GTX 580");
    EXPECT_EQ(window.text(IDC_DEVICE_ID), "10DE-1080");
    EXPECT_EQ(window.text(IDC_TEXT_GPU_TEMP), "61\xB0" "C, 141\xB0" "F");
}

TEST_F(VantixGpuList, APickedItemShowsItsOwnGpu) {
    give({{"GeForce GTX 680", 0x1180, 41.0f}, {"", 0x1080, 51.0f}, {"GeForce GTX 980", 0x13C0, 71.0f}});
    GpuListWindow window;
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

}  // namespace
