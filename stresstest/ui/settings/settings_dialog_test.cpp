/*
 * Tests the settings dialog end to end through Win32 messages. The fixture creates the dialog
 * modelessly from its template, so controls can be read and typed into while it stays open. It
 * swaps the system choosers for fakes that answer from g_answers, points the program folder at a
 * scratch folder and resets the g_app fields the dialog shows. Tests send WM_COMMAND as a clicked
 * control would and then check g_app and the controls; modal dialogs opened along the way are
 * answered through driveWhenShown. TearDown destroys the dialog and restores the real choosers and
 * program folder.
 */
#include "settings/settings_dialog.h"

#include "app_state.h"
#include "program_folder.h"
#include "resources/settings_dialog_ids.h"
#include "settings/power_draw_dialog.h"
#include "settings/settings_choosers.h"
#include "startup_options.h"
#include "modal_driver.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

void command(HWND dialog, int id, int notification = BN_CLICKED)
{
    // The control's handle goes in lParam, as a real notification carries it; SendMessageA returns
    // only after settingsDlgProc has handled the command, so results can be checked at once.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, notification),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Types `name` into an open-file dialog's name field and confirms.
void typeFileName(HWND chooser, const char* name)
{
    // NOTE: the name field is edt1 or cmb13, depending on the template.
    SetDlgItemTextA(chooser, 0x480, name);
    SetDlgItemTextA(chooser, 0x47c, name);
    // IDOK is posted, not sent, so the chooser's own message loop handles it after the text is in
    // place.
    PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// [SECTION] Fake choosers

struct ChooserAnswers {
    // One flag decides for all three fakes: false makes each report a cancel and leave its output
    // alone.
    bool confirm = true;
    std::string image = "C:\\pictures\\sky.png";
    COLORREF colour = RGB(255, 128, 0);
    // The colour the chooser was started at, so tests can check what the dialog offered.
    COLORREF colour_offered = 0;
    std::string folder = "C:\\shots";
    // The title the folder chooser was given.
    std::string folder_title;
};
ChooserAnswers g_answers;

bool fakeImage(HWND, char* path, size_t size)
{
    // snprintf cuts the answer to size - 1 characters, as the real chooser's copy does.
    if (g_answers.confirm)
        snprintf(path, size, "%s", g_answers.image.c_str());
    return g_answers.confirm;
}

bool fakeColour(HWND, COLORREF* colour)
{
    // Recorded even when the answer is a cancel.
    g_answers.colour_offered = *colour;
    if (g_answers.confirm)
        *colour = g_answers.colour;
    return g_answers.confirm;
}

bool fakeFolder(HWND, const char* title, std::string* path)
{
    g_answers.folder_title = title;
    if (g_answers.confirm)
        *path = g_answers.folder;
    return g_answers.confirm;
}

// [SECTION] Fixture

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // editDelay opens the power draw dialog from g_app.hinstance, so it must name this module.
        g_app.hinstance = GetModuleHandleA(nullptr);
        // The brush is created once and kept for the whole run; the colour tests compare returned
        // brushes against it.
        if (!g_black_brush)
            g_black_brush = CreateSolidBrush(RGB(0, 0, 0));
        memcpy(m_saved_dir, g_app_dir, sizeof(m_saved_dir));
        // The program folder is pointed at the scratch folder, with a trailing backslash, so any
        // options file written there can be checked for.
        snprintf(g_app_dir, sizeof(g_app_dir), "%s\\", m_folder.path().c_str());
        m_saved_choosers = g_settings_choosers;
        // Every chooser call from the dialog now goes to the fakes; TearDown puts the saved table
        // back.
        g_settings_choosers = {fakeImage, fakeColour, fakeFolder};
        g_answers = ChooserAnswers();
        // Message boxes are recorded in g_shown_boxes instead of shown, so tests can assert that
        // none appeared.
        g_app_platform.messageBox = fakeMessageBox;
        g_shown_boxes.clear();

        // 800 x 600 is a listed size, so by default the dialog opens with the custom edits off.
        g_app.width = 800;
        g_app.height = 600;
        g_app.scanner_polling_interval = 1000.0f;
        g_app.gpu_temp_threshold = 100.0f;
        g_app.gpu_temp_protection = false;
        g_app.tone_down_delay_ms = 0;
        g_app.stress_test_max_artifacts_value = 1;
        g_app.stress_test_max_duration_value_sec = 900;
        g_app.benchmark_duration_ms = 60000;
        g_app.gpu_load_limiter_available = true;
        g_app.gpu_load_limiter = false;
        g_app.fullscreen = false;
        g_app.enable_osi = false;
        g_app.enable_alarm = true;
        g_app.custom_bkg_img[0] = '\0';
        g_app.custom_fur_diffuse_map[0] = '\0';
        g_app.custom_bkg_img_changed = false;
        g_app.custom_fur_diffuse_map_changed = false;
        g_app.screenshots_folder = "./";
        g_app.osi_color_red = g_app.osi_color_green = g_app.osi_color_blue = 1.0f;
    }

    void TearDown() override
    {
        // The dialog is destroyed first, then the saved chooser table and program folder are
        // restored.
        close();
        g_settings_choosers = m_saved_choosers;
        memcpy(g_app_dir, m_saved_dir, sizeof(m_saved_dir));
    }

    HWND open()
    {
        close();
        // CreateDialogParamA returns after WM_INITDIALOG, so fillSettingsDialog has run and
        // g_app.settings_dialog is set when this returns.
        m_dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETTINGS), nullptr,
                                      settingsDlgProc, 0);
        EXPECT_NE(m_dialog, nullptr);
        return m_dialog;
    }

    void close()
    {
        // The handle may no longer name a window, so it is checked first; destroying the dialog
        // sends WM_DESTROY, which clears g_app.settings_dialog.
        if (m_dialog && IsWindow(m_dialog))
            DestroyWindow(m_dialog);
        m_dialog = nullptr;
    }

    std::string text(int id) const
    {
        // Reads control text of up to 1023 characters.
        char value[1024] = "";
        GetDlgItemTextA(m_dialog, id, value, sizeof(value));
        return value;
    }

    void type(int id, const char* value) { SetDlgItemTextA(m_dialog, id, value); }
    bool enabled(int id) const { return IsWindowEnabled(GetDlgItem(m_dialog, id)) != FALSE; }
    bool isChecked(int id) const { return IsDlgButtonChecked(m_dialog, id) == BST_CHECKED; }
    void setCheck(int id, bool on) { CheckDlgButton(m_dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

    void choose(int id, const char* item)
    {
        // An index of -1 searches from the start of the list.
        const LRESULT index = SendDlgItemMessageA(m_dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(item));
        ASSERT_GE(index, 0) << item;
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification a user's pick would raise is
        // sent by hand next.
        SendDlgItemMessageA(m_dialog, id, CB_SETCURSEL, index, 0);
        command(m_dialog, id, CBN_SELCHANGE);
    }

    std::string optionsFile() const { return readFileBytes(m_folder.file("startup_options.xml")); }

    ScratchFolder m_folder;
    PlatformGuard m_platform;
    LogCapture m_log;
    HWND m_dialog = nullptr;
    char m_saved_dir[kAppDirSize];
    // The table in force before SetUp, restored by TearDown.
    SettingsChoosers m_saved_choosers;
};

// [SECTION] Fill

TEST_F(SettingsDialogTest, AListedSizeOpensSelectedWithTheCustomEditsOff)
{
    // The 800 x 600 from SetUp is in the list, so it is selected and the custom edits are disabled
    // and blank.
    open();
    EXPECT_EQ(text(IDC_SET_RESOLUTION), "800x600");
    EXPECT_EQ(SendDlgItemMessageA(m_dialog, IDC_SET_RESOLUTION, CB_GETCOUNT, 0, 0), 39);
    EXPECT_FALSE(enabled(IDC_SET_CUSTOM_WIDTH));
    EXPECT_FALSE(enabled(IDC_SET_CUSTOM_HEIGHT));
    EXPECT_EQ(text(IDC_SET_CUSTOM_WIDTH), "");
}

TEST_F(SettingsDialogTest, AnUnlistedSizeOpensOnCustomWithItsNumbers)
{
    // 700 x 500 is not in the list, so the custom row opens with both edits on and filled.
    g_app.width = 700;
    g_app.height = 500;
    open();
    EXPECT_EQ(text(IDC_SET_RESOLUTION), "Custom");
    EXPECT_TRUE(enabled(IDC_SET_CUSTOM_WIDTH));
    EXPECT_EQ(text(IDC_SET_CUSTOM_WIDTH), "700");
    EXPECT_EQ(text(IDC_SET_CUSTOM_HEIGHT), "500");
}

TEST_F(SettingsDialogTest, AnUnlistedScanPeriodShows2000AndApplyingSetsIt)
{
    // 750 has no row; the dialog shows the 2000 row, and Apply takes what the list shows rather
    // than keeping 750.
    g_app.scanner_polling_interval = 750.0f;
    open();
    EXPECT_EQ(text(IDC_SET_SCANNER_INTERVAL), "2000");
    command(m_dialog, IDC_SET_APPLY);
    EXPECT_EQ(g_app.scanner_polling_interval, 2000.0f);
}

TEST_F(SettingsDialogTest, FillShowsEverySetting)
{
    // 87.9 must show truncated as 87. The limiter is set on but unavailable, which must leave its
    // box disabled and unchecked.
    g_app.gpu_temp_threshold = 87.9f;
    g_app.gpu_temp_protection = true;
    g_app.tone_down_delay_ms = 12;
    g_app.benchmark_duration_ms = 30000;
    g_app.stress_test_max_artifacts_value = 25;
    g_app.enable_stress_test_max_duration = true;
    snprintf(g_app.custom_bkg_img, kPathTextSize, "C:\\bkg.jpg");
    g_app.screenshots_folder = "D:\\shots";
    g_app.gpu_load_limiter = true;
    g_app.gpu_load_limiter_available = false;
    open();
    EXPECT_EQ(GetWindowTextLengthA(m_dialog), 21);
    EXPECT_EQ(text(IDC_SET_MAX_TEMP), "87");
    EXPECT_TRUE(isChecked(IDC_SET_TEMP_PROTECTION));
    EXPECT_EQ(text(IDC_SET_DELAY), "Extra rendering delay: 12ms");
    EXPECT_EQ(text(IDC_SET_BENCHMARK_DURATION), "30000");
    EXPECT_FALSE(enabled(IDC_SET_BENCHMARK_DURATION));
    EXPECT_FALSE(enabled(IDC_SET_BENCHMARK_LABEL));
    EXPECT_EQ(text(IDC_SET_MAX_ARTIFACTS), "25");
    EXPECT_EQ(text(IDC_SET_MAX_DURATION), "900");
    EXPECT_TRUE(isChecked(IDC_SET_MAX_DURATION_SWITCH));
    EXPECT_TRUE(isChecked(IDC_SET_ENABLE_ALARM));
    EXPECT_EQ(text(IDC_SET_BKG_IMAGE), "C:\\bkg.jpg");
    EXPECT_EQ(text(IDC_SET_SCREENSHOTS_FOLDER), "D:\\shots");
    EXPECT_EQ(text(IDC_SET_MAX_TEMP_LABEL), "Max GPU temp (\xB0" "C):");
    // Without the limiter the check box is off and clear.
    EXPECT_FALSE(enabled(IDC_SET_LOAD_LIMITER));
    EXPECT_FALSE(isChecked(IDC_SET_LOAD_LIMITER));
}

// [SECTION] Apply

TEST_F(SettingsDialogTest, AppliedValuesReopenTheSame)
{
    // Every control is changed and applied, then the dialog is reopened to show the applied values
    // again.
    open();
    choose(IDC_SET_RESOLUTION, "Custom");
    EXPECT_TRUE(enabled(IDC_SET_CUSTOM_WIDTH));
    type(IDC_SET_CUSTOM_WIDTH, "750");
    type(IDC_SET_CUSTOM_HEIGHT, "2000");
    choose(IDC_SET_SCANNER_INTERVAL, "1500");
    type(IDC_SET_MAX_TEMP, "85");
    setCheck(IDC_SET_TEMP_PROTECTION, true);
    type(IDC_SET_MAX_ARTIFACTS, "10");
    setCheck(IDC_SET_MAX_ARTIFACTS_SWITCH, true);
    type(IDC_SET_MAX_DURATION, "60");
    setCheck(IDC_SET_FULLSCREEN, true);
    setCheck(IDC_SET_ENABLE_OSI, true);
    setCheck(IDC_SET_ENABLE_ALARM, false);
    setCheck(IDC_SET_FXAA, false);
    setCheck(IDC_SET_LOAD_LIMITER, true);
    command(m_dialog, IDC_SET_APPLY);

    // No message box appeared, and Apply ended the dialog and cleared the global handle.
    EXPECT_TRUE(g_shown_boxes.empty());
    EXPECT_EQ(g_app.settings_dialog, nullptr);
    EXPECT_EQ(g_app.width, 750);
    EXPECT_EQ(g_app.height, 2000);
    EXPECT_EQ(g_app.scanner_polling_interval, 1500.0f);
    EXPECT_EQ(g_app.gpu_temp_threshold, 85.0f);
    EXPECT_TRUE(g_app.gpu_temp_protection);
    EXPECT_EQ(g_app.stress_test_max_artifacts_value, 10);
    EXPECT_TRUE(g_app.enable_stress_test_max_artifacts);
    EXPECT_EQ(g_app.stress_test_max_duration_value_sec, 60);
    EXPECT_TRUE(g_app.fullscreen);
    EXPECT_TRUE(g_app.enable_osi);
    EXPECT_FALSE(g_app.enable_alarm);
    EXPECT_FALSE(g_app.fxaa);
    EXPECT_TRUE(g_app.gpu_load_limiter);
    EXPECT_EQ(g_app.gpu_load_limiter_delay_us, 500);
    EXPECT_FALSE(g_app.quick_artifact_scanning);

    // The options file is written when the program ends, not here.
    EXPECT_FALSE(fileExists(m_folder.file("startup_options.xml")));

    // Reopening fills from g_app, so matching controls show that the values were stored.
    open();
    EXPECT_EQ(text(IDC_SET_RESOLUTION), "Custom");
    EXPECT_EQ(text(IDC_SET_CUSTOM_WIDTH), "750");
    EXPECT_EQ(text(IDC_SET_CUSTOM_HEIGHT), "2000");
    EXPECT_EQ(text(IDC_SET_SCANNER_INTERVAL), "1500");
    EXPECT_EQ(text(IDC_SET_MAX_TEMP), "85");
    EXPECT_EQ(text(IDC_SET_MAX_ARTIFACTS), "10");
    EXPECT_EQ(text(IDC_SET_MAX_DURATION), "60");
    EXPECT_TRUE(isChecked(IDC_SET_FULLSCREEN));
    EXPECT_TRUE(isChecked(IDC_SET_ENABLE_OSI));
    EXPECT_FALSE(isChecked(IDC_SET_ENABLE_ALARM));
    EXPECT_TRUE(isChecked(IDC_SET_LOAD_LIMITER));
}

TEST_F(SettingsDialogTest, AChosenListSizeIsApplied)
{
    // Starting from an unlisted size, picking a listed one disables the edits, and Apply parses
    // the item's text.
    g_app.width = 700;
    g_app.height = 500;
    open();
    choose(IDC_SET_RESOLUTION, "1280x720");
    EXPECT_FALSE(enabled(IDC_SET_CUSTOM_WIDTH));
    applySettings(m_dialog);
    EXPECT_EQ(g_app.width, 1280);
    EXPECT_EQ(g_app.height, 720);
}

// A window of a listed size opens the dialog with the custom edits off; had
// picking "Custom" left them so, no custom size could ever be typed again.
TEST_F(SettingsDialogTest, PickingCustomOpensTheEditsForATypedSize)
{
    open();
    choose(IDC_SET_RESOLUTION, "Custom");
    EXPECT_TRUE(enabled(IDC_SET_CUSTOM_WIDTH));
    EXPECT_TRUE(enabled(IDC_SET_CUSTOM_HEIGHT));
    // Picking the custom row fills the edits with the current 800 x 600 before anything is typed.
    EXPECT_EQ(text(IDC_SET_CUSTOM_WIDTH), "800");
    EXPECT_EQ(text(IDC_SET_CUSTOM_HEIGHT), "600");
    type(IDC_SET_CUSTOM_WIDTH, "1000");
    type(IDC_SET_CUSTOM_HEIGHT, "700");
    command(m_dialog, IDC_SET_APPLY);
    EXPECT_EQ(g_app.width, 1000);
    EXPECT_EQ(g_app.height, 700);
}

// Typed numbers are their leading digits, 0 when there are none, and no
// range is imposed on them but the benchmark duration's upper bound.
TEST_F(SettingsDialogTest, TypedNumbersAreTheirLeadingDigitsWithoutRanges)
{
    // field reads the g_app member as a double, so int and float settings share one table; value
    // is what Apply must store for the typed text.
    const struct {
        int control;
        const char* typed;
        std::function<double()> field;
        double value;
    } cases[] = {
        {IDC_SET_MAX_ARTIFACTS, "", [] { return g_app.stress_test_max_artifacts_value; }, 0},
        {IDC_SET_MAX_ARTIFACTS, "40 pixels", [] { return g_app.stress_test_max_artifacts_value; }, 40},
        {IDC_SET_MAX_DURATION, "-1", [] { return g_app.stress_test_max_duration_value_sec; }, -1},
        {IDC_SET_MAX_DURATION, "abc", [] { return g_app.stress_test_max_duration_value_sec; }, 0},
        {IDC_SET_MAX_TEMP, "500", [] { return g_app.gpu_temp_threshold; }, 500},
        {IDC_SET_MAX_TEMP, "72.5C", [] { return g_app.gpu_temp_threshold; }, 72.5},
        {IDC_SET_MAX_TEMP, "", [] { return g_app.gpu_temp_threshold; }, 0},
        {IDC_SET_MAX_TEMP, "99999999999", [] { return g_app.gpu_temp_threshold; }, 2147483648.0},
        {IDC_SET_CUSTOM_WIDTH, "8", [] { return g_app.width; }, 8},
        {IDC_SET_CUSTOM_HEIGHT, "20000", [] { return g_app.height; }, 20000},
        {IDC_SET_BENCHMARK_DURATION, "0", [] { return g_app.benchmark_duration_ms; }, 0},
        {IDC_SET_BENCHMARK_DURATION, "2500000000", [] { return g_app.benchmark_duration_ms; }, 2000000000},
    };
    // An unlisted size opens the dialog on the custom row, so the typed width and height cases
    // take effect.
    g_app.width = 700;
    g_app.height = 500;
    for (const auto& c : cases) {
        // Each case opens a fresh dialog, so only one control differs from the filled values when
        // Apply runs.
        open();
        type(c.control, c.typed);
        applySettings(m_dialog);
        // The eleven-digit threshold is held to 2147483647, which as a float is 2147483648; the
        // benchmark's 2500000000 ends at its 2000000000 bound.
        EXPECT_EQ(c.value, c.field()) << c.control << " \"" << c.typed << '"';
    }
    EXPECT_TRUE(g_shown_boxes.empty());
}

// A choice that names no pixels (0 x 0, or a negative side) keeps the size in
// use: a test window without pixels can be neither drawn nor scanned.
TEST_F(SettingsDialogTest, ASizeWithoutPixelsKeepsTheWindowSize)
{
    const struct {
        int item;   // of the size list: 0 "Custom", 1 empty, 17 a heading
        const char* width;
        const char* height;
    } cases[] = {
        {17, nullptr, nullptr},
        {1, nullptr, nullptr},
        {0, "", ""},
        {0, "640", "0"},
        {0, "-5", "480"},
    };
    for (const auto& c : cases) {
        open();
        // The row is chosen by index and the selection notification sent, so the custom row
        // enables its edits before they are typed into.
        SendDlgItemMessageA(m_dialog, IDC_SET_RESOLUTION, CB_SETCURSEL, c.item, 0);
        command(m_dialog, IDC_SET_RESOLUTION, CBN_SELCHANGE);
        if (c.width) {
            type(IDC_SET_CUSTOM_WIDTH, c.width);
            type(IDC_SET_CUSTOM_HEIGHT, c.height);
        }
        applySettings(m_dialog);
        // Every case must keep the 800 x 600 set by SetUp.
        EXPECT_EQ(g_app.width, 800) << c.item << " " << (c.width ? c.width : "");
        EXPECT_EQ(g_app.height, 600);
    }
    EXPECT_TRUE(g_shown_boxes.empty());
}

TEST_F(SettingsDialogTest, CancelAppliesNothingButTheImmediateButtonsStay)
{
    // Temperature and full screen change only in the controls, while the delay buttons and image
    // chooser write g_app at once; Cancel must keep the latter and drop the former.
    open();
    type(IDC_SET_MAX_TEMP, "70");
    setCheck(IDC_SET_FULLSCREEN, true);
    for (int i = 0; i < 3; ++i)
        command(m_dialog, IDC_SET_DELAY_UP);
    EXPECT_EQ(text(IDC_SET_DELAY), "Extra rendering delay: 3ms");
    command(m_dialog, IDC_SET_CHOOSE_BKG_IMAGE);
    command(m_dialog, IDCANCEL);
    EXPECT_EQ(g_app.settings_dialog, nullptr);
    EXPECT_EQ(g_app.tone_down_delay_ms, 3);
    EXPECT_STREQ(g_app.custom_bkg_img, "C:\\pictures\\sky.png");
    EXPECT_EQ(g_app.gpu_temp_threshold, 100.0f);
    EXPECT_FALSE(g_app.fullscreen);
    EXPECT_FALSE(fileExists(m_folder.file("startup_options.xml")));
}

TEST_F(SettingsDialogTest, TheDelayButtonsStepByOneAndNotBelowZero)
{
    // Lowering at 0 stays at 0, raising from 10000 shows no bound there, and raising at INT_MAX
    // stays at INT_MAX instead of wrapping.
    open();
    command(m_dialog, IDC_SET_DELAY_DOWN);
    EXPECT_EQ(g_app.tone_down_delay_ms, 0);
    EXPECT_EQ(text(IDC_SET_DELAY), "Extra rendering delay: 0ms");
    g_app.tone_down_delay_ms = 10000;
    command(m_dialog, IDC_SET_DELAY_UP);
    EXPECT_EQ(g_app.tone_down_delay_ms, 10001);
    EXPECT_EQ(text(IDC_SET_DELAY), "Extra rendering delay: 10001ms");
    command(m_dialog, IDC_SET_DELAY_DOWN);
    EXPECT_EQ(g_app.tone_down_delay_ms, 10000);
    g_app.tone_down_delay_ms = INT_MAX;
    command(m_dialog, IDC_SET_DELAY_UP);
    EXPECT_EQ(g_app.tone_down_delay_ms, INT_MAX);
    EXPECT_EQ(text(IDC_SET_DELAY), "Extra rendering delay: 2147483647ms");
}

// [SECTION] Through the options file

// What the dialog and its buttons take is written at exit and read at the
// next start unchanged: the fresh read writes the same file, and the
// entered setting is the same number.
TEST_F(SettingsDialogTest, EveryTakenValueSurvivesTheOptionsFileAndAFreshStart)
{
    // enter acts on the open dialog, field reads the setting from a state, and value is what both
    // g_app and the reloaded state must hold. For the window cases, field packs the size as width
    // * 10000 + height, so 8 x 8 gives 80008 and 20000 x 600 gives 200000600.
    const struct {
        const char* name;
        std::function<void()> enter;   // on the open dialog, before Apply
        std::function<double(const cAppState&)> field;
        double value;
    } cases[] = {
        {"a custom 8 x 8 window",
         [this] { choose(IDC_SET_RESOLUTION, "Custom"); type(IDC_SET_CUSTOM_WIDTH, "8"); type(IDC_SET_CUSTOM_HEIGHT, "8"); },
         [](const cAppState& a) { return a.width * 10000.0 + a.height; }, 80008},
        {"a custom 20000 x 600 window",
         [this] { choose(IDC_SET_RESOLUTION, "Custom"); type(IDC_SET_CUSTOM_WIDTH, "20000"); type(IDC_SET_CUSTOM_HEIGHT, "600"); },
         [](const cAppState& a) { return a.width * 10000.0 + a.height; }, 200000600},
        {"threshold 0", [this] { type(IDC_SET_MAX_TEMP, "0"); },
         [](const cAppState& a) { return a.gpu_temp_threshold; }, 0},
        {"threshold 500", [this] { type(IDC_SET_MAX_TEMP, "500"); },
         [](const cAppState& a) { return a.gpu_temp_threshold; }, 500},
        {"an eleven-digit threshold", [this] { type(IDC_SET_MAX_TEMP, "99999999999"); },
         [](const cAppState& a) { return a.gpu_temp_threshold; }, 2147483648.0},
        {"delay 20000 from the power draw dialog",
         [this] {
             // The power draw dialog is modal, so its answer is registered before the button that
             // opens it is pressed.
             driveWhenShown("Power draw control", [](HWND dialog) {
                 SetDlgItemTextA(dialog, IDC_POWER_DELAY, "20000");
                 PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
             });
             command(m_dialog, IDC_SET_DELAY);
         },
         [](const cAppState& a) { return a.tone_down_delay_ms; }, 20000},
        {"the + button up to the top of the int range",
         [this] {
             // Two steps from INT_MAX - 1: the first reaches INT_MAX, and the second must leave it
             // there.
             g_app.tone_down_delay_ms = INT_MAX - 1;
             command(m_dialog, IDC_SET_DELAY_UP);
             command(m_dialog, IDC_SET_DELAY_UP);
         },
         [](const cAppState& a) { return a.tone_down_delay_ms; }, INT_MAX},
        {"maximum duration 9,000,000 s",
         [this] { setCheck(IDC_SET_MAX_DURATION_SWITCH, true); type(IDC_SET_MAX_DURATION, "9000000"); },
         [](const cAppState& a) { return a.stress_test_max_duration_value_sec; }, 9000000},
        {"maximum artifacts 0", [this] { setCheck(IDC_SET_MAX_ARTIFACTS_SWITCH, true); type(IDC_SET_MAX_ARTIFACTS, "0"); },
         [](const cAppState& a) { return a.stress_test_max_artifacts_value; }, 0},
    };
    // Each case saves g_app to this path and loads it back, so the file is rewritten every time.
    const std::string path = m_folder.file("startup_options.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        c.enter();
        command(m_dialog, IDC_SET_APPLY);
        EXPECT_EQ(c.value, c.field(g_app));
        ASSERT_TRUE(saveStartupOptions(path.c_str()));
        // A newly constructed state holds only what the file gives it, standing for the program's
        // next start.
        std::unique_ptr<cAppState> next_start(new cAppState);
        ASSERT_TRUE(loadStartupOptions(path.c_str(), *next_start));
        EXPECT_EQ(c.value, c.field(*next_start));
        // Both states must format to the same file text, so nothing else changed on the way
        // through.
        EXPECT_EQ(formatStartupOptions(g_app), formatStartupOptions(*next_start));
    }
    // No case may have logged a value as not taken while loading.
    EXPECT_FALSE(m_log.contains("not taken")) << m_log.text();
}

// A threshold past the int range shows as the largest int, not wrapped round
// to a negative one that a second Apply would take (and stop every test at
// once). The options file's "2147483647" reads as 2^31, the float just past
// the range; the larger ones stand for any float the state can hold.
TEST_F(SettingsDialogTest, AThresholdBeyondTheIntRangeShowsAndAppliesHeld)
{
    // Each threshold past the int range fills as INT_MAX; applying that text must not store a
    // negative number.
    for (const float threshold : {2147483648.0f, 3e9f, 1e11f}) {
        g_app.gpu_temp_threshold = threshold;
        open();
        EXPECT_EQ(text(IDC_SET_MAX_TEMP), "2147483647") << threshold;
        command(m_dialog, IDC_SET_APPLY);
        EXPECT_GE(g_app.gpu_temp_threshold, 0.0f) << threshold;
    }

    open();
    // A large negative typed value is held to INT_MIN and shows as such after reopening.
    type(IDC_SET_MAX_TEMP, "-99999999999");
    command(m_dialog, IDC_SET_APPLY);
    open();
    EXPECT_EQ(text(IDC_SET_MAX_TEMP), "-2147483648");
}

// [SECTION] Choosers

TEST_F(SettingsDialogTest, ChosenImagesAreTakenAtOnceAndClearEmptiesThem)
{
    // The fake answers the fur map button with its default image path.
    open();
    command(m_dialog, IDC_SET_CHOOSE_FUR_MAP);
    EXPECT_STREQ(g_app.custom_fur_diffuse_map, "C:\\pictures\\sky.png");
    EXPECT_TRUE(g_app.custom_fur_diffuse_map_changed);
    EXPECT_EQ(text(IDC_SET_FUR_MAP), "C:\\pictures\\sky.png");

    // The flag is lowered first, so the check after Clear shows that Clear itself raised it.
    g_app.custom_fur_diffuse_map_changed = false;
    command(m_dialog, IDC_SET_CLEAR_FUR_MAP);
    EXPECT_STREQ(g_app.custom_fur_diffuse_map, "");
    EXPECT_TRUE(g_app.custom_fur_diffuse_map_changed);
    EXPECT_EQ(text(IDC_SET_FUR_MAP), "");

    // A cancelled chooser changes nothing.
    g_answers.confirm = false;
    // With every chooser cancelling, the old path and the lowered flag must stay.
    snprintf(g_app.custom_bkg_img, kPathTextSize, "old.bmp");
    command(m_dialog, IDC_SET_CHOOSE_BKG_IMAGE);
    EXPECT_STREQ(g_app.custom_bkg_img, "old.bmp");
    EXPECT_FALSE(g_app.custom_bkg_img_changed);
}

TEST_F(SettingsDialogTest, ALongChosenPathIsCutToTheField)
{
    // The fake cuts this to kImagePathSize - 1 characters, and copyPath cuts it again to the
    // field's kPathTextSize - 1.
    g_answers.image = "C:\\" + std::string(1500, 'a') + ".png";
    open();
    command(m_dialog, IDC_SET_CHOOSE_BKG_IMAGE);
    EXPECT_EQ(strlen(g_app.custom_bkg_img), static_cast<size_t>(kPathTextSize - 1));
}

TEST_F(SettingsDialogTest, TheColourChooserStartsAtTheOsiColourAndSetsIt)
{
    // 0.5 is offered as 127 after truncation; the fake answers RGB(255, 128, 0), stored as 1.0,
    // 128/255 and 0.
    g_app.osi_color_red = 0.5f;
    g_app.osi_color_green = 1.0f;
    g_app.osi_color_blue = 0.0f;
    open();
    command(m_dialog, IDC_SET_OSI_COLOUR);
    EXPECT_EQ(g_answers.colour_offered, RGB(127, 255, 0));
    EXPECT_EQ(g_app.osi_color_red, 1.0f);
    EXPECT_FLOAT_EQ(g_app.osi_color_green, 128.0f / 255.0f);
    EXPECT_EQ(g_app.osi_color_blue, 0.0f);

    // A cancelled chooser leaves the stored colour as the last confirmed one.
    g_answers.confirm = false;
    command(m_dialog, IDC_SET_OSI_COLOUR);
    EXPECT_EQ(g_app.osi_color_red, 1.0f);
}

// The options file takes components outside 0..1; the chooser is offered
// each one held to a byte, not wrapped round.
TEST_F(SettingsDialogTest, TheColourChooserIsOfferedComponentsHeldToAByte)
{
    const struct {
        float component;
        BYTE offered;
    } cases[] = {{-1.0f, 0}, {-0.001f, 0}, {2.0f, 255}, {1.5f, 255}, {1e10f, 255}, {4294967040.0f, 255},
                 {-4294967040.0f, 0}, {0.5f, 127}};
    // Every chooser call cancels, so only the offered colour is tested, and the stored component
    // must stay unchanged.
    g_answers.confirm = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        g_app.osi_color_red = c.component;
        // Green stays 0, so the middle byte of the offered colour is always 0.
        g_app.osi_color_green = 0.0f;
        g_app.osi_color_blue = c.component;
        open();
        command(m_dialog, IDC_SET_OSI_COLOUR);
        EXPECT_EQ(g_answers.colour_offered, RGB(c.offered, 0, c.offered));
        EXPECT_EQ(g_app.osi_color_red, c.component);
    }
}

