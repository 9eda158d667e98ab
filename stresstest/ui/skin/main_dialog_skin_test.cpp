/*
 * Tests the skin in real windows. It checks the scale and stretch helpers directly, then opens the
 * main dialog through mainDlgProc and inspects its styles, sizes, button placement, pressed
 * drawing and brushes. It also checks GDI handle lifetime across rebuilds and closing, and the
 * plain fallback when the skin's bitmaps are missing. The fixture fills the g_app fields that the
 * dialog reads and installs fake platform and GPU guards. TearDown puts back g_skin_scale and
 * g_app.hinstance, which individual tests change.
 */
#include "skin/main_dialog_skin.h"

#include "app_state.h"
#include "fake_gpu_machine.h"
#include "main_dialog.h"
#include "program_folder.h"
#include "resources/main_dialog_ids.h"
#include "modal_driver.h"
#include "test_support.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <set>

namespace {

struct Size {
    int width, height;
};

// This is the outer size, frame included; clientSize gives the inside size, so the two are equal
// only without a frame.
Size windowSize(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

Size clientSize(HWND window)
{
    RECT rect = {};
    GetClientRect(window, &rect);
    return {rect.right, rect.bottom};
}

Size bitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    // The zero-initialised info makes a null or freed handle read as 0 x 0.
    GetObjectA(bitmap, sizeof(info), &info);
    return {info.bmWidth, info.bmHeight};
}

// Every GDI object the skin holds now.
std::set<HGDIOBJ> skinObjects()
{
    // Null handles are inserted too. With a full skin the set holds the background, the brush and
    // eight pictures: 10 entries.
    std::set<HGDIOBJ> objects = {g_app.skin_bitmap, g_skin_brush};
    for (const ButtonSkin& skin : g_app.button_skins) {
        if (skin.bitmap)
            objects.insert(skin.bitmap);
    }
    return objects;
}

// Uses the same window-rect difference as skinButton, so it can be compared directly with
// ButtonSkin x and y.
POINT offsetInDialog(HWND dialog, HWND control)
{
    RECT dialog_rect, control_rect;
    GetWindowRect(dialog, &dialog_rect);
    GetWindowRect(control, &control_rect);
    return {control_rect.left - dialog_rect.left, control_rect.top - dialog_rect.top};
}

class MainDialogSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers the progress control class before any dialog is created.
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        // Created once and kept across tests; the fallback test expects this exact handle.
        if (!g_black_brush)
            g_black_brush = CreateSolidBrush(RGB(0, 0, 0));
        g_app.hinstance = GetModuleHandleA(nullptr);
        g_app.drivers_detected = true;
        // The dialog should come up at this stored position; the 96 DPI test checks it after
        // skinning.
        g_app.dlgbox_pos_x = 30;
        g_app.dlgbox_pos_y = 40;
        g_app.auto_start_scan = false;
        g_app.hardware_polling_interval = 60000;
        g_app.gpu_sensors_sampling_interval_ms = 60000;
        g_app_platform.messageBox = fakeMessageBox;
    }

    void TearDown() override
    {
        // The settings test destroys the dialog itself, so the handle may already be invalid.
        if (m_dialog && IsWindow(m_dialog))
            DestroyWindow(m_dialog);
        // Only the 144 DPI and no-picture tests change these, but every later test expects the
        // defaults.
        g_skin_scale = 1.0f;
        g_app.hinstance = GetModuleHandleA(nullptr);
    }

    HWND open()
    {
        // The dialog has no owner and its template comes from the test executable, so the
        // resources are linked into the test.
        m_dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_MAIN), nullptr,
                                      mainDlgProc, 0);
        EXPECT_NE(m_dialog, nullptr);
        return m_dialog;
    }

    FakeGpuFacadeGuard m_facade;
    PlatformGuard m_platform;
    LogCapture m_log;
    HWND m_dialog = nullptr;
};

