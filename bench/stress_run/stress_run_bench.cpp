// Frame rate of the fur stress test at 512 x 512 over a fixed number of
// frames, with the artifact scanner off and then on (one scan a second), and
// the share of all CPU cores that was busy meanwhile. On llvmpipe the CPU
// draws the frames, so that share is the GPU's load.
//
// The scene runs as in a stress test with the scanner switched on and the
// program's default settings: the fixed pose the scanner asks for, drawn
// through the render target. "Off" then only disables the scanner, so both
// runs draw the same frames and differ in the scans alone (with the scanner
// switched off the fur moves, and that costs far more than any scan).
//
//   stress_run_bench.exe [frames]      (default 5)
#include "app_state.h"
#include "glframework/trelm_timer.h"
#include "render_scene.h"
#include "test_control.h"
#include "test_window.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDefaultFrames = 5;
constexpr int kWarmupFrames = 1;

uint64_t fileTimeUnits(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

struct CpuSample {
    uint64_t idle, total;   // 100 ns units summed over all cores
};

CpuSample sampleCpu()
{
    FILETIME idle, kernel, user;
    GetSystemTimes(&idle, &kernel, &user);
    // Kernel time includes idle time.
    return {fileTimeUnits(idle), fileTimeUnits(kernel) + fileTimeUnits(user)};
}

struct RunFigures {
    double fps;
    double busy_share;   // 0..1 of all cores
    bool ok;
};

void pumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

RunFigures runFrames(bool scanner, int frames)
{
    g_app.scanner_enabled = true;
    g_app.scanner_polling_interval = 1000.0f;
    RunFigures figures = {0.0, 0.0, false};
    if (!createTestWindow(TestWindowActions{stopStressTest, requestScannerEnabled}))
        return figures;
    const RenderSceneOps& ops = g_render_scene_ops;
    void* scene = ops.create(1);
    ops.setLive(scene);
    if (scene && ops.init(scene, g_app.test_window, g_app.width, g_app.height)) {
        ops.setScanInterval(scene, g_app.scanner_polling_interval);
        ops.setScannerEnabled(scene, scanner);
        ops.setVSync(scene, false);
        cTimer timer;
        timer.start();
        for (int i = 0; i < kWarmupFrames; ++i) {
            g_app.elapsed_time = static_cast<uint64_t>(timer.getElapsedTimeMs64());
            ops.frame(scene, 0.016);
            glFinish();
            pumpMessages();
        }
        const CpuSample before = sampleCpu();
        const int64_t start_ms = timer.getElapsedTimeMs64();
        for (int i = 0; i < frames; ++i) {
            g_app.elapsed_time = static_cast<uint64_t>(timer.getElapsedTimeMs64());
            ops.frame(scene, 0.016);
            glFinish();
            pumpMessages();
        }
        const int64_t wall_ms = timer.getElapsedTimeMs64() - start_ms;
        const CpuSample after = sampleCpu();
        const uint64_t total = after.total - before.total;
        const uint64_t idle = after.idle - before.idle;
        figures.fps = wall_ms > 0 ? frames * 1000.0 / static_cast<double>(wall_ms) : 0.0;
        figures.busy_share = total > 0 ? static_cast<double>(total - idle) / static_cast<double>(total) : 0.0;
        figures.ok = true;
    }
    ops.setLive(nullptr);
    if (scene)
        ops.destroy(scene);
    g_app.render_thread_done = true;
    destroyTestWindow();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? atoi(argv[1]) : kDefaultFrames;
    if (frames <= 0) {
        fprintf(stderr, "usage: stress_run_bench.exe [frames]\n");
        return 2;
    }
    g_app.width = 512;
    g_app.height = 512;
    g_app.test_kind = 1;
    g_app.test_running = true;
    g_app.benchmark_mode = false;
    g_app.enable_osi = false;
    // As the render thread's preparation sets them for a stress test.
    g_app.post_processing = g_app.fxaa;
    g_app.vsync_disabled = true;
    g_app.seconds_per_tick = 0.001;

    const RunFigures off = runFrames(false, frames);
    const RunFigures on = runFrames(true, frames);
    if (!off.ok || !on.ok) {
        fprintf(stderr, "stress_run_bench: the fur scene could not be started\n");
        return 1;
    }
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    printf("fur stress test, 512x512, %d frames, %lu CPU cores\n", frames, system.dwNumberOfProcessors);
    printf("scanner off: %8.2f FPS, CPU cores busy %5.1f %%\n", off.fps, off.busy_share * 100.0);
    printf("scanner on : %8.2f FPS, CPU cores busy %5.1f %% (one scan every 1000 ms)\n", on.fps,
           on.busy_share * 100.0);
    printf("scanner on / off: %.1f %% (goal: at least 95 %%)\n", off.fps > 0.0 ? on.fps / off.fps * 100.0 : 0.0);
    return 0;
}
