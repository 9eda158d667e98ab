/*
 * Runs the settings dialog on top of the global g_app state. WM_INITDIALOG records the dialog in
 * g_app.settings_dialog and fills every control from g_app. Commands go through onCommand: the
 * image, colour, folder and delay buttons write g_app at once, while all other controls are read
 * only by applySettings when Apply is pressed. Applying, cancelling or closing ends the dialog and
 * clears g_app.settings_dialog. Control colour messages paint three group boxes white on orange
 * and pass every other control to the shared settings colours.
 */
#include "settings/settings_dialog.h"

#include "app_identity.h"
#include "app_log.h"
#include "app_state.h"
#include "extras/screenshots_folder.h"
#include "program_folder.h"
#include "resources/settings_dialog_ids.h"
#include "scenes/fur_layers.h"
#include "settings/power_draw_dialog.h"
#include "settings/settings_choosers.h"
#include "settings/settings_values.h"
#include "skin/control_colour.h"
#include "test_control.h"
#include "number_text.h"
#include "usable_settings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// [SECTION] Constants

constexpr int kChoiceTextSize = 128;
// Buffer for typed numbers: longer entries are cut to 63 characters before they are parsed.
constexpr int kTypedTextSize = 64;
// Upper bound for the benchmark duration, applied by applyBenchmarkDuration.
constexpr int kMaxBenchmarkDurationMs = 2000000000;
constexpr const char* kScreenshotsFolderTitle = "Destination folder for screenshots";
constexpr COLORREF kGroupBackground = RGB(245, 75, 0);
// Group boxes that get the orange background in onControlColour; every other control uses
// answerSettingsColour.
constexpr int kOrangeGroups[] = {IDC_SET_STRESS_TEST_GROUP, IDC_SET_GPU_PROTECTION_GROUP, IDC_SET_POWER_GROUP};

// [SECTION] Control helpers

void setText(HWND dialog, int control, const char* text)
{
    SetDlgItemTextA(dialog, control, text);
}

void setNumber(HWND dialog, int control, int value)
{
    char text[32];
    snprintf(text, sizeof(text), "%d", value);
    setText(dialog, control, text);
}

std::string controlText(HWND dialog, int control, int size)
{
    // Zero-filled buffer of `size` characters; GetDlgItemTextA writes at most size - 1 of them
    // plus a NUL, so longer text comes back cut.
    std::vector<char> text(static_cast<size_t>(size), '\0');
    GetDlgItemTextA(dialog, control, text.data(), size);
    return text.data();
}

void check(HWND dialog, int control, bool on)
{
    CheckDlgButton(dialog, control, on ? BST_CHECKED : BST_UNCHECKED);
}

bool checked(HWND dialog, int control)
{
    return IsDlgButtonChecked(dialog, control) == BST_CHECKED;
}

void enable(HWND dialog, int control, bool enabled)
{
    EnableWindow(GetDlgItem(dialog, control), enabled ? TRUE : FALSE);
}

