// The test window and the render thread under Wine, with a scene that draws
// nothing: starting, stopping mid-frame, runs that end by themselves, and
// the requests other threads leave for the scene.
#include "test_control.h"

#include "app_state.h"
#include "render_scene.h"
#include "test_support.h"
#include "test_fit.h"
#include "test_fit_platform.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <string>

namespace {

// Stub scenes created minus those destroyed. TearDown expects 0, so every run must end by
// destroying its scene.
std::atomic<int> g_scenes_alive{0};
// Tests subtract their own tick from this stamp to time how long a stop took to end the render
// thread's run. The difference is unsigned, which stays right across a tick wrap.
std::atomic<DWORD> g_scene_destroyed_at{0};   // tick count

// A scene that draws nothing; a frame runs `on_frame`, else sleeps 5 ms.
struct StubScene {
    // Set by initStub. The title-update test writes to it from the render thread.
    HWND window = nullptr;
    // Lets stubReduceLoad tell whether a request reached the scene while a frame was still
    // drawing.
    std::atomic<bool> in_frame{false};

    // The value initStub returns. When it is false, the render thread posts WM_CLOSE to the test
    // window and ends its run without drawing a frame.
    static bool init_result;
    static std::function<void(StubScene&)> on_frame;
    static std::atomic<int> frames;
    static std::atomic<int> load_reductions;
    static std::atomic<bool> reduced_during_frame;
    static std::atomic<DWORD> thread_of_reduction;
    // The last pointer given to setLive. endRun sets it back to null, and TearDown checks that.
    static std::atomic<void*> live;
    static std::atomic<float> scan_interval;
    // The thread that applied the last scan interval, compared against the thread that draws the
    // frames.
    static std::atomic<DWORD> thread_of_interval;
};

bool StubScene::init_result = true;
std::function<void(StubScene&)> StubScene::on_frame;
std::atomic<int> StubScene::frames{0};
std::atomic<int> StubScene::load_reductions{0};
std::atomic<bool> StubScene::reduced_during_frame{false};
std::atomic<DWORD> StubScene::thread_of_reduction{0};
std::atomic<void*> StubScene::live{nullptr};
std::atomic<float> StubScene::scan_interval{0.0f};
std::atomic<DWORD> StubScene::thread_of_interval{0};

StubScene& stub(void* scene)
{
    return *static_cast<StubScene*>(scene);
}

void* createStub(int)
{
    // Counted before allocation, and destroyStub undoes it. A scene the render thread fails to
    // destroy leaves the count above zero.
    ++g_scenes_alive;
    return new StubScene();
}
bool initStub(void* scene, HWND window, int, int)
{
    stub(scene).window = window;
    return StubScene::init_result;
}
void setStubLive(void* scene)
{
    StubScene::live = scene;
}
void stubInterval(void*, float interval_ms)
{
    StubScene::scan_interval = interval_ms;
    StubScene::thread_of_interval = GetCurrentThreadId();
}
// frames is counted before on_frame runs, so a hook sees its own frame's number. The title test's
// check for 3 relies on that.
void stubFrame(void* scene, double)
{
    StubScene& s = stub(scene);
    s.in_frame = true;
    ++StubScene::frames;
    if (StubScene::on_frame)
        StubScene::on_frame(s);
    else
        Sleep(5);
    s.in_frame = false;
}
void ignoreVSync(void*, bool) {}
ArtifactCounts noCounts(void*)
{
    return {0, 0, 0};
}
void stubReduceLoad(void* scene)
{
    // Records whether the reduction arrived while a frame was in progress, and on which thread, so
    // a test can prove requests wait for the gap between frames.
    if (stub(scene).in_frame)
        StubScene::reduced_during_frame = true;
    StubScene::thread_of_reduction = GetCurrentThreadId();
    ++StubScene::load_reductions;
}
void ignoreEnabled(void*, bool) {}
void ignore(void*) {}
void destroyStub(void* scene)
{
    delete static_cast<StubScene*>(scene);
    // The tick is stamped right after the delete, so the timing tests measure to the moment the
    // scene is gone.
    g_scene_destroyed_at = GetTickCount();
    --g_scenes_alive;
}

// Same field order as RenderSceneOps. Only create, init, setLive, setScanInterval, frame,
// reduceLoad and destroy do anything.
const RenderSceneOps kStubSceneOps = {createStub,    initStub,      setStubLive, stubInterval,
                                      stubFrame,     ignoreVSync,   noCounts,    stubReduceLoad,
                                      ignoreEnabled, ignore,        ignore,      destroyStub};

// Polls `condition` and dispatches this thread's messages between polls. That is what lets the
// test window handle a close posted by the render thread. Returns false once more than `limit_ms`
// has passed, checking after each pump and then sleeping 5 ms.
bool waitFor(const std::function<bool()>& condition, DWORD limit_ms)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        if (GetTickCount() - start > limit_ms)
            return false;
        Sleep(5);
    }
    return true;
}

