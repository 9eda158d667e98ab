#include "extras_test_support.h"

#include "test_support.h"

#include <stb/stb_image.h>

namespace {

const char kTestWindowClass[] = "KOVA_Extras_Test_Window";

void registerClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kTestWindowClass;
    RegisterClassA(&wc);
    registered = true;
}

} // namespace

TestTopWindow::TestTopWindow(int client_width, int client_height)
{
    registerClass();
    RECT rect = {0, 0, client_width, client_height};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    AdjustWindowRect(&rect, style, FALSE);
    m_window = CreateWindowA(kTestWindowClass, "extras test", style, 0, 0, rect.right - rect.left,
                             rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (m_window) {
        ShowWindow(m_window, SW_SHOWNOACTIVATE);
        UpdateWindow(m_window);
    }
}

TestTopWindow::~TestTopWindow()
{
    if (m_window)
        DestroyWindow(m_window);
}

HWND TestTopWindow::addControl(int id, int width, int height)
{
    return CreateWindowA("Static", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 8, 8, width, height, m_window,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

DecodedImage decodeJpegFile(const std::string& path)
{
    DecodedImage image;
    const std::string bytes = readFileBytes(path);
    int channels = 0;
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                  static_cast<int>(bytes.size()), &image.width, &image.height,
                                                  &channels, 3);
    if (pixels) {
        image.rgb.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 3);
        stbi_image_free(pixels);
    } else {
        image.width = image.height = 0;
    }
    return image;
}