void fillList(HWND dialog, int control, const char* const* items, int count)
{
    // The list is emptied first so that a refill does not add the items a second time.
    SendDlgItemMessageA(dialog, control, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        SendDlgItemMessageA(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
}

std::string selectedItem(HWND dialog, int control)
{
    return controlText(dialog, control, kChoiceTextSize);
}

void copyPath(char (&field)[kPathTextSize], const char* path)
{
    // Keeps at most kPathTextSize - 1 characters and always terminates the field.
    const size_t length = strnlen(path, kPathTextSize - 1);
    memcpy(field, path, length);
    field[length] = '\0';
}

// [SECTION] Fill

void showDelay(HWND dialog)
{
    char text[64];
    snprintf(text, sizeof(text), "Extra rendering delay: %dms", g_app.tone_down_delay_ms);
    setText(dialog, IDC_SET_DELAY, text);
}

void showCustomSize(HWND dialog, bool custom)
{
    // The custom edits are enabled and show the current size only when custom is on; otherwise
    // they are disabled and blank, so no stale number shows next to a listed size.
    enable(dialog, IDC_SET_CUSTOM_WIDTH, custom);
    enable(dialog, IDC_SET_CUSTOM_HEIGHT, custom);
    if (custom) {
        setNumber(dialog, IDC_SET_CUSTOM_WIDTH, g_app.width);
        setNumber(dialog, IDC_SET_CUSTOM_HEIGHT, g_app.height);
    } else {
        setText(dialog, IDC_SET_CUSTOM_WIDTH, "");
        setText(dialog, IDC_SET_CUSTOM_HEIGHT, "");
    }
}

void fillWindowSize(HWND dialog)
{
    fillList(dialog, IDC_SET_RESOLUTION, kResolutionItems, kResolutionItemCount);
    // resolutionItem gives the list index for the current size; index 0 is the custom entry, used
    // for a size not in the list, e.g. 700 x 500 opens on it with 700 and 500 in the edits.
    const int item = resolutionItem(g_app.width, g_app.height);
    SendDlgItemMessageA(dialog, IDC_SET_RESOLUTION, CB_SETCURSEL, item, 0);
    enable(dialog, IDC_SET_RESOLUTION, true);
    showCustomSize(dialog, item == 0);
}

// NOTE: the edits follow the list, not only the size the dialog opened with:
// a window of a listed size opens with them off, and a custom size could
// then never be typed.
void resolutionChosen(HWND dialog)
{
    const bool custom = selectedItem(dialog, IDC_SET_RESOLUTION) == kCustomResolutionItem;
    showCustomSize(dialog, custom);
}

// [SECTION] Apply

// Typed numbers read as the C conversions read them: the leading digits, 0
// when there are none; no range is imposed on them.
int typedInt(HWND dialog, int control)
{
    return leadingInt(controlText(dialog, control, kTypedTextSize).c_str());
}

// The chosen size, or false for one no window can have.
bool chosenWindowSize(HWND dialog, int* width, int* height)
{
    // The item's text decides the source: the custom entry reads both edits, and any other item is
    // parsed as WIDTHxHEIGHT.
    const std::string item = selectedItem(dialog, IDC_SET_RESOLUTION);
    if (item == kCustomResolutionItem) {
        *width = typedInt(dialog, IDC_SET_CUSTOM_WIDTH);
        *height = typedInt(dialog, IDC_SET_CUSTOM_HEIGHT);
    } else {
        *width = *height = 0;
        // Both sides are zeroed first, so an item sscanf cannot parse, such as an empty row or a
        // heading, leaves 0 x 0 and fails the check below; "1280x720" gives 1280 and 720.
        sscanf(item.c_str(), "%dx%d", width, height);
    }
    return isUsableWindowSize(*width, *height);
}

// NOTE: an empty item, a heading row or empty custom edits name no size (0 x
// 0); a test window without pixels cannot be drawn or scanned, so the size
// in use is kept then.
void applyWindowSize(HWND dialog)
{
    int width = 0, height = 0;
    if (!chosenWindowSize(dialog, &width, &height))
        return;
    g_app.width = width;
    g_app.height = height;
}

// NOTE: the edit shows the threshold as an int; a typed number beyond the int
// range is held to it, so that it shows as typed and not wrapped round.
void applyTemperatureThreshold(HWND dialog)
{
    // The text is read as a decimal and held to the int range; e.g. "72.5C" gives 72.5, and
    // 99999999999 becomes 2147483647, stored as the float 2147483648.
    const double typed = leadingDecimal(controlText(dialog, IDC_SET_MAX_TEMP, kTypedTextSize).c_str());
    g_app.gpu_temp_threshold = static_cast<float>(heldToIntRange(typed));
}

void applyScannerInterval(HWND dialog)
{
    // The interval comes from the selected list item's leading number, not from typed text, and is
    // passed to requestScanInterval as well as stored.
    g_app.scanner_polling_interval =
        static_cast<float>(leadingDecimal(selectedItem(dialog, IDC_SET_SCANNER_INTERVAL).c_str()));
    requestScanInterval(g_app.scanner_polling_interval);
}

void applyBenchmarkDuration(HWND dialog)
{
    const int duration = typedInt(dialog, IDC_SET_BENCHMARK_DURATION);
    // Values at or above kMaxBenchmarkDurationMs become that bound; smaller ones, including 0 and
    // negatives, pass unchanged. The edit is disabled by fillSettingsDialog, so this normally
    // reads back the value shown.
    g_app.benchmark_duration_ms = duration < kMaxBenchmarkDurationMs ? duration : kMaxBenchmarkDurationMs;
}

void applyLimits(HWND dialog)
{
    // Each switch and its value are stored independently; a typed value is kept even when its
    // switch is off.
    g_app.enable_stress_test_max_artifacts = checked(dialog, IDC_SET_MAX_ARTIFACTS_SWITCH);
    g_app.stress_test_max_artifacts_value = typedInt(dialog, IDC_SET_MAX_ARTIFACTS);
    g_app.enable_stress_test_max_duration = checked(dialog, IDC_SET_MAX_DURATION_SWITCH);
    g_app.stress_test_max_duration_value_sec = typedInt(dialog, IDC_SET_MAX_DURATION);
    g_app.enable_alarm = checked(dialog, IDC_SET_ENABLE_ALARM);
}

// [SECTION] Commands

void endSettingsDialog(HWND dialog)
{
    // The global handle is cleared too, so code that checks g_app.settings_dialog sees no open
    // dialog.
    EndDialog(dialog, 0);
    g_app.settings_dialog = nullptr;
}

void raiseDelay(HWND dialog)
{
    // g_app is stepped first and the label is then redrawn from it, since showDelay reads g_app
    // and not the control.
    g_app.tone_down_delay_ms = delayRaisedByOne(g_app.tone_down_delay_ms);
    showDelay(dialog);
}

void lowerDelay(HWND dialog)
{
    g_app.tone_down_delay_ms = delayLoweredByOne(g_app.tone_down_delay_ms);
    showDelay(dialog);
}

void editDelay(HWND dialog)
{
    // The power draw dialog runs modally over this one and writes g_app.tone_down_delay_ms itself;
    // a result of 1 means it was confirmed, so only then is the label redrawn.
    const INT_PTR result = DialogBoxParamA(g_app.hinstance, MAKEINTRESOURCEA(IDD_POWER_DRAW), dialog,
                                           powerDrawDlgProc, 0);
    if (result == 1)
        showDelay(dialog);
}

void chooseImage(HWND dialog, char (&field)[kPathTextSize], bool& changed, int edit)
{
    // The chooser fills a kImagePathSize buffer, and copyPath then cuts the result to the smaller
    // field, e.g. a 1500-character path keeps kPathTextSize - 1 characters.
    char path[kImagePathSize] = "";
    if (!chooseImageFile(dialog, path))
        return;
    copyPath(field, path);
    setText(dialog, edit, field);
    // The flag is raised on every confirmed choice, even one equal to the old path; a cancelled
    // chooser returns above and leaves field, edit and flag untouched.
    changed = true;
}

void clearImage(HWND dialog, char (&field)[kPathTextSize], bool& changed, int edit)
{
    // Clearing also raises the changed flag, even when the field was already empty.
    field[0] = '\0';
    setText(dialog, edit, field);
    changed = true;
}

BYTE colourByte(float component)
{
    // The comparisons come before the cast so that out-of-range floats from the options file, such
    // as -1 or 1e10, never reach a float-to-int conversion that cannot hold them; values in range
    // truncate, so 0.5 gives 127.5 and then 127.
    const float scaled = component * 255.0f;
    return static_cast<BYTE>(scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : static_cast<int>(scaled));
}

void chooseOsiColour(HWND dialog)
{
    // The chooser starts at the current colour held to bytes; on cancel g_app is left unchanged.
    COLORREF colour = RGB(colourByte(g_app.osi_color_red), colourByte(g_app.osi_color_green),
                          colourByte(g_app.osi_color_blue));
    if (!g_settings_choosers.chooseColour(dialog, &colour))
        return;
    // Each byte is stored back as a 0..1 float, e.g. 128 becomes 128/255, about 0.502.
    g_app.osi_color_red = GetRValue(colour) / 255.0f;
    g_app.osi_color_green = GetGValue(colour) / 255.0f;
    g_app.osi_color_blue = GetBValue(colour) / 255.0f;
}

void chooseScreenshotsFolder(HWND dialog)
{
    std::string folder;
    if (!g_settings_choosers.chooseFolder(dialog, kScreenshotsFolderTitle, &folder))
        return;
    // The folder is cut to kPathTextSize - 1 characters, the same limit Apply's read of the edit
    // gives, and the edit is then refilled from g_app so it shows what was stored.
    setScreenshotsFolder(g_app, folder.substr(0, kPathTextSize - 1));
    setText(dialog, IDC_SET_SCREENSHOTS_FOLDER, g_app.screenshots_folder.c_str());
}

void onCommand(HWND dialog, int id, int notification)
{
    switch (id) {
    // Apply takes every control into g_app and then ends the dialog; Cancel and close only end it,
    // so only the changes the immediate buttons made remain.
    case IDC_SET_APPLY:
        applySettings(dialog);
        endSettingsDialog(dialog);
        break;
    case IDCANCEL:
        endSettingsDialog(dialog);
        break;
    case IDC_SET_DELAY:
        editDelay(dialog);
        break;
    case IDC_SET_DELAY_UP:
        raiseDelay(dialog);
        break;
    case IDC_SET_DELAY_DOWN:
        lowerDelay(dialog);
        break;
    case IDC_SET_CHOOSE_BKG_IMAGE:
        chooseImage(dialog, g_app.custom_bkg_img, g_app.custom_bkg_img_changed, IDC_SET_BKG_IMAGE);
        break;
    case IDC_SET_CHOOSE_FUR_MAP:
        chooseImage(dialog, g_app.custom_fur_diffuse_map, g_app.custom_fur_diffuse_map_changed, IDC_SET_FUR_MAP);
        break;
    case IDC_SET_CLEAR_BKG_IMAGE:
        clearImage(dialog, g_app.custom_bkg_img, g_app.custom_bkg_img_changed, IDC_SET_BKG_IMAGE);
        break;
    case IDC_SET_CLEAR_FUR_MAP:
        clearImage(dialog, g_app.custom_fur_diffuse_map, g_app.custom_fur_diffuse_map_changed, IDC_SET_FUR_MAP);
        break;
    case IDC_SET_OSI_COLOUR:
        chooseOsiColour(dialog);
        break;
    case IDC_SET_BROWSE_SCREENSHOTS:
        chooseScreenshotsFolder(dialog);
        break;
    case IDC_SET_RESOLUTION:
        // The combo box sends other notifications under the same id; only a new selection updates
        // the custom edits.
        if (notification == CBN_SELCHANGE)
            resolutionChosen(dialog);
        break;
    default:
        break;
    }
}

// [SECTION] Colours

INT_PTR onControlColour(HDC dc, HWND control)
{
    // Each listed group box gets white opaque text on orange, and the black brush is returned as
    // the message result; every other control falls through to answerSettingsColour.
    const int id = GetDlgCtrlID(control);
    for (const int group : kOrangeGroups) {
        if (id == group)
            return answerControlColour(dc, RGB(255, 255, 255), true, kGroupBackground, g_black_brush);
    }
    return answerSettingsColour(dc, control);
}

} // namespace

void fillSettingsDialog(HWND dialog)
{
    // Image paths and the folder are shown as stored; applySettings later reads the folder edit
    // back.
    setText(dialog, IDC_SET_BKG_IMAGE, g_app.custom_bkg_img);
    setText(dialog, IDC_SET_FUR_MAP, g_app.custom_fur_diffuse_map);
    setText(dialog, IDC_SET_SCREENSHOTS_FOLDER, g_app.screenshots_folder.c_str());

    check(dialog, IDC_SET_TRUE_CLOCKS, g_app.display_true_clock_speeds);
    enable(dialog, IDC_SET_FXAA, true);
    check(dialog, IDC_SET_FXAA, g_app.fxaa);
    enable(dialog, IDC_SET_DYNAMIC_BKG, true);
    check(dialog, IDC_SET_DYNAMIC_BKG, g_app.fur_test_dyn_bkg);
    // The load limiter box is disabled and unchecked when no limiter is available, whatever
    // g_app.gpu_load_limiter holds.
    enable(dialog, IDC_SET_LOAD_LIMITER, g_app.gpu_load_limiter_available);
    check(dialog, IDC_SET_LOAD_LIMITER, g_app.gpu_load_limiter_available && g_app.gpu_load_limiter);

    showDelay(dialog);
    // The float threshold is shown as an int through truncatedToInt, e.g. 87.9 shows as 87 and 3e9
    // as 2147483647.
    setNumber(dialog, IDC_SET_MAX_TEMP, truncatedToInt(g_app.gpu_temp_threshold));
    check(dialog, IDC_SET_TEMP_PROTECTION, g_app.gpu_temp_protection);
    enable(dialog, IDC_SET_ENABLE_OSI, true);
    check(dialog, IDC_SET_ENABLE_OSI, g_app.enable_osi);

    fillList(dialog, IDC_SET_SCANNER_INTERVAL, kScannerIntervalItems, kScannerIntervalItemCount);
    // scannerIntervalItem picks the row for the stored interval; a value not in the list, such as
    // 750, shows the 2000 row, which Apply then takes.
    SendDlgItemMessageA(dialog, IDC_SET_SCANNER_INTERVAL, CB_SETCURSEL,
                        scannerIntervalItem(g_app.scanner_polling_interval), 0);
    enable(dialog, IDC_SET_SCANNER_INTERVAL, true);

    setNumber(dialog, IDC_SET_BENCHMARK_DURATION, g_app.benchmark_duration_ms);
    // The benchmark duration is shown but disabled, along with its label.
    enable(dialog, IDC_SET_BENCHMARK_DURATION, false);
    enable(dialog, IDC_SET_BENCHMARK_LABEL, false);

    check(dialog, IDC_SET_MAX_ARTIFACTS_SWITCH, g_app.enable_stress_test_max_artifacts);
    check(dialog, IDC_SET_MAX_DURATION_SWITCH, g_app.enable_stress_test_max_duration);
    check(dialog, IDC_SET_ENABLE_ALARM, g_app.enable_alarm);
    check(dialog, IDC_SET_FULLSCREEN, g_app.fullscreen);
    setNumber(dialog, IDC_SET_MAX_ARTIFACTS, g_app.stress_test_max_artifacts_value);
    setNumber(dialog, IDC_SET_MAX_DURATION, g_app.stress_test_max_duration_value_sec);

    // The size list is filled last and decides whether the custom edits are enabled.
    fillWindowSize(dialog);
}

void applySettings(HWND dialog)
{
    // Read even when the box is disabled; a disabled unchecked box stores false.
    g_app.gpu_load_limiter = checked(dialog, IDC_SET_LOAD_LIMITER);
    g_app.display_true_clock_speeds = checked(dialog, IDC_SET_TRUE_CLOCKS);
    g_app.fxaa = checked(dialog, IDC_SET_FXAA);
    g_app.fur_test_dyn_bkg = checked(dialog, IDC_SET_DYNAMIC_BKG);
    // Quick artifact scanning is turned off here, and below the limiter delay is set to 500
    // microseconds, on every Apply whatever the controls hold.
    g_app.quick_artifact_scanning = false;
    g_app.fullscreen = checked(dialog, IDC_SET_FULLSCREEN);
    // A size that names no pixels is skipped and the old size kept; every other setting is still
    // applied.
    applyWindowSize(dialog);
    g_app.gpu_temp_protection = checked(dialog, IDC_SET_TEMP_PROTECTION);
    applyTemperatureThreshold(dialog);
    applyScannerInterval(dialog);
    g_app.enable_osi = checked(dialog, IDC_SET_ENABLE_OSI);
    applyBenchmarkDuration(dialog);
    // The edit is read through a kPathTextSize buffer, so a longer folder loaded from the options
    // file is cut here and only here.
    setScreenshotsFolder(g_app, controlText(dialog, IDC_SET_SCREENSHOTS_FOLDER, kPathTextSize));
    g_app.gpu_load_limiter_delay_us = 500;
    setFurDensityPreset();
    applyLimits(dialog);
}

void runSettingsDialog(HWND owner)
{
    // Blocks until EndDialog is called from settingsDlgProc; the dialog's result is not used.
    DialogBoxParamA(g_app.hinstance, MAKEINTRESOURCEA(IDD_SETTINGS), owner, settingsDlgProc, 0);
}

INT_PTR CALLBACK settingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The handle is recorded before the fill; returning TRUE lets the system set the default
        // focus.
        g_app.settings_dialog = dialog;
        fillSettingsDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        // Every command is reported as handled, including ids onCommand ignores.
        onCommand(dialog, LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    case WM_CLOSE:
        endSettingsDialog(dialog);
        return TRUE;
    case WM_DESTROY:
        // NOTE: the main dialog's close destroys this dialog without ending it.
        if (g_app.settings_dialog == dialog)
            g_app.settings_dialog = nullptr;
        return FALSE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        // The returned brush is the message's result, cast to INT_PTR as dialog procedures return
        // it for these messages.
        return onControlColour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    default:
        (void)lparam;
        return FALSE;
    }
}
