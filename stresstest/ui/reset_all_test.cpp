/*
 * Checks "Reset All" in two parts. changedApp presets a heap cAppState so that every field the
 * reset writes differs from its reset value, and the fields it must keep hold values that can be
 * seen unchanged afterwards. resetAllSettingValues is then checked against both groups, once with
 * an ordinary device id and once with the low-ceiling one. selectResolutionItem is run on real
 * combo boxes built by ResolutionCombo inside top-level popups, which each test destroys when it
 * ends.
 */
#include "reset_all.h"
#include "app_state.h"
#include "resources/resource.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An app whose every setting differs from what "Reset All" gives.
std::unique_ptr<cAppState> changedApp()
{
    std::unique_ptr<cAppState> app(new cAppState);
    app->display_true_clock_speeds = false;
    app->dlgbox_pos_x = 300;
    app->dlgbox_pos_y = 400;
    app->score_text = "12345";
    app->score_fps_text = "(205 FPS)";
    app->scanner_polling_interval = 250.0f;
    app->gpu_temp_threshold = 80.0f;
    app->max_scan_time = 10;
    app->frames_this_second = 9;
    app->second_time = 9;
    app->last_time = 9;
    app->elapsed_time = 9;
    app->benchmark_frames = 9;
    app->enable_osi = false;
    app->threaded_artifact_scanning = true;
    app->quick_artifact_scanning = true;
    app->tone_down_delay_ms = 30;
    app->max_gpu_load = 50.0f;
    app->gpu_load_limiter_delay_us = 0;
    app->gpu_load_limiter = true;
    app->gpu_load_limiter_available = false;
    app->heavy_power_draw = true;
    app->benchmark_duration_ms = 5000;
    app->fullscreen = true;
    app->enable_alarm = true;
    app->scanner_enabled = false;
    app->enable_stress_test_max_artifacts = true;
    app->stress_test_max_artifacts_value = 80;
    app->enable_stress_test_max_duration = true;
    app->stress_test_max_duration_value_sec = 60;
    app->alarm_playing = true;
    app->temperature_alert = true;
    app->artifacts_alert = true;
    app->width = 1920;
    app->height = 1080;
    app->osi_color_red = app->osi_color_green = app->osi_color_blue = 0.5f;
    // Kept by "Reset All":
    app->hardware_polling_interval = 2000;
    app->gpu_temp_protection = true;
    // custom_bkg_img is a character array, compared later with EXPECT_STREQ.
    strcpy(app->custom_bkg_img, "bkg.jpg");
    app->preserve_img_aspect_ratio = true;
    app->fxaa = false;
    app->fur_test_dyn_bkg = true;
    app->screenshots_folder = "shots";
    app->display_score_in_msgbox = true;
    return app;
}