// The options file keeps a folder of any length; Apply takes what the edit
// gives back, at most 1023 characters.
TEST_F(SettingsDialogTest, ALongScreenshotsFolderFromTheFileIsCutOnlyByApply)
{
    const std::string folder = "C:\\" + std::string(5000, 'f');
    const std::string path = m_folder.file("startup_options.xml");
    // A minimal options file holding only the folder attribute, written straight to disk.
    writeFileBytes(path, "<kova_torvane><startup_options screenshots_folder=\"" + folder + "\"/></kova_torvane>");
    // The one-argument load fills g_app, as the next check shows.
    ASSERT_TRUE(loadStartupOptions(path.c_str()));
    EXPECT_EQ(g_app.screenshots_folder, folder);

    open();
    // Opening and cancelling must not touch the long folder, since only Apply reads the edit back.
    command(m_dialog, IDCANCEL);
    EXPECT_EQ(g_app.screenshots_folder, folder);

    open();
    command(m_dialog, IDC_SET_APPLY);
    // Apply reads the edit through a kPathTextSize buffer, keeping the first kPathTextSize - 1
    // characters.
    EXPECT_EQ(g_app.screenshots_folder, folder.substr(0, kPathTextSize - 1));
}

TEST_F(SettingsDialogTest, TheFolderChooserSetsTheScreenshotsFolder)
{
    open();
    command(m_dialog, IDC_SET_BROWSE_SCREENSHOTS);
    // The fake recorded the title the dialog gave it.
    EXPECT_EQ(g_answers.folder_title, "Destination folder for screenshots");
    EXPECT_EQ(g_app.screenshots_folder, "C:\\shots");
    EXPECT_EQ(text(IDC_SET_SCREENSHOTS_FOLDER), "C:\\shots");
    g_answers.confirm = false;
    // After a cancel the folder set just before must stay.
    g_app.screenshots_folder = "./";
    command(m_dialog, IDC_SET_BROWSE_SCREENSHOTS);
    EXPECT_EQ(g_app.screenshots_folder, "./");
}

