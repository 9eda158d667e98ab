// Start-up of the GPU-information library, phase by phase: the steps of
// Probix::startup run one at a time on a render window of their own, then
// whole start-up/shutdown cycles for the total.
//
//   tools/winerun build/i686/bench/gpuinfo_startup/gpuinfo_startup_bench.exe [cycles]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hardware_caps.h"
#include "probix.h"
#include "probix_state.h"
#include "render_window.h"

namespace {

// The counter frequency is queried once, by the static's initialiser on the first call; each call
// then converts the current counter reading into milliseconds.
double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Returns the elapsed time as well as printing it, so `phases` can add the steps up into its sum.
template <typename Step>
double timed(const char* phase, Step step) {
    const double start = nowMs();
    step();
    const double elapsed = nowMs() - start;
    std::printf("  %-44s %9.2f ms\n", phase, elapsed);
    return elapsed;
}

void phases() {
    std::printf("phases of one start-up:\n");
    double total = 0.0;
    Probixnm::RenderWindow* window = nullptr;
    // `window` is captured by reference so the lambda can set it; `getCaps` below needs the window
    // that this step creates.
    total += timed("render window and caps", [&] { window = new Probixnm::RenderWindow(); });
    HardwareCaps* caps = window->getCaps();
    total += timed("display adapters", [&] { caps->_queryDisplayAdapters(); });
    total += timed("processor, memory, operating system", [&] { caps->_queryCPUInfo(); });
    total += timed("NVIDIA back end", [&] { caps->NVAPI_Init(); });
    total += timed("AMD back end", [&] { caps->ATI_Init(); });
    total += timed("Intel and S3 adapters", [&] { caps->_addIntelS3GPUs(); });
    HWND hidden = nullptr;
    total += timed("hidden window", [&] {
        hidden = CreateWindowExA(0, "STATIC", "bench", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 0, 0, 32, 32, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    });
    // The hidden window goes into `caps` before the probe and context steps that follow it run.
    caps->window = hidden;
    total += timed("probe window (WGL entry points)", [&] { window->_probeMSAAFormats(); });
    total += timed("context: probe, format, create, GLEW, queries", [&] { window->_createGLContext(false); });
    // The sum covers only the timed steps, not the printing between them.
    std::printf("  %-44s %9.2f ms\n", "sum", total);
    std::printf("  (OpenGL %d.%d, %s, %d extensions)\n", caps->glMajor, caps->glMinor, caps->glRenderer,
                static_cast<int>(caps->extensionNames.getCount()));
    window->release();
    delete window;
    DestroyWindow(hidden);
}

// After sorting, the median is the element at index size / 2: index 2 of 5 runs, or for 4 runs
// index 2, the upper of the two middle values.
void cycles(int count) {
    std::vector<double> starts, stops;
    for (int k = 0; k < count; ++k) {
        // `getInstance` is called outside the timed start-up span.
        Probix::getInstance();
        double t = nowMs();
        Probix::startup(0, 0, 32, 32, 2, 1, 1);
        starts.push_back(nowMs() - t);
        t = nowMs();
        Probix::shutdown();
        stops.push_back(nowMs() - t);
    }
    std::sort(starts.begin(), starts.end());
    std::sort(stops.begin(), stops.end());
    std::printf("whole cycles (%d): startup median %.2f ms (min %.2f, max %.2f), shutdown median %.2f ms\n",
                count, starts[starts.size() / 2], starts.front(), starts.back(), stops[stops.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    // `max(1, ...)` turns a zero or non-numeric argument into one cycle, so the vectors in
    // `cycles` are never empty when indexed.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    phases();
    cycles(count);
    return 0;
}
