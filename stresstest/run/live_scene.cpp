// The live scene as the render thread's frame loop and the other threads
// reach it: the loop's host and the requests other threads leave for the
// scene.
#include "live_scene.h"

#include "app_log.h"
#include "app_state.h"
#include "glframework/trelm_timer.h"
#include "message_boxes.h"
#include "render_scene.h"
#include "render_stop.h"
#include "resources/resource.h"
#include "extras/alarm.h"
#include "extras/score3d.h"
#include "extras/score_texts.h"
#include "extras/screenshot.h"
#include "test_control.h"

#include <commctrl.h>

#include <atomic>
#include <memory>

namespace {

// Requests other threads leave for the live scene; the render thread
// applies them between frames. Each counts how often it was asked.
struct SceneRequests {
    // Each counter sums the requests made since the last drain. Load reductions are applied once
    // per request; the two resets run once however often they were asked for.
    std::atomic<int> load_reductions{0};
    std::atomic<int> reference_resets{0};
    std::atomic<int> counter_resets{0};
    // Only the last value written before a drain counts.
    std::atomic<int> scanner_enabled{-1};   // -1: no change, else 0 or 1
    std::atomic<float> scan_interval_ms{-1.0f};   // below 0: no change
};
// Shared by all threads. The render thread drains it with exchange, so a request that arrives
// during a drain stays pending for the next one.
SceneRequests g_scene_requests;
// True while a scene is live; requests made without one are dropped.
std::atomic<bool> g_scene_live{false};

// Drains the pending requests into the scene through g_render_scene_ops in a fixed order: load
// reductions, scanner on/off, counter reset, reference reset, then scan interval. Each field is
// swapped back to its "no change" value in one atomic step, so a request posted while this runs is
// left for the next call rather than lost. For example, three requestLoadReduction calls since the
// last frame give three reduceLoad calls.
void applySceneRequests(void* scene)
{
    const RenderSceneOps& ops = g_render_scene_ops;
    for (int n = g_scene_requests.load_reductions.exchange(0); n > 0; --n)
        ops.reduceLoad(scene);
    const int enabled = g_scene_requests.scanner_enabled.exchange(-1);
    if (enabled >= 0)
        ops.setScannerEnabled(scene, enabled != 0);
    if (g_scene_requests.counter_resets.exchange(0) > 0)
        ops.resetScannerCounters(scene);
    if (g_scene_requests.reference_resets.exchange(0) > 0)
        ops.resetScannerReference(scene);
    const float interval_ms = g_scene_requests.scan_interval_ms.exchange(-1.0f);
    if (interval_ms >= 0.0f)
        ops.setScanInterval(scene, interval_ms);
}

// Both helpers do nothing while g_app.main_dialog is null.
void setDialogText(int control, const char* text)
{
    if (g_app.main_dialog)
        SetDlgItemTextA(g_app.main_dialog, control, text);
}

void setActivityBar(int position)
{
    if (g_app.main_dialog)
        SendDlgItemMessageA(g_app.main_dialog, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// The frame loop's outside world: the live scene, the thread's own timer,
// the main dialog and the test window.
class cLiveSceneHost : public cRenderLoopHost {
public:
    // The host only passes the scene pointer on to g_render_scene_ops; it never frees it.
    explicit cLiveSceneHost(void* scene) : m_scene(scene) {}

    // Starts the thread's timer and seeds the shared g_app.last_time with the first reading.
    void startClock()
    {
        m_timer.start();
        g_app.last_time = readClock();
    }

    // Unlike startClock, this leaves g_app.last_time alone, and the reading taken here is thrown
    // away.
    void restartClock() override
    {
        m_timer.start();
        readClock();
    }
    uint64_t readClock() override
    {
        // The unit follows g_app.microsecond_timer: microseconds when it is set, milliseconds
        // otherwise.
        const int64_t reading = g_app.microsecond_timer ? m_timer.getElapsedTimeUs() : m_timer.getElapsedTimeMs64();
        // Zero and negative readings come back as 0, so the unsigned result never wraps; -5 gives
        // 0.
        return reading > 0 ? static_cast<uint64_t>(reading) : 0;
    }
    void setVSync(bool on) override { g_render_scene_ops.setVSync(m_scene, on); }
    // The :: prefix picks the file-scope function rather than this override; the same holds for
    // the calls below.
    void applySceneRequests() override { ::applySceneRequests(m_scene); }
    void frame(double dt) override { g_render_scene_ops.frame(m_scene, dt); }
    ArtifactCounts artifactCounts() override { return g_render_scene_ops.artifactCounts(m_scene); }
    void takeScreenshot() override { ::takeScreenshot(); }
    void setDialogText(int control, const char* text) override { ::setDialogText(control, text); }
    void setActivityBar(int position) override { ::setActivityBar(position); }
    void stepActivityBar() override
    {
        if (g_app.main_dialog)
            SendDlgItemMessageA(g_app.main_dialog, IDC_PROGRESS, PBM_STEPIT, 0, 0);
    }
    void setWindowTitle(const char* text) override
    {
        if (g_app.test_window)
            SetWindowTextA(g_app.test_window, text);
    }
    // PostMessageA only queues the close for the test window's thread and returns without waiting
    // for it.
    void postClose() override { PostMessageA(g_app.test_window, WM_CLOSE, 0, 0); }
    void log(const char* text) override { writeLog("%s", text); }
    void showInformation(const char* text) override { ::showInformation("%s", text); }
    void playAlarm() override { ::playAlarm(); }
    void stopAlarm() override { stopAlarmSound(); }
    bool scoreShownIn3D() override { return g_score3d_available; }
    void waitRenderingDelay(int ms) override { waitUnlessRenderStop(ms); }

private:
    void* m_scene;
    cTimer m_timer;   // the thread's own, not the framework's global timer
};

} // namespace

// Every request function below checks this flag and records nothing while it is false.
void setSceneLive(bool live)
{
    g_scene_live = live;
}

// Puts every field back to its "no change" value with plain atomic stores.
void clearSceneRequests()
{
    g_scene_requests.load_reductions = 0;
    g_scene_requests.reference_resets = 0;
    g_scene_requests.counter_resets = 0;
    g_scene_requests.scanner_enabled = -1;
    g_scene_requests.scan_interval_ms = -1.0f;
}

// The clock starts before the host is handed out as a cRenderLoopHost, so its readings are already
// relative to this call.
std::unique_ptr<cRenderLoopHost> startLiveSceneHost(void* scene)
{
    std::unique_ptr<cLiveSceneHost> host(new cLiveSceneHost(scene));
    host->startClock();
    return host;
}

// Writes to the dialog directly. The score texts are touched only in benchmark mode.
void showStartTexts()
{
    setDialogText(IDC_TEST_TIME, "00:00:00");
    setActivityBar(0);
    if (g_app.benchmark_mode) {
        setScoreTexts(g_app, "0", "(0 FPS)");
    }
}

// Each call adds one reduction, and every one gets its own reduceLoad at the next drain.
void requestLoadReduction()
{
    if (g_scene_live)
        ++g_scene_requests.load_reductions;
}

// Several resets made before a drain still give a single reset.
void requestScannerReferenceReset()
{
    if (g_scene_live)
        ++g_scene_requests.reference_resets;
}

void resetLiveSceneScannerCounters()
{
    if (g_scene_live)
        ++g_scene_requests.counter_resets;
}

// Only the last on/off setting made before the next drain takes effect.
void requestScannerEnabled(bool enabled)
{
    if (g_scene_live)
        g_scene_requests.scanner_enabled = enabled ? 1 : 0;
}

void requestScanInterval(float interval_ms)
{
    // A negative interval is dropped here, because below zero is the "no change" marker.
    if (g_scene_live && interval_ms >= 0.0f)
        g_scene_requests.scan_interval_ms = interval_ms;
}

void requestScreenshot()
{
    // Unlike the others, this sets a flag on g_app rather than in g_scene_requests, and
    // clearSceneRequests does not reset it.
    if (g_scene_live)
        g_app.screenshot_requested = true;
}