TEST_F(SettingsDialogTest, TheImageChooserLeavesTheCurrentFolderAlone)
{
    // A scratch folder distinct from the current folder, as the assertion below requires.
    ScratchFolder pictures;
    const std::string picture = pictures.file("logo.bmp");
    writeFileBytes(picture, "BM");
    char before[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof(before), before);
    ASSERT_STRNE(before, pictures.path().c_str());

    // The real Win32 choosers are used here; TearDown restores the table saved in SetUp.
    g_settings_choosers = kWin32SettingsChoosers;
    // Like a user: into the folder first, then the file.
    const std::string folder = pictures.path();
    // The first answer types the folder path, which the open-file dialog takes as a move into that
    // folder rather than a choice; the answer registered inside it then types the file's name.
    driveWhenShown("KOVA Torvane - Image selection", [folder](HWND chooser) {
        typeFileName(chooser, folder.c_str());
        driveWhenShown("KOVA Torvane - Image selection", [](HWND same) { typeFileName(same, "logo.bmp"); });
    });
    char path[kImagePathSize] = "";
    ASSERT_TRUE(chooseImageFile(nullptr, path));
    EXPECT_STRCASEEQ(path, picture.c_str());
    char after[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof(after), after);
    // The current folder must be the same as before the chooser ran.
    EXPECT_STREQ(after, before);
}