class TestControl : public ::testing::Test {
protected:
    // Every test starts from the stub scene table, fresh stub statics and a 64x64 window with no
    // delay, no scan limit and no alarm. Message boxes go to fakeMessageBox and are recorded in
    // g_shown_boxes.
    void SetUp() override
    {
        g_app_platform.messageBox = fakeMessageBox;
        g_shown_boxes.clear();
        g_render_scene_ops = kStubSceneOps;
        StubScene::init_result = true;
        StubScene::on_frame = nullptr;
        StubScene::frames = 0;
        StubScene::load_reductions = 0;
        StubScene::reduced_during_frame = false;
        g_app.width = 64;
        g_app.height = 64;
        g_app.fullscreen = false;
        g_app.max_scan_time = 0;
        g_app.tone_down_delay_ms = 0;
        g_app.enable_alarm = false;
        g_app.microsecond_timer = false;
    }

    void TearDown() override
    {
        // Stops whatever test is still running, then puts back the program's scene table. The
        // checks catch a leaked scene or a live pointer left behind.
        stopStressTest();
        g_render_scene_ops = kProgramSceneOps;
        StubScene::on_frame = nullptr;
        EXPECT_EQ(0, g_scenes_alive.load());
        EXPECT_EQ(nullptr, StubScene::live.load());
    }

    // As the main dialog's start command does.
    bool start(bool benchmark = false)
    {
        // Sets the state the caller must set before a start, as the header of startStressTest
        // requires.
        g_app.test_running = true;
        g_app.restart_counters = true;
        g_app.benchmark_measuring = false;
        g_app.gpu_load_limiter_delay_us = 0;
        return benchmark ? startBenchmark() : startStressTest();
    }

    std::string lastDurationLine() const
    {
        std::string last;
        for (const std::string& message : m_log.lines()) {
            // rfind with position 0 only matches at the start, so this is a prefix test. The loop
            // keeps the last matching line.
            if (message.rfind("Stress test duration: ", 0) == 0)
                last = message;
        }
        return last;
    }

    LogCapture m_log;
    PlatformGuard m_platform;
};

TEST_F(TestControl, StopRequestedMidFrameEndsWithinTheFrameAndTwoHundredMilliseconds)
{
    // A stop issued 50 ms into a 300 ms frame must end the run within the rest of that frame plus
    // 200 ms. The frame loop only sees the request between frames.
    constexpr DWORD kFrameMs = 300;
    std::atomic<bool> in_slow_frame{false};
    StubScene::on_frame = [&](StubScene&) {
        in_slow_frame = true;
        Sleep(kFrameMs);
    };
    ASSERT_TRUE(start());
    // Three frames guarantee the loop is past its set-up, and in_slow_frame means a slow frame has
    // begun.
    ASSERT_TRUE(waitFor([&] { return StubScene::frames.load() >= 3 && in_slow_frame.load(); }, 5000));
    Sleep(50);   // well inside a frame

    const DWORD before = GetTickCount();
    EXPECT_TRUE(stopStressTest());
    // NOTE: measured to the end of the render thread's run: destroying the
    // window afterwards takes Wine two seconds on a display without a
    // window manager, which says nothing about the stop.
    EXPECT_LE(g_scene_destroyed_at - before, kFrameMs + 200);

    EXPECT_EQ(nullptr, g_app.test_window);
    EXPECT_EQ(nullptr, g_app.render_thread);
    EXPECT_TRUE(g_app.render_thread_done);
    EXPECT_FALSE(g_app.stop_requested);
    EXPECT_FALSE(g_app.test_running);
    EXPECT_EQ(0, g_scenes_alive.load());
    EXPECT_TRUE(m_log.contains("Stress test stopped."));
    EXPECT_TRUE(m_log.contains("Stress test duration: 00:00:0"));
}

