/*
 * Creates, drives and tears down the top-level window a test renders into. createTestWindow stores
 * the callbacks testWindowProc later uses for stopping the test and toggling the scanner. It can
 * change the display mode first, and registers the window class. destroyTestWindow stops the
 * render thread before destroying the window, unregisters the class and restores the main dialog.
 * Both share g_app's window, thread and display-mode fields.
 */
#include "test_window.h"

#include "app_state.h"
#include "message_boxes.h"
#include "render_stop.h"
#include "render_thread.h"
#include "resources/resource.h"
#include "usable_settings.h"

#include <commctrl.h>

#include <cstdio>

namespace {

// Controls older main dialogs had; calls on them do nothing today.
constexpr int kExtraDelayControl = 1062;
// Given to waitForRenderThread once the stop has been requested.
constexpr DWORD kStopPollMs = 20;
// At most this long is spent on the thread handle before it is closed, whether or not the thread
// has ended.
constexpr DWORD kThreadExitWaitMs = 100;

bool noTestToStop() { return true; }
void noScanner(bool) {}

// No-op callbacks, so the window procedure has something to call before createTestWindow hands in
// real ones.
TestWindowActions g_actions = {noTestToStop, noScanner};

constexpr DWORD kWindowedStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION |
                                 WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFullscreenStyle = WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX;

// Changes the whole display to the test's size at 32 bits per pixel; true only when Windows
// reports success.
bool switchToFullscreen()
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<DWORD>(g_app.width);
    mode.dmPelsHeight = static_cast<DWORD>(g_app.height);
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

// Only undoes a mode this program set, so calling it twice or without fullscreen does nothing.
void restoreDisplayMode()
{
    if (!g_app.display_mode_changed)
        return;
    ChangeDisplaySettingsA(nullptr, 0);
    g_app.display_mode_changed = false;
}

void registerTestWindowClass()
{
    WNDCLASSEXA window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = testWindowProc;
    window_class.hInstance = g_app.hinstance ? g_app.hinstance : GetModuleHandleA(nullptr);
    window_class.hIcon = LoadIconA(window_class.hInstance, MAKEINTRESOURCEA(IDI_PROGRAM));
    window_class.hIconSm = window_class.hIcon;
    // 32512 is the numeric resource ID of IDC_ARROW, passed through MAKEINTRESOURCEA.
    window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));   // IDC_ARROW
    window_class.lpszClassName = kTestWindowClass;
    // A class still registered from an earlier test is fine.
    RegisterClassExA(&window_class);
}