// [SECTION] Power draw dialog

struct PowerDrawCase {
    // Each case gives the text typed into the delay edit, the button pressed, the dialog result
    // expected, the delay expected afterwards and the number of message boxes expected.
    const char* typed;
    int command;
    INT_PTR result;
    int delay;
    size_t boxes;
};

TEST_F(SettingsDialogTest, ThePowerDrawDialogRefusesOnlyNegativeDelays)
{
    // Each case starts from 7: OK with a negative number still returns 1 but keeps 7 without a
    // message box, an empty edit stores 0, and Cancel returns 2 and keeps 7.
    const PowerDrawCase cases[] = {
        {"25", IDOK, 1, 25, 0},
        {"-5", IDOK, 1, 7, 0},
        {"99999", IDOK, 1, 99999, 0},
        {"", IDOK, 1, 0, 0},
        {"30", IDCANCEL, 2, 7, 0},
    };
    for (const PowerDrawCase& c : cases) {
        SCOPED_TRACE(c.typed);
        g_app.tone_down_delay_ms = 7;
        g_shown_boxes.clear();
        std::string shown;
        driveWhenShown("Power draw control", [&c, &shown](HWND dialog) {
            char text[32] = "";
            GetDlgItemTextA(dialog, IDC_POWER_DELAY, text, sizeof(text));
            shown = text;
            SetDlgItemTextA(dialog, IDC_POWER_DELAY, c.typed);
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.command, BN_CLICKED), 0);
        });
        const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_POWER_DRAW),
                                               nullptr, powerDrawDlgProc, 0);
        // The dialog must have opened showing the current delay.
        EXPECT_EQ(shown, "7");
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(g_app.tone_down_delay_ms, c.delay);
        EXPECT_EQ(g_shown_boxes.size(), c.boxes);
    }
}