// The render thread updates the test window's title synchronously just as
// the UI thread starts to wait for it: the wait must answer that update.
TEST_F(TestControl, StopDoesNotDeadlockWithATitleUpdateOfTheRenderThread)
{
    std::atomic<bool> title_set{false};
    std::atomic<bool> waiting_for_stop{false};
    // On frame 3 the render thread spins until the stop is requested, then sets the title. The
    // window belongs to the UI thread, so SetWindowTextA sends it a message while the UI thread
    // waits inside the stop. That wait must answer the message for this test to pass.
    StubScene::on_frame = [&](StubScene& scene) {
        if (StubScene::frames != 3)
            return;
        waiting_for_stop = true;
        const DWORD start = GetTickCount();
        while (!g_app.stop_requested && GetTickCount() - start < 5000)
            Sleep(1);
        SetWindowTextA(scene.window, "update during the stop");
        title_set = true;
    };
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitFor([&] { return waiting_for_stop.load(); }, 5000));
    const DWORD before = GetTickCount();
    stopStressTest();
    EXPECT_TRUE(title_set);
    // A loose bound: the frame ends as soon as stop_requested is seen and the title message is
    // answered.
    EXPECT_LE(g_scene_destroyed_at - before, 1000u);
    EXPECT_EQ(0, g_scenes_alive.load());
}

// The rendering delay is one wait; a stop ends it at once, however long it is.
TEST_F(TestControl, AStopEndsTheRenderingDelayAtOnce)
{
    StubScene::on_frame = [](StubScene&) {};
    // A delay of about 23 days after each frame. Only the stop event can end it within the test.
    g_app.tone_down_delay_ms = 2000000000;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(start());
        // frames is not reset between the two runs. Each run draws one frame and then sits in the
        // delay, so run r waits for r+1 frames.
        ASSERT_TRUE(waitFor([&] { return StubScene::frames.load() >= run + 1; }, 5000));
        Sleep(50);   // inside the delay
        const DWORD before = GetTickCount();
        stopStressTest();
        EXPECT_LE(g_scene_destroyed_at - before, 500u) << run;
        // Exactly one frame per run. If the first stop's event were still set, the second run's
        // delay would end at once and more frames would follow.
        EXPECT_EQ(StubScene::frames.load(), run + 1) << "the delay of the next run is not cut short";
    }
}

TEST_F(TestControl, StopRightAfterTheStartWaitsForTheThread)
{
    // Start and stop with no wait, five times. Each stop must still wait for a thread that may not
    // have begun, because startTest sets render_thread_done false before creating it.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(start());
        stopStressTest();
        EXPECT_EQ(0, g_scenes_alive.load()) << i;
        EXPECT_EQ(nullptr, StubScene::live.load());
    }
}

// A run that ends by itself leaves the close message behind; once the UI
// thread has handled it, the next test runs normally.
TEST_F(TestControl, RunEndedByScanTimeClosesItsWindowAndTheNextRunStarts)
{
    // A one-second scan limit ends the run by itself. Its box is recorded, and the close message
    // is handled by waitFor's pump.
    g_app.max_scan_time = 1;
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitFor([] { return g_app.test_window == nullptr; }, 10000));
    ASSERT_EQ(1u, g_shown_boxes.size());
    EXPECT_EQ("Artifacts scanning session over (duration: 1 sec).\n\r\n\rNo artifacts found.", g_shown_boxes[0].text);
    EXPECT_EQ("KOVA Torvane Information", g_shown_boxes[0].title);
    EXPECT_FALSE(g_app.test_running);
    EXPECT_TRUE(m_log.contains("Stress test duration: 00:00:01"));

    g_app.max_scan_time = 0;
    // The counter carries over from the first run, so progress is measured from here.
    const int frames_before = StubScene::frames;
    ASSERT_TRUE(start());
    EXPECT_TRUE(waitFor([&] { return StubScene::frames.load() > frames_before + 3; }, 5000));
    stopStressTest();
}

