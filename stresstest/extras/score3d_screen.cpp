#include "extras/score3d_screen.h"

#include <GL/gl.h>
#include <GL/glext.h>

BITMAPINFO bottomUpRgb32Info(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

namespace {

constexpr const char* kDrawingWindowClass = "KOVA_Torvane_Score3D";

HWND g_control = nullptr;
HWND g_drawing_window = nullptr;
WNDPROC g_control_proc = nullptr;
HDC g_frame_dc = nullptr;
HBITMAP g_frame_bitmap = nullptr;
HGDIOBJ g_previous_bitmap = nullptr;
void* g_frame_bits = nullptr;
int g_width = 0;
int g_height = 0;

void paintFrame(HDC dc)
{
    BitBlt(dc, 0, 0, g_width, g_height, g_frame_dc, 0, 0, SRCCOPY);
}

LRESULT CALLBACK scoreControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        paintFrame(dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:
        // NOTE: a print of the dialog (PrintWindow) asks each control for
        // its picture: the static control would give its own colour.
        paintFrame(reinterpret_cast<HDC>(wparam));
        return 0;
    case WM_ENABLE:
    case WM_SYSCOLORCHANGE: {
        // NOTE: the static control fills itself in its own colour at once
        // on these, outside any paint message; the kept frame goes back
        // over it, as nothing else repaints the control while the display
        // rests.
        const LRESULT result = CallWindowProcA(g_control_proc, window, message, wparam, lparam);
        showScoreFrame();
        return result;
    }
    default:
        return CallWindowProcA(g_control_proc, window, message, wparam, lparam);
    }
}

bool createFrameBitmap(int width, int height)
{
    BITMAPINFO info = bottomUpRgb32Info(width, height);
    g_frame_dc = CreateCompatibleDC(nullptr);
    g_frame_bitmap = CreateDIBSection(g_frame_dc, &info, DIB_RGB_COLORS, &g_frame_bits, nullptr, 0);
    if (!g_frame_dc || !g_frame_bitmap || !g_frame_bits)
        return false;
    g_previous_bitmap = SelectObject(g_frame_dc, g_frame_bitmap);
    return true;
}

// A window of its own class (one device context for the window's life, as
// an OpenGL context wants), never shown.
HWND createDrawingWindow(HWND owner, int width, int height)
{
    WNDCLASSA window_class = {};
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = kDrawingWindowClass;
    RegisterClassA(&window_class);   // fails harmlessly when already registered
    return CreateWindowExA(WS_EX_TOOLWINDOW, kDrawingWindowClass, "", WS_POPUP, 0, 0, width, height, owner,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

} // namespace

bool createScoreScreen(HWND control, int width, int height)
{
    freeScoreScreen();
    if (!control || width <= 0 || height <= 0 || !createFrameBitmap(width, height)) {
        freeScoreScreen();
        return false;
    }
    g_width = width;
    g_height = height;
    g_drawing_window = createDrawingWindow(GetParent(control), width, height);
    if (!g_drawing_window) {
        freeScoreScreen();
        return false;
    }
    g_control = control;
    g_control_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(scoreControlProc)));
    return g_control_proc != nullptr;
}

HWND scoreDrawingWindow()
{
    return g_drawing_window;
}

bool scoreControlAlive()
{
    return g_control && IsWindow(g_control);
}

void takeScoreFrame()
{
    if (!g_frame_bits)
        return;
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, g_width, g_height, GL_BGRA, GL_UNSIGNED_BYTE, g_frame_bits);
    GdiFlush();
}

void showScoreFrame()
{
    if (!scoreControlAlive())
        return;
    HDC dc = GetDC(g_control);
    if (!dc)
        return;
    paintFrame(dc);
    ReleaseDC(g_control, dc);
}

void freeScoreScreen()
{
    if (g_control && g_control_proc && IsWindow(g_control) &&
        GetWindowLongPtrA(g_control, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(scoreControlProc))
        SetWindowLongPtrA(g_control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_control_proc));
    g_control = nullptr;
    g_control_proc = nullptr;
    if (g_drawing_window && IsWindow(g_drawing_window))
        DestroyWindow(g_drawing_window);
    g_drawing_window = nullptr;
    if (g_frame_dc && g_previous_bitmap)
        SelectObject(g_frame_dc, g_previous_bitmap);
    if (g_frame_bitmap)
        DeleteObject(g_frame_bitmap);
    if (g_frame_dc)
        DeleteDC(g_frame_dc);
    g_frame_dc = nullptr;
    g_frame_bitmap = nullptr;
    g_previous_bitmap = nullptr;
    g_frame_bits = nullptr;
    g_width = g_height = 0;
}