TEST_F(SettingsDialogTest, TheDelayButtonOpensThePowerDrawDialog)
{
    open();
    driveWhenShown("Power draw control", [](HWND dialog) {
        // The power draw dialog must be owned by the settings dialog, not free-standing.
        EXPECT_NE(GetWindow(dialog, GW_OWNER), nullptr);
        SetDlgItemTextA(dialog, IDC_POWER_DELAY, "42");
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    command(m_dialog, IDC_SET_DELAY);
    EXPECT_EQ(g_app.tone_down_delay_ms, 42);
    EXPECT_EQ(text(IDC_SET_DELAY), "Extra rendering delay: 42ms");
}

// [SECTION] Colours

struct ColourAnswer {
    HBRUSH brush;
    COLORREF text;
    COLORREF background;
    int mode;
};

ColourAnswer askColour(HWND dialog, UINT message, int control)
{
    // A memory DC takes the place of the control's DC; its background starts white, so a change
    // made by the handler can be seen.
    HDC dc = CreateCompatibleDC(nullptr);
    SetBkColor(dc, RGB(255, 255, 255));
    ColourAnswer answer;
    // The handler's result is the brush the control is painted with.
    answer.brush = reinterpret_cast<HBRUSH>(SendMessageA(dialog, message, reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, control))));
    answer.text = GetTextColor(dc);
    answer.background = GetBkColor(dc);
    answer.mode = GetBkMode(dc);
    // The DC is deleted only after its colours are read.
    DeleteDC(dc);
    return answer;
}