TEST_F(TestControl, FailedSceneStartClosesTheWindowAndEndsTheThread)
{
    // The scene's set-up fails, so the thread ends without drawing a frame.
    StubScene::init_result = false;
    ASSERT_TRUE(start());
    EXPECT_TRUE(waitFor([] { return g_app.test_window == nullptr; }, 5000));
    EXPECT_EQ(0, StubScene::frames.load());
    EXPECT_TRUE(g_app.render_thread_done);
    EXPECT_FALSE(g_app.test_running);
}

// A test refused in its set-up lasted no time: its stop lines must not
// repeat the duration of the test before it (one that ran past a second).
TEST_F(TestControl, ARefusedSetUpLogsNoTimeAfterALongerTest)
{
    const struct {
        const char* what;
        bool scene_refused, fullscreen_refused;
    } cases[] = {{"scene set-up refused", true, false}, {"fullscreen mode refused", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_app.max_scan_time = 1;
        ASSERT_TRUE(start());
        ASSERT_TRUE(waitFor([] { return g_app.test_window == nullptr; }, 10000));
        ASSERT_EQ(lastDurationLine(), "Stress test duration: 00:00:01");

        g_app.max_scan_time = 0;
        StubScene::init_result = !c.scene_refused;
        g_app.fullscreen = c.fullscreen_refused;
        // The window only closes when the start succeeded. A refused start gets the stop the main
        // dialog would issue.
        if (start())
            ASSERT_TRUE(waitFor([] { return g_app.test_window == nullptr; }, 5000));
        else
            stopStressTest();   // as the main dialog does when the start fails
        // startTest clears elapsed_time before anything can refuse the test, so the duration reads
        // zero rather than the previous test's 00:00:01.
        EXPECT_EQ(lastDurationLine(), "Stress test duration: 00:00:00");
        StubScene::init_result = true;
        g_app.fullscreen = false;
    }
}

TEST_F(TestControl, SecondStartWhileATestRunsFails)
{
    ASSERT_TRUE(start());
    HWND first = g_app.test_window;
    // The existing window blocks a second start, and the first one is left untouched.
    EXPECT_FALSE(start());
    EXPECT_EQ(first, g_app.test_window);
}

// Load reductions come from the monitoring thread; they reach the scene on
// its own thread, between frames, and are dropped once no scene is live.
TEST_F(TestControl, LoadReductionIsAppliedByTheRenderThreadBetweenFrames)
{
    std::atomic<DWORD> render_thread_id{0};
    StubScene::on_frame = [&](StubScene&) {
        render_thread_id = GetCurrentThreadId();
        Sleep(3);
    };
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitFor([] { return StubScene::frames.load() >= 2; }, 5000));
    // Requested from the test thread, standing in for the monitoring thread. Each of the three
    // must reach the scene.
    for (int i = 0; i < 3; ++i)
        requestLoadReduction();
    EXPECT_TRUE(waitFor([] { return StubScene::load_reductions.load() == 3; }, 5000));
    EXPECT_EQ(render_thread_id.load(), StubScene::thread_of_reduction.load());
    EXPECT_FALSE(StubScene::reduced_during_frame);
    stopStressTest();
    // With no live scene, all three requests are dropped, so the count stays at 3.
    requestLoadReduction();
    requestScannerReferenceReset();
    resetLiveSceneScannerCounters();
    EXPECT_EQ(3, StubScene::load_reductions.load());
}

