// What the screenshot and the 3D score cost on the workshop's machine:
//   - a screenshot's copy and JPEG save, at three window sizes (the render
//     thread draws no frame meanwhile);
//   - one frame of the 3D score in a 420 x 90 control (the main dialog's UI
//     thread pays it every 20 ms while no test runs).
//
//   LP_NUM_THREADS=2 tools/winerun build/i686/bench/extras/extras_bench.exe [repeats]
//
// Medians of `repeats` runs (default 20); files go to the temporary folder
// and are removed.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_state.h"
#include "extras/jpeg_bitmap.h"
#include "extras/score3d.h"
#include "extras/score_texts.h"
#include "extras/screenshot_file.h"
#include "resources/main_dialog_ids.h"

namespace {

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A frame with some detail, so the encoder has work like a real picture.
std::vector<uint8_t> syntheticReadback(int width, int height)
{
    const size_t stride = readbackStride(width);
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[stride * y + x * 3];
            p[0] = static_cast<uint8_t>(x ^ y);
            p[1] = static_cast<uint8_t>((x * y) >> 4);
            p[2] = static_cast<uint8_t>(x + 2 * y);
        }
    return pixels;
}

void benchScreenshot(int width, int height, int repeats, const std::string& path)
{
    const std::vector<uint8_t> readback = syntheticReadback(width, height);
    std::vector<double> times;
    long long bytes = 0;
    for (int i = 0; i < repeats; ++i) {
        const double start = nowMs();
        JpegBitmap* bitmap = bitmapFromReadback(readback.data(), width, height);
        const bool saved = bitmap && JpegBitmap_Save(bitmap, path.c_str());
        JpegBitmap_Unload(bitmap);
        times.push_back(nowMs() - start);
        if (!saved) {
            printf("screenshot %dx%d: save failed\n", width, height);
            return;
        }
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        bytes = data.nFileSizeLow;
    DeleteFileA(path.c_str());
    printf("screenshot %4dx%-4d  copy+JPEG save  median %7.2f ms  (%lld bytes)\n", width, height, median(times),
           bytes);
}

void benchScore(int repeats)
{
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KOVA_Extras_Bench";
    RegisterClassA(&wc);
    HWND dialog = CreateWindowA(wc.lpszClassName, "extras bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 480, 160,
                                nullptr, nullptr, wc.hInstance, nullptr);
    CreateWindowA("Static", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 8, 8, 420, 90, dialog,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SCORE_3D)), wc.hInstance, nullptr);
    g_app.main_dialog = dialog;
    setScoreTexts(g_app, "123450", "(205 FPS)");
    if (!renderScore3D(0.02f)) {
        printf("3D score: set-up failed\n");
        return;
    }
    std::vector<double> times;
    for (int i = 0; i < repeats * 5; ++i) {
        const double start = nowMs();
        renderScore3D(0.02f);
        times.push_back(nowMs() - start);
    }
    printf("3D score 420x90        one frame       median %7.2f ms  (the timer allows 20 ms)\n", median(times));
    freeScore3D();
    DestroyWindow(dialog);
    g_app.main_dialog = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string path = std::string(temp) + "kova_extras_bench.jpg";
    const char* threads = getenv("LP_NUM_THREADS");
    printf("extras bench: %d repeats, LP_NUM_THREADS=%s\n", repeats, threads ? threads : "(unset)");
    benchScreenshot(640, 480, repeats, path);
    benchScreenshot(1365, 768, repeats, path);
    benchScreenshot(1920, 1080, repeats, path);
    benchScore(repeats);
    return 0;
}