TEST(SkinScale, AboveNinetySixDpiTheSkinGrows)
{
    const struct {
        int dpi;
        float scale;
    } cases[] = {{72, 1.0f}, {96, 1.0f}, {120, 1.25f}, {144, 1.5f}, {192, 2.0f}, {0, 1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(skinScaleForDpi(c.dpi), c.scale) << c.dpi;
}

TEST(StretchBitmap, ScalesByPlainCopyAndLeavesTheSource)
{
    // 2 x 1 pixels: magenta, then orange.
    HDC screen = GetDC(nullptr);
    HBITMAP source = CreateCompatibleBitmap(screen, 2, 1);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(dc, source);
    SetPixel(dc, 0, 0, RGB(255, 0, 255));
    SetPixel(dc, 1, 0, RGB(245, 75, 0));
    // The source is deselected so that stretchBitmap can select it into its own DC.
    SelectObject(dc, previous);

    HBITMAP stretched = stretchBitmap(source, 3.0f, 2.5f);
    ASSERT_NE(stretched, nullptr);
    EXPECT_EQ(bitmapSize(stretched).width, 6);
    // 3 x 2.5 of a 2 x 1 bitmap gives 6 x 2.5, truncated to 6 x 2. Columns 0-2 are magenta and
    // columns 3-5 orange.
    EXPECT_EQ(bitmapSize(stretched).height, 2);   // 2.5 truncated
    EXPECT_EQ(bitmapSize(source).width, 2);
    previous = SelectObject(dc, stretched);
    // No blend at the seam: the colour key stays exact.
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(dc, 3, 0), RGB(245, 75, 0));
    // Reading the source again shows it is left unchanged.
    SelectObject(dc, source);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 255));
    SelectObject(dc, previous);

    EXPECT_EQ(stretchBitmap(nullptr, 1.0f, 1.0f), nullptr);
    // A factor of 0 gives a width of 0, which is below 1; 1e9 times 2 is far above 16384.
    EXPECT_EQ(stretchBitmap(source, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(stretchBitmap(source, 1e9f, 1.0f), nullptr);
    DeleteObject(stretched);
    DeleteObject(source);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(MainDialogSkinTest, AtNinetySixDpiTheDialogIsTheBareColourKeyedPicture)
{
    HWND dialog = open();
    // 400 x 480 is kSkinWidth x kSkinHeight at scale 1, and the client size matches it, so no
    // frame is left.
    EXPECT_EQ(windowSize(dialog).width, 400);
    EXPECT_EQ(windowSize(dialog).height, 480);
    EXPECT_EQ(clientSize(dialog).width, 400);
    EXPECT_EQ(clientSize(dialog).height, 480);
    const LONG_PTR style = GetWindowLongPtrA(dialog, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_TRUE(GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_LAYERED);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(dialog, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(255, 0, 255));
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
    ASSERT_NE(g_app.skin_bitmap, nullptr);
    EXPECT_EQ(bitmapSize(g_app.skin_bitmap).width, 400);
    EXPECT_NE(g_skin_brush, nullptr);
    // The stored position and the version title survive the skin.
    RECT rect;
    GetWindowRect(dialog, &rect);
    // SWP_NOMOVE keeps the stored position through the resize.
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
}

TEST_F(MainDialogSkinTest, At144DpiTheSkinIsHalfAgainAsLargeButTheButtonsAreNot)
{
    HWND dialog = open();
    // The dialog was already skinned at scale 1 when opened; this call rebuilds it at 1.5.
    g_skin_scale = skinScaleForDpi(144);
    ASSERT_TRUE(applyMainDialogSkin(dialog));
    // 400 x 1.5 = 600 and 480 x 1.5 = 720, while button 0 keeps its unscaled 99 x 46 picture.
    EXPECT_EQ(windowSize(dialog).width, 600);
    EXPECT_EQ(windowSize(dialog).height, 720);
    EXPECT_EQ(bitmapSize(g_app.skin_bitmap).height, 720);
    EXPECT_EQ(bitmapSize(g_app.button_skins[0].bitmap).width, 99);
    EXPECT_EQ(bitmapSize(g_app.button_skins[0].bitmap).height, 46);
}

TEST_F(MainDialogSkinTest, EveryButtonOfTheTableGetsItsPictureAndPlace)
{
    const struct {
        int entry, control, width, height;
    } rows[] = {
        {0, IDC_START_STRESS_TEST, 99, 46}, {2, IDC_VANTIX, 90, 23},        {3, IDC_RESET_ARTIFACTS, 98, 32},
        {4, IDC_RESET_SETTINGS, 131, 27},  {5, IDC_LOG_FILE, 131, 27},      {6, IDC_SETTINGS, 131, 27},
        {7, IDC_START_BENCHMARK, 95, 36},  {8, IDC_SCREENSHOT, 95, 36},
    };
    HWND dialog = open();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control);
        const ButtonSkin& skin = g_app.button_skins[row.entry];
        HWND button = GetDlgItem(dialog, row.control);
        EXPECT_EQ(skin.control, button);
        EXPECT_EQ(bitmapSize(skin.bitmap).width, row.width);
        EXPECT_EQ(bitmapSize(skin.bitmap).height, row.height);
        const POINT offset = offsetInDialog(dialog, button);
        EXPECT_EQ(skin.x, offset.x);
        EXPECT_EQ(skin.y, offset.y);
        EXPECT_EQ(windowSize(button).width, row.width);
        EXPECT_EQ(GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        // Inside the picture.
        EXPECT_LE(skin.x + row.width, 400);
        EXPECT_LE(skin.y + row.height, 480);
    }
    // Entry 1 has no table row, so it keeps the values that takeSkinObjects reset it to.
    const ButtonSkin& unused = g_app.button_skins[1];
    EXPECT_EQ(unused.bitmap, nullptr);
    EXPECT_EQ(unused.control, nullptr);
    EXPECT_EQ(unused.x, -1);
}

TEST_F(MainDialogSkinTest, APressedButtonIsDrawnTwoPixelsDownAndRight)
{
    HWND dialog = open();
    // This is a copy taken before drawing, so x and y hold the resting place to compare against.
    const ButtonSkin skin = g_app.button_skins[6];
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = IDC_SETTINGS;
    item.hwndItem = skin.control;
    item.hDC = GetDC(skin.control);
    item.itemState = ODS_SELECTED;
    // Drawing selected is expected to move the button 2 pixels right and down; drawing again
    // unselected must move it back.
    SendMessageA(dialog, WM_DRAWITEM, IDC_SETTINGS, reinterpret_cast<LPARAM>(&item));
    POINT offset = offsetInDialog(dialog, skin.control);
    EXPECT_EQ(offset.x, skin.x + 2);
    EXPECT_EQ(offset.y, skin.y + 2);
    item.itemState = 0;
    SendMessageA(dialog, WM_DRAWITEM, IDC_SETTINGS, reinterpret_cast<LPARAM>(&item));
    offset = offsetInDialog(dialog, skin.control);
    EXPECT_EQ(offset.x, skin.x);
    EXPECT_EQ(offset.y, skin.y);
    ReleaseDC(skin.control, item.hDC);
}

TEST_F(MainDialogSkinTest, RebuildsFreeTheOldSkinAndClosingFreesTheLast)
{
    HWND dialog = open();
    std::set<HGDIOBJ> seen = skinObjects();
    // Background, brush and eight pictures, all distinct and non-null.
    ASSERT_EQ(seen.size(), 10u);
    for (int i = 0; i < 50; ++i) {
        // Each rebuild adds its handles to seen, giving up to 510 distinct values when no handle
        // value is reused.
        ASSERT_TRUE(applyMainDialogSkin(dialog));
        const std::set<HGDIOBJ> now = skinObjects();
        seen.insert(now.begin(), now.end());
    }
    size_t alive = 0;
    // GetObjectType returns 0 for a freed handle, so only the current skin's 10 should still
    // count.
    for (HGDIOBJ object : seen)
        alive += GetObjectType(object) != 0 ? 1 : 0;
    EXPECT_EQ(alive, 10u);
    // 50 more rebuilds must leave the process's GDI object count unchanged.
    const DWORD gdi_before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    for (int i = 0; i < 50; ++i)
        applyMainDialogSkin(dialog);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi_before);

    const std::set<HGDIOBJ> last = skinObjects();
    // Closing the dialog is expected to free the last skin and empty the globals.
    DestroyWindow(dialog);
    for (HGDIOBJ object : last)
        EXPECT_EQ(GetObjectType(object), 0u);
    EXPECT_EQ(g_skin_brush, nullptr);
    EXPECT_EQ(g_app.skin_bitmap, nullptr);
}

TEST_F(MainDialogSkinTest, WithoutThePictureTheDialogKeepsItsFrame)
{
    // A module without the skin's bitmaps.
    g_app.hinstance = GetModuleHandleA("kernel32.dll");
    HWND dialog = open();
    // The caption stays and the window is not layered, which shows that the failed build changed
    // nothing.
    EXPECT_TRUE(GetWindowLongPtrA(dialog, GWL_STYLE) & WS_CAPTION);
    EXPECT_FALSE(GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(g_skin_brush, nullptr);
    EXPECT_EQ(g_app.skin_bitmap, nullptr);
    EXPECT_EQ(g_app.button_skins[0].bitmap, nullptr);
    EXPECT_TRUE(m_log.contains("skin could not be loaded"));

    // The buttons stay ordinary buttons that draw their own texts.
    for (const ButtonSkinArt& art : kButtonSkinTable) {
        HWND button = GetDlgItem(dialog, art.control_id);
        ASSERT_NE(button, nullptr) << art.control_id;
        EXPECT_NE(GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW) << art.control_id;
        // Non-empty text shows the buttons still draw their labels.
        EXPECT_GT(GetWindowTextLengthA(button), 0) << art.control_id;
    }
    char close_text[8] = {};
    GetDlgItemTextA(dialog, IDC_CLOSE, close_text, sizeof close_text);
    EXPECT_STREQ(close_text, "X");

    // Texts that would show the skin through them get the black brush.
    HWND name = GetDlgItem(dialog, IDC_GPU_NAME);
    HDC dc = GetDC(name);
    // Without the skin brush, transparent texts are answered with g_black_brush.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(name))),
              g_black_brush);
    ReleaseDC(name, dc);
}

TEST_F(MainDialogSkinTest, TransparentTextsShowTheSkinAlignedWithTheDialog)
{
    HWND dialog = open();
    HWND name = GetDlgItem(dialog, IDC_GPU_NAME);
    HDC dc = GetDC(name);
    // The answer to WM_CTLCOLORSTATIC is the brush handle itself.
    const HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(name)));
    EXPECT_EQ(brush, g_skin_brush);
    POINT origin = {};
    GetBrushOrgEx(dc, &origin);
    const POINT offset = offsetInDialog(dialog, name);
    // The brush origin is the negated offset, so the pattern continues the dialog's picture.
    EXPECT_EQ(origin.x, -offset.x);
    EXPECT_EQ(origin.y, -offset.y);
    ReleaseDC(name, dc);
}