TEST(ResetAll, GivesTheResetValuesAndKeepsTheRest)
{
    std::unique_ptr<cAppState> app = changedApp();
    // 0x13C2 is simply any id other than kLowLoadCeilingDeviceId, so the ceiling expected below is
    // 90.
    resetAllSettingValues(*app, 0x13C2);

    EXPECT_TRUE(app->display_true_clock_speeds);
    EXPECT_EQ(-1, app->dlgbox_pos_x);
    EXPECT_EQ(-1, app->dlgbox_pos_y);
    EXPECT_EQ("0", app->score_text);
    EXPECT_EQ("(0 FPS)", app->score_fps_text);
    EXPECT_EQ(1000.0f, app->scanner_polling_interval);
    EXPECT_EQ(100.0f, app->gpu_temp_threshold);
    EXPECT_EQ(7200, app->max_scan_time);
    // Each of these counters was 9, so any one left uncleared makes its sum nonzero.
    EXPECT_EQ(0, app->frames_this_second + app->benchmark_frames);
    EXPECT_EQ(0u, app->second_time + app->last_time + app->elapsed_time);
    EXPECT_TRUE(app->enable_osi);
    // Both flags must be false; a single true one fails the check.
    EXPECT_FALSE(app->threaded_artifact_scanning || app->quick_artifact_scanning);
    EXPECT_EQ(0, app->tone_down_delay_ms);
    EXPECT_EQ(90.0f, app->max_gpu_load);
    EXPECT_EQ(500, app->gpu_load_limiter_delay_us);
    EXPECT_FALSE(app->gpu_load_limiter);
    EXPECT_TRUE(app->gpu_load_limiter_available);
    EXPECT_FALSE(app->heavy_power_draw);
    EXPECT_EQ(60000, app->benchmark_duration_ms);
    EXPECT_FALSE(app->fullscreen);
    EXPECT_FALSE(app->enable_alarm);
    EXPECT_TRUE(app->scanner_enabled);
    EXPECT_FALSE(app->enable_stress_test_max_artifacts);
    EXPECT_EQ(1, app->stress_test_max_artifacts_value);
    EXPECT_FALSE(app->enable_stress_test_max_duration);
    EXPECT_EQ(900, app->stress_test_max_duration_value_sec);
    // The three alarm flags are checked together in the same way.
    EXPECT_FALSE(app->alarm_playing || app->temperature_alert || app->artifacts_alert);
    EXPECT_EQ(512, app->width);
    EXPECT_EQ(512, app->height);
    EXPECT_EQ(1.0f, app->osi_color_red);
    EXPECT_EQ(1.0f, app->osi_color_green);
    EXPECT_EQ(1.0f, app->osi_color_blue);

    // From here on are the fields changedApp set after the "Kept" note; each must still hold the
    // value it was given there.
    EXPECT_EQ(2000, app->hardware_polling_interval);
    EXPECT_TRUE(app->gpu_temp_protection);
    EXPECT_STREQ("bkg.jpg", app->custom_bkg_img);
    EXPECT_TRUE(app->preserve_img_aspect_ratio);
    EXPECT_FALSE(app->fxaa);
    EXPECT_TRUE(app->fur_test_dyn_bkg);
    EXPECT_EQ("shots", app->screenshots_folder);
    EXPECT_TRUE(app->display_score_in_msgbox);
}

TEST(ResetAll, TheOneLowCeilingAdapterGetsSeventyFivePercent)
{
    std::unique_ptr<cAppState> app = changedApp();
    // 0x1088 equals kLowLoadCeilingDeviceId.
    resetAllSettingValues(*app, 0x1088);
    EXPECT_EQ(75.0f, app->max_gpu_load);
}

// A window with a resolution combo box holding `items`.
class ResolutionCombo {
public:
    // The combo gets IDC_RESOLUTION as its control id, so GetDlgItem on the popup parent finds it
    // just as selectResolutionItem expects.
    explicit ResolutionCombo(const std::vector<std::string>& items)
    {
        m_parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        m_combo = CreateWindowA("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 200, m_parent,
                                reinterpret_cast<HMENU>(IDC_RESOLUTION), GetModuleHandleA(nullptr), nullptr);
        // Without CBS_SORT the items keep their insertion order, so the indices in the cases match
        // positions in the vector.
        for (const std::string& item : items)
            SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        // Clears any selection, so the CB_GETCURSEL read afterwards shows only what
        // selectResolutionItem chose.
        SendMessageA(m_combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    // Destroying the parent also destroys its child combo.
    ~ResolutionCombo() { DestroyWindow(m_parent); }
    HWND dialog() const { return m_parent; }
    LRESULT selected() const { return SendMessageA(m_combo, CB_GETCURSEL, 0, 0); }

private:
    HWND m_parent;
    HWND m_combo;
};

TEST(ResetAll, SelectsTheMatchingResolutionElseTheFirst)
{
    // The first item is 200 characters long, longer than the 63 that selectResolutionItem
    // compares, so it is always skipped. It is also the item at index 0 that the fallback selects.
    const std::vector<std::string> items = {std::string(200, 'w'), "640x480", "512x512", "1024x768"};
    struct Case {
        int width, height;
        LRESULT selected;
    } const cases[] = {{512, 512, 2}, {1024, 768, 3}, {800, 600, 0}};
    for (const Case& c : cases) {
        // A fresh combo for each case, so a selection left by one case cannot carry over to the
        // next.
        ResolutionCombo combo(items);
        selectResolutionItem(combo.dialog(), c.width, c.height);
        EXPECT_EQ(c.selected, combo.selected()) << c.width << "x" << c.height;
    }
}

TEST(ResetAll, ADialogWithoutTheComboBoxIsLeftAlone)
{
    // The popup has no child with IDC_RESOLUTION, so GetDlgItem yields null and
    // selectResolutionItem returns at once. The test passes by not crashing.
    HWND plain = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    selectResolutionItem(plain, 512, 512);
    DestroyWindow(plain);
}

} // namespace