// With both dialog edges at screen_width, the dialog has width 0 and its centre is screen_width.
// placeTestWindow's test becomes outer_width < 0, which fails, so the window is centred.
void placeBesideMainDialog(HWND window, int outer_width, int outer_height)
{
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    RECT dialog = {};
    if (!g_app.main_dialog || !GetWindowRect(g_app.main_dialog, &dialog)) {
        // Without a dialog there is nothing to stand beside: centre it.
        dialog.left = screen_width;
        dialog.right = screen_width;
    }
    const TestWindowPlacement place =
        placeTestWindow(dialog, screen_width, screen_height, outer_width, outer_height, g_app.height);
    SetWindowPos(window, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void fillBlack(HWND window)
{
    HDC dc = GetDC(window);
    if (!dc)
        return;
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(window, dc);
}

} // namespace

// Controls the dialog lacks are skipped; count must not exceed the array's length.
void enableDialogControls(const int* controls, int count)
{
    if (!g_app.main_dialog)
        return;
    for (int i = 0; i < count; ++i) {
        HWND control = GetDlgItem(g_app.main_dialog, controls[i]);
        if (control)
            EnableWindow(control, TRUE);
    }
}

namespace {

void showExtraDelay()
{
    if (!g_app.main_dialog)
        return;
    char text[64];
    snprintf(text, sizeof(text), "Extra rendering delay: %dms", g_app.tone_down_delay_ms);
    SetDlgItemTextA(g_app.main_dialog, kExtraDelayControl, text);
}

// Escape, numpad plus and numpad minus go on to DefWindowProcA after acting. Any other key returns
// 1 without default handling.
LRESULT onKeyDown(HWND window, WPARAM key, LPARAM lparam)
{
    switch (key) {
    case VK_ESCAPE:
        g_actions.stop_test();
        return DefWindowProcA(window, WM_KEYDOWN, key, lparam);
    case VK_ADD:
        g_app.tone_down_delay_ms = delayRaisedByOne(g_app.tone_down_delay_ms);
        showExtraDelay();
        return DefWindowProcA(window, WM_KEYDOWN, key, lparam);
    case VK_SUBTRACT:
        g_app.tone_down_delay_ms = delayLoweredByOne(g_app.tone_down_delay_ms);
        showExtraDelay();
        return DefWindowProcA(window, WM_KEYDOWN, key, lparam);
    default:
        return 1;
    }
}

} // namespace

// Example: dialog left 100, right 500, so width 400, half 200 and centre 300, on a 1920 screen. It
// goes beside the dialog if outer_width < 1920 - 300 - 400 = 1220. Then x is 515, 15 past the
// dialog's right edge, or 480 when client_height is 256 or less. y lines up the two windows'
// vertical middles.
TestWindowPlacement placeTestWindow(const RECT& dialog, int screen_width, int screen_height, int outer_width,
                                    int outer_height, int client_height)
{
    const int width = dialog.right - dialog.left;
    const int half = width / 2;
    const int centre = dialog.left + half;
    if (outer_width < screen_width - centre - width) {
        const int x = client_height > 256 ? centre + half + 15 : centre + half - 20;
        const int y = dialog.top + (dialog.bottom - dialog.top) / 2 - outer_height / 2;
        return {x, y};
    }
    return {screen_width / 2 - outer_width / 2, screen_height / 2 - outer_height / 2};
}

bool createTestWindow(const TestWindowActions& actions)
{
    // Stored first, so messages sent during CreateWindowExA already reach these actions.
    g_actions = actions;
    if (g_app.fullscreen) {
        // On a failed switch the display mode is left as it was, and no window is made.
        if (!switchToFullscreen()) {
            g_app.display_mode_changed = false;
            showError("Switch to %dx%d fullscreen mode failed.", g_app.width, g_app.height);
            return false;
        }
        g_app.display_mode_changed = true;
    }
    registerTestWindowClass();

    const DWORD style = g_app.fullscreen ? kFullscreenStyle : kWindowedStyle;
    RECT outer = {0, 0, g_app.width, g_app.height};
    // Grows the rectangle by the frame and caption so the client area, not the outer window, is
    // width x height.
    AdjustWindowRect(&outer, style, FALSE);
    const int outer_width = outer.right - outer.left;
    const int outer_height = outer.bottom - outer.top;
    HWND window = CreateWindowExA(0, kTestWindowClass, kTestWindowTitle, style, 0, 0, outer_width, outer_height,
                                  nullptr, nullptr, g_app.hinstance ? g_app.hinstance : GetModuleHandleA(nullptr),
                                  nullptr);
    if (!window) {
        // Undoes a fullscreen switch made above, so a failed creation does not leave the display
        // changed.
        restoreDisplayMode();
        return false;
    }
    g_app.test_window = window;
    if (!g_app.fullscreen)
        placeBesideMainDialog(window, outer_width, outer_height);

    // Painted black before showing, since WM_ERASEBKGND never clears the background.
    fillBlack(window);
    UpdateWindow(window);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    BringWindowToTop(window);
    return true;
}

bool destroyTestWindow()
{
    // The render thread draws into the window, so it is stopped before the window is destroyed.
    requestRenderStop();
    waitForRenderThread(kStopPollMs);
    if (g_app.render_thread) {
        WaitForSingleObject(g_app.render_thread, kThreadExitWaitMs);
        CloseHandle(g_app.render_thread);
        g_app.render_thread = nullptr;
    }
    if (g_app.test_window) {
        restoreDisplayMode();
        HWND window = g_app.test_window;
        // g_app forgets the window before DestroyWindow runs.
        g_app.test_window = nullptr;
        DestroyWindow(window);
        // Unregistering lets the next createTestWindow register the class afresh.
        UnregisterClassA(kTestWindowClass, g_app.hinstance ? g_app.hinstance : GetModuleHandleA(nullptr));
    }
    if (g_app.main_dialog) {
        InvalidateRect(g_app.main_dialog, nullptr, TRUE);
        // Re-enables the start buttons and settings, then resets the progress bar to zero.
        const int controls[] = {IDC_SETTINGS, IDC_START_STRESS_TEST, IDC_START_BENCHMARK};
        enableDialogControls(controls, 3);
        SendDlgItemMessageA(g_app.main_dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);
    }
    return true;
}

LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_PAINT:
        // NOTE: the render thread draws the window, but the paint must still
        // be validated: an invalid window gets WM_PAINT again and again, and
        // the UI thread would spin on it beside the render thread.
        ValidateRect(window, nullptr);
        return 0;
    case WM_ERASEBKGND:
        // Returning 1 claims the background as erased, so Windows does not paint over the render
        // thread's frame.
        return 1;
    case WM_KEYDOWN:
        return onKeyDown(window, wparam, lparam);
    case WM_CHAR:
        if (wparam == VK_ESCAPE) {
            g_actions.stop_test();
            // stop_test runs once here, then DefWindowProcA's WM_CLOSE destroys the window without
            // passing through the WM_CLOSE case below.
            return DefWindowProcA(window, WM_CLOSE, 0, 0);
        }
        return 1;
    case WM_CLOSE:
        g_actions.stop_test();
        return DefWindowProcA(window, message, wparam, lparam);
    case WM_ENTERSIZEMOVE:
        // The scanner is off while the window is in the move or size loop, and back on when the
        // loop ends.
        g_actions.set_scanner_enabled(false);
        return 1;
    case WM_EXITSIZEMOVE:
        g_actions.set_scanner_enabled(true);
        return 1;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}