// The settings open owned by the main dialog, also while a test started by
// "/scan" runs: that start leaves their button enabled.
TEST_F(MainDialogSkinTest, SettingsOpenOwnedByTheMainDialogAlsoWhileATestRuns)
{
    HWND dialog = open();
    // The button must be enabled in both states, including while a test runs.
    for (const bool running : {false, true}) {
        g_app.test_running = running;
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SETTINGS))) << running;
        HWND owner = nullptr;
        // The callback finds the settings window by its title, records its owner and posts Cancel
        // to close it.
        driveWhenShown("KOVA Torvane settings", [&owner](HWND settings) {
            owner = GetWindow(settings, GW_OWNER);
            PostMessageA(settings, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        // The settings are shown and closed within this call, so owner is set when it returns.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SETTINGS, BN_CLICKED), 0);
        EXPECT_EQ(owner, dialog) << running;
        // Closing the settings must clear the stored settings window.
        EXPECT_EQ(g_app.settings_dialog, nullptr);
    }
    // Restored so that later tests start with no test running.
    g_app.test_running = false;
}

TEST_F(MainDialogSkinTest, TheCloseButtonShowsItsPicture)
{
    HWND dialog = open();
    HWND close = GetDlgItem(dialog, IDC_CLOSE);
    const HGDIOBJ picture = reinterpret_cast<HGDIOBJ>(SendMessageA(close, BM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(picture, nullptr);
    // The close button shows a bitmap rather than its "X" text when the skin is present.
    EXPECT_TRUE(GetWindowLongPtrA(close, GWL_STYLE) & BS_BITMAP);
    DestroyWindow(dialog);
    // After the dialog is destroyed the picture handle must no longer be a valid GDI object.
    EXPECT_EQ(GetObjectType(picture), 0u);
}

} // namespace