TEST_F(SettingsDialogTest, OrangeGroupsAndWhiteTextOnBlackEverywhereElse)
{
    open();
    // Each group box must get white text, opaque mode and the orange background, with the black
    // brush.
    for (const int group : {IDC_SET_STRESS_TEST_GROUP, IDC_SET_GPU_PROTECTION_GROUP, IDC_SET_POWER_GROUP}) {
        const ColourAnswer answer = askColour(m_dialog, WM_CTLCOLORSTATIC, group);
        EXPECT_EQ(answer.brush, g_black_brush) << group;
        EXPECT_EQ(answer.text, RGB(255, 255, 255));
        EXPECT_EQ(answer.mode, OPAQUE);
        EXPECT_EQ(answer.background, RGB(245, 75, 0));
    }
    // The drop-down lists paint their field in the DC's background colour
    // under Wine: it must match the black brush, or white text vanishes.
    for (const UINT message : {WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC}) {
        // Both messages a combo box can send must give white text, transparent mode and a black
        // background.
        const ColourAnswer answer = askColour(m_dialog, message, IDC_SET_RESOLUTION);
        EXPECT_EQ(answer.brush, g_black_brush);
        EXPECT_EQ(answer.text, RGB(255, 255, 255));
        EXPECT_EQ(answer.mode, TRANSPARENT);
        EXPECT_EQ(answer.background, RGB(0, 0, 0));
    }
}

} // namespace