// The settings dialog's scan period reaches a running scene on the render
// thread, which may delete the scene at any time.
TEST_F(TestControl, AScanPeriodReachesTheRunningSceneOnItsThread)
{
    std::atomic<DWORD> render_thread_id{0};
    StubScene::on_frame = [&](StubScene&) {
        render_thread_id = GetCurrentThreadId();
        Sleep(3);
    };
    // The render thread hands this value to the scene once, right after a successful init, before
    // the first frame.
    g_app.scanner_polling_interval = 1000.0f;
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitFor([] { return StubScene::frames.load() >= 2; }, 5000));
    EXPECT_EQ(1000.0f, StubScene::scan_interval.load());
    requestScanInterval(1500.0f);
    EXPECT_TRUE(waitFor([] { return StubScene::scan_interval.load() == 1500.0f; }, 5000));
    EXPECT_EQ(render_thread_id.load(), StubScene::thread_of_interval.load());
    stopStressTest();
    // Sent after the stop, so it is dropped and the last value stays 1500.
    requestScanInterval(500.0f);
    EXPECT_EQ(1500.0f, StubScene::scan_interval.load());
}

TEST_F(TestControl, EscapeInTheTestWindowStopsTheTest)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitFor([] { return StubScene::frames.load() >= 2; }, 5000));
    // SendMessageA runs the window procedure on this thread at once, so the stop has finished by
    // the next line.
    SendMessageA(g_app.test_window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(nullptr, g_app.test_window);
    EXPECT_FALSE(g_app.test_running);
    EXPECT_TRUE(m_log.contains("Stress test stopped."));
}

TEST_F(TestControl, KeypadPlusAndMinusChangeTheRenderingDelay)
{
    ASSERT_TRUE(start());
    // Each keypad plus adds 1 ms: 0, then 1, then 2. Three minuses stop at 0 rather than going
    // below, and a plus at INT_MAX stays there.
    SendMessageA(g_app.test_window, WM_KEYDOWN, VK_ADD, 0);
    SendMessageA(g_app.test_window, WM_KEYDOWN, VK_ADD, 0);
    EXPECT_EQ(2, g_app.tone_down_delay_ms);
    SendMessageA(g_app.test_window, WM_KEYDOWN, VK_SUBTRACT, 0);
    SendMessageA(g_app.test_window, WM_KEYDOWN, VK_SUBTRACT, 0);
    SendMessageA(g_app.test_window, WM_KEYDOWN, VK_SUBTRACT, 0);
    EXPECT_EQ(0, g_app.tone_down_delay_ms);
    g_app.tone_down_delay_ms = INT_MAX;
    SendMessageA(g_app.test_window, WM_KEYDOWN, VK_ADD, 0);
    EXPECT_EQ(INT_MAX, g_app.tone_down_delay_ms) << "no wrap round to a negative delay";
}

TEST_F(TestControl, RefusedFullscreenModeShowsTheErrorAndStartsNothing)
{
    // Fullscreen is requested at 333x211. The start must fail before any window, display mode
    // change or scene exists.
    g_app.fullscreen = true;
    g_app.width = 333;
    g_app.height = 211;
    EXPECT_FALSE(start());
    ASSERT_EQ(1u, g_shown_boxes.size());
    EXPECT_EQ("Switch to 333x211 fullscreen mode failed.", g_shown_boxes[0].text);
    EXPECT_EQ(nullptr, g_app.test_window);
    EXPECT_FALSE(g_app.display_mode_changed);
    EXPECT_EQ(0, g_scenes_alive.load());
}

TEST(TestWindowPlacement, BesideTheDialogWhenItFitsElseCentred)
{
    struct Case {
        RECT dialog;
        int outer_width, outer_height, client_height;
        int x, y;
    };
    // In the y column, the dialog's vertical centre (250) less half the outer height gives 250 -
    // 280 = -30 and 250 - 150 = 100. The centred case is (1600 - 900) / 2 = 350 and (1200 - 560) /
    // 2 = 320.
    const Case cases[] = {
        // w = 400, c = 300: room is 1600 - 300 - 400 = 900.
        {{100, 100, 500, 400}, 530, 560, 512, 515, 250 - 280},
        {{100, 100, 500, 400}, 270, 300, 256, 480, 100},
        {{100, 100, 500, 400}, 900, 560, 512, 350, 320},   // does not fit: centred
    };
    for (const Case& c : cases) {
        const TestWindowPlacement place =
            placeTestWindow(c.dialog, 1600, 1200, c.outer_width, c.outer_height, c.client_height);
        EXPECT_EQ(c.x, place.x) << c.outer_width;
        EXPECT_EQ(c.y, place.y) << c.outer_width;
    }
}

} // namespace

