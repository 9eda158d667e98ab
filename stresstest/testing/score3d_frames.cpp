#include "score3d_frames.h"

#include "extras/score3d_screen.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

std::vector<unsigned char> drawnScoreFrame(int width, int height)
{
    std::vector<unsigned char> bgra(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    return bgra;
}

namespace {

// The pixels `fill` leaves in a bitmap of width x height.
std::vector<unsigned char> frameFilledBy(int width, int height, HWND control,
                                         void (*fill)(HDC memory, HWND control, int width, int height))
{
    BITMAPINFO info = bottomUpRgb32Info(width, height);
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    fill(memory, control, width, height);
    GdiFlush();
    const unsigned char* bgra = static_cast<const unsigned char*>(bits);
    std::vector<unsigned char> frame(bgra, bgra + static_cast<size_t>(width) * height * 4);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return frame;
}

} // namespace

std::vector<unsigned char> shownControlFrame(HWND control, int width, int height)
{
    return frameFilledBy(width, height, control, [](HDC memory, HWND window, int w, int h) {
        HDC dc = GetDC(window);
        BitBlt(memory, 0, 0, w, h, dc, 0, 0, SRCCOPY);
        ReleaseDC(window, dc);
    });
}

std::vector<unsigned char> printedControlFrame(HWND control, int width, int height)
{
    return frameFilledBy(width, height, control, [](HDC memory, HWND window, int, int) {
        SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    });
}

bool sameColour(const unsigned char* a, const unsigned char* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

int scoreTextPixels(const std::vector<unsigned char>& bgra)
{
    const unsigned char grey[3] = {51, 51, 51};
    int count = 0;
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
        const bool near_grey = std::abs(bgra[i] - grey[0]) <= 2 && std::abs(bgra[i + 1] - grey[1]) <= 2 &&
                               std::abs(bgra[i + 2] - grey[2]) <= 2;
        count += near_grey ? 0 : 1;
    }
    return count;
}

int firstDifferentRow(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width,
                      int height)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 4;
            if (!sameColour(&a[at], &b[at]))
                return y;
        }
    }
    return -1;
}

namespace {

BOOL WINAPI refuseFontOutlines(HDC, DWORD, DWORD, DWORD, FLOAT, FLOAT, int, LPGLYPHMETRICSFLOAT)
{
    return FALSE;
}

} // namespace

ScoreFontRefused::ScoreFontRefused() : m_saved(g_trelm_wgl)
{
    g_trelm_wgl.useFontOutlinesW = refuseFontOutlines;
}

ScoreFontRefused::~ScoreFontRefused()
{
    g_trelm_wgl = m_saved;
}