namespace {

// Values the fake test-fit platform returns. Each case sets them before its start.
int g_fake_max_viewport = 0;
uint64_t g_fake_address_space = 0;
int fakeMaxViewport()
{
    return g_fake_max_viewport;
}
// Always reports success, so the given size is the address space left.
bool fakeAddressSpace(uint64_t* bytes)
{
    *bytes = g_fake_address_space;
    return true;
}

// A size the GL cannot draw, or buffers the address space left cannot hold,
// fail the start with the frame buffers' box before any window or thread is
// made; the caller's stop then brings the controls back.
TEST_F(TestControl, ASizeTheMachineCannotServeFailsTheStartBeforeTheWindowIsMade)
{
    struct Case {
        const char* what;
        int width, height, test_kind;
        bool benchmark;
        uint64_t address_space;
        const char* box;   // null: the test starts
    };
    // Unlimited address space, so only the viewport can refuse the first two cases.
    const uint64_t plenty = UINT64_MAX;
    // The last two cases straddle the limit. One byte below the need is refused, and exactly the
    // need fits, so the need itself counts as enough.
    const Case cases[] = {
        {"taller than the viewport", 1, 99999999, 1, false, plenty,
         "(KOVA_GPU_Furry_Test) Unable to allocate the frame buffers for 1x99999999. Test startup failed."},
        {"wider than the viewport", 99999999, 1, 2, true, plenty,
         "(KOVA_Tess_Test) Unable to allocate the frame buffers for 99999999x1. Test startup failed."},
        {"address space of a 32-bit process", 16384, 16384, 1, true, 1900ull << 20,
         "(KOVA_GPU_Furry_Test) Unable to allocate the frame buffers for 16384x16384. Test startup failed."},
        {"address space a burner left", 512, 512, 3, false, testAddressSpaceNeed(512, 512) - 1,
         "(KOVA_TessyFur_Test) Unable to allocate the frame buffers for 512x512. Test startup failed."},
        {"fits", 64, 64, 1, false, testAddressSpaceNeed(64, 64), nullptr},
    };
    struct PlatformRestore {
        ~PlatformRestore() { g_test_fit_platform = kWin32TestFitPlatform; }
    } restore;
    g_test_fit_platform = {fakeMaxViewport, fakeAddressSpace};
    g_fake_max_viewport = 16384;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_shown_boxes.clear();
        g_app.width = c.width;
        g_app.height = c.height;
        g_app.test_kind = c.test_kind;
        g_fake_address_space = c.address_space;
        // The counter persists across cases, so the fitting case waits for a frame beyond this
        // value.
        const int frames_before = StubScene::frames;
        const bool started = start(c.benchmark);
        if (!c.box) {
            EXPECT_TRUE(started);
            EXPECT_TRUE(waitFor([&] { return StubScene::frames.load() > frames_before; }, 5000));
            EXPECT_TRUE(g_shown_boxes.empty());
            stopStressTest();
            continue;
        }
        EXPECT_FALSE(started);
        // A window once made stays in test_window until a stop destroys it.
        EXPECT_EQ(nullptr, g_app.test_window);
        // No window and no thread: the size is judged before either is made.
        EXPECT_EQ(nullptr, g_app.render_thread);
        EXPECT_EQ(0, g_scenes_alive.load());
        ASSERT_EQ(1u, g_shown_boxes.size());
        EXPECT_EQ(c.box, g_shown_boxes[0].text);
        EXPECT_EQ("KOVA Torvane ERROR", g_shown_boxes[0].title);
        // The stop that follows a failed start brings the controls back and logs the stop.
        stopStressTest();   // as the main dialog does after a failed start
        EXPECT_FALSE(g_app.test_running);
        EXPECT_TRUE(m_log.contains("Stress test stopped."));
    }
}

} // namespace
