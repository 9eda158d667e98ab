#include "render_loop.h"

#include "resources/resource.h"

#include "app_state.h"
#include "gpu_sensor_records.h"
#include "readings_shown_whole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Records what the loop asks of the outside world; the clock follows a
// script indexed by the readings taken since the last restart.
class RecordingHost : public cRenderLoopHost {
public:
    explicit RecordingHost(cAppState& app) : m_app(app) {}

    // Reading n (1 for the first after a restart) in timer units.
    std::function<uint64_t(uint64_t n)> clock = [](uint64_t n) { return n * 10; };
    // Called once per frame with the frame's number, before it is counted.
    std::function<void(int frame)> on_frame;
    // The waits of the rendering delay, and what they took after each frame
    // on a Windows clock: a wait lasts the whole timer ticks (15.625 ms)
    // that reach its length, and one begun after a stop request none.
    std::vector<int> waits;
    std::map<int, double> waited_ms_after_frame;
    ArtifactCounts counts = {0, 0, 0};
    bool score_in_3d = false;

    int restarts = 0;
    int frames = 0;
    int frames_since_restart = 0;
    std::vector<double> dts;
    std::vector<std::string> titles;
    std::vector<std::string> logs;
    std::vector<std::string> boxes;
    std::map<int, std::string> dialog_texts;
    std::vector<bool> vsync;
    int closes = 0;
    int alarms = 0;
    int alarm_stops = 0;
    int screenshots = 0;
    int activity_steps = 0;
    int request_applications = 0;

    void restartClock() override
    {
        ++restarts;
        m_readings = 0;
        frames_since_restart = 0;
    }
    uint64_t readClock() override { return clock(++m_readings); }
    void setVSync(bool on) override { vsync.push_back(on); }
    void applySceneRequests() override { ++request_applications; }
    void frame(double dt) override
    {
        dts.push_back(dt);
        ++frames;
        ++frames_since_restart;
        if (on_frame)
            on_frame(frames);
    }
    ArtifactCounts artifactCounts() override { return counts; }
    void takeScreenshot() override { ++screenshots; }
    void setDialogText(int control, const char* text) override { dialog_texts[control] = text; }
    void setActivityBar(int) override {}
    void stepActivityBar() override { ++activity_steps; }
    void setWindowTitle(const char* text) override { titles.push_back(text); }
    void postClose() override { ++closes; }
    void log(const char* text) override { logs.push_back(text); }
    void showInformation(const char* text) override { boxes.push_back(text); }
    void playAlarm() override
    {
        ++alarms;
        m_app.alarm_playing = true;
    }
    void stopAlarm() override { ++alarm_stops; }
    bool scoreShownIn3D() override { return score_in_3d; }
    void waitRenderingDelay(int ms) override
    {
        constexpr double kTickMs = 15.625;
        waits.push_back(ms);
        if (!m_app.stop_requested)
            waited_ms_after_frame[frames] += std::ceil(ms / kTickMs) * kTickMs;
    }

    bool logged(const std::string& line) const
    {
        for (const std::string& entry : logs) {
            if (entry == line)
                return true;
        }
        return false;
    }

private:
    cAppState& m_app;
    uint64_t m_readings = 0;
};

// A run as the main dialog starts it, with the loop prepared.
struct TestRun {
    cAppState app;
    RecordingHost host{app};
    RenderLoopLocals locals = {};

    explicit TestRun(bool benchmark)
    {
        app.test_running = true;
        app.benchmark_mode = benchmark;
        app.restart_counters = true;
        app.benchmark_measuring = false;
        app.scanner_enabled = !benchmark;
        app.max_scan_time = 0;
        app.enable_alarm = false;
    }

    LoopEnd go()
    {
        prepareRenderLoop(app, locals, host);
        return runFrameLoop(app, locals, host);
    }

    void addGpus(std::initializer_list<std::pair<float, float>> temperature_and_load)
    {
        app.gpu_count = static_cast<unsigned int>(temperature_and_load.size());
        app.gpu_records = new GpuSensorRecord[app.gpu_count]();
        unsigned int i = 0;
        for (const auto& gpu : temperature_and_load) {
            app.gpu_records[i].gpu_temperature = gpu.first;
            app.gpu_records[i].gpu_load = gpu.second;
            ++i;
        }
    }
};

// The measuring phase of a 60 s benchmark draws 12345 frames: 345 frames in
// the first millisecond, then one every 5 ms, so that the phase ends at 60 s
// on the dot. The warm-up before it runs at 100 ms a frame.
uint64_t measuringClock(const cAppState& app, uint64_t n)
{
    if (!app.benchmark_measuring)
        return n * 100;
    return n <= 345 ? 0 : (n - 345) * 5;
}

TEST(RenderLoop, BenchmarkWarmsUpThenScoresTheMeasuredFrames)
{
    TestRun run(true);
    run.app.benchmark_duration_ms = 60000;
    run.host.clock = [&](uint64_t n) { return measuringClock(run.app, n); };

    EXPECT_EQ(LoopEnd_Score, run.go());

    // Warm-up lasts until more than 3 s have passed: 31 frames of 100 ms.
    EXPECT_EQ(31 + 12345, run.host.frames);
    EXPECT_EQ(12345, run.app.benchmark_frames);
    EXPECT_EQ("12340", run.app.score_text);
    EXPECT_EQ("(205 FPS)", run.app.score_fps_text);
    EXPECT_TRUE(run.host.logged(
        "Benchmark score: 12340 points, 205FPS (duration: 60000 ms, resolution: 512x512)"));
    ASSERT_EQ(1u, run.host.boxes.size());
    EXPECT_EQ("Benchmark score: 12340 points, 205FPS\r\n- Duration: 60000 ms\r\n- Resolution: 512x512",
              run.host.boxes[0]);
    EXPECT_EQ(2, run.host.restarts);   // the start, then the end of the warm-up
    EXPECT_NE(run.host.titles.end(),
              std::find(run.host.titles.begin(), run.host.titles.end(), "KOVA Torvane X - Benchmarking..."));
    EXPECT_EQ(1, run.host.closes);
    EXPECT_FALSE(run.app.test_running);
    EXPECT_FALSE(run.app.benchmark_mode);
    EXPECT_FALSE(run.app.stop_requested);
    EXPECT_EQ("01:00", std::string(run.app.elapsed_time_text).substr(3));
    EXPECT_EQ("200", run.host.dialog_texts[IDC_BENCHMARK_FPS]);   // the last second's frames
}

TEST(RenderLoop, ScoreBoxIsLeftToTheThreeDimensionalDisplayUnlessAskedFor)
{
    struct Case {
        bool score_in_3d;
        bool box_asked;
        size_t boxes;
    };
    const Case cases[] = {{true, false, 0}, {true, true, 1}, {false, false, 1}};
    for (const Case& c : cases) {
        TestRun run(true);
        run.app.benchmark_duration_ms = 2000;
        run.app.display_score_in_msgbox = c.box_asked;
        run.host.score_in_3d = c.score_in_3d;
        run.go();
        EXPECT_EQ(c.boxes, run.host.boxes.size()) << c.score_in_3d << c.box_asked;
    }
}

// The frame rate divides by the whole seconds of the set duration, and only
// above one: 10 ms frames give no frame rate for 1 s or 1.5 s (the 1.5 s run
// ends on the second where its whole seconds reach 2), and 100 FPS for 2 s
// and 2.5 s (whole seconds 2, though the 2.5 s run lasts 3 s).
TEST(RenderLoop, FrameRateDividesByTheWholeSecondsOfTheSetDuration)
{
    struct Case {
        int duration_ms;
        int frames;
        const char* score_fps;
        const char* log;
        const char* box;
    };
    const Case cases[] = {
        {1000, 100, "(0 FPS)", "Benchmark score: 100 points (duration: 1000 ms, resolution: 512x512)",
         "Benchmark score: 100 points\r\n- Duration: 1000 ms\r\n- Resolution: 512x512"},
        {1500, 200, "(0 FPS)", "Benchmark score: 200 points (duration: 1500 ms, resolution: 512x512)",
         "Benchmark score: 200 points\r\n- Duration: 1500 ms\r\n- Resolution: 512x512"},
        {2000, 200, "(100 FPS)", "Benchmark score: 200 points, 100FPS (duration: 2000 ms, resolution: 512x512)",
         "Benchmark score: 200 points, 100FPS\r\n- Duration: 2000 ms\r\n- Resolution: 512x512"},
        {2500, 300, "(150 FPS)", "Benchmark score: 300 points, 150FPS (duration: 2500 ms, resolution: 512x512)",
         "Benchmark score: 300 points, 150FPS\r\n- Duration: 2500 ms\r\n- Resolution: 512x512"},
    };
    for (const Case& c : cases) {
        TestRun run(true);
        run.app.benchmark_duration_ms = c.duration_ms;
        EXPECT_EQ(LoopEnd_Score, run.go());
        EXPECT_EQ(c.frames, run.app.benchmark_frames) << c.duration_ms;
        EXPECT_EQ(c.score_fps, run.app.score_fps_text) << c.duration_ms;
        EXPECT_TRUE(run.host.logged(c.log)) << c.duration_ms << ": " << run.host.logs.back();
        ASSERT_EQ(1u, run.host.boxes.size());
        EXPECT_EQ(c.box, run.host.boxes[0]);
    }
}

TEST(RenderLoop, FrameRateDividesByTheSetDurationWithTheMicrosecondTimer)
{
    TestRun run(true);
    run.app.microsecond_timer = true;
    run.app.benchmark_duration_ms = 3000;
    run.host.clock = [](uint64_t n) { return n * 10000; };   // 10 ms frames
    EXPECT_EQ(LoopEnd_Score, run.go());
    EXPECT_EQ(300, run.app.benchmark_frames);
    EXPECT_EQ("(100 FPS)", run.app.score_fps_text);
}

// The extra rendering delay is one wait per frame for the whole delay: on
// a clock that rounds each wait up to whole ticks, as Windows does, 100 ms
// take 7 ticks (109.4 ms), where 20 ms slices took 5 x 2 ticks (156 ms).
TEST(RenderLoop, TheRenderingDelayIsOneWaitOfTheWholeDelay)
{
    const struct {
        int delay_ms;
        double first_frame_ms;   // what the first frame's delay takes
    } cases[] = {
        {100, 109.375},
        {45, 46.875},
        {0, 0.0},    // no delay only yields
        {-5, 0.0},
    };
    for (const auto& c : cases) {
        TestRun run(false);
        run.app.tone_down_delay_ms = c.delay_ms;
        // The stop comes during the second frame.
        run.host.on_frame = [&](int frame) { run.app.stop_requested = frame == 2; };
        EXPECT_EQ(LoopEnd_StopRequested, run.go());
        const int wait = c.delay_ms > 0 ? c.delay_ms : 0;
        EXPECT_EQ(std::vector<int>(2, wait), run.host.waits) << c.delay_ms;
        EXPECT_EQ(c.first_frame_ms, run.host.waited_ms_after_frame[1]) << c.delay_ms;
        EXPECT_EQ(0.0, run.host.waited_ms_after_frame[2]) << c.delay_ms;
    }
}

TEST(RenderLoop, MaximumDurationEndsTheRunAfterTheLimitHasPassed)
{
    TestRun run(false);
    run.app.enable_stress_test_max_duration = true;
    run.app.stress_test_max_duration_value_sec = 5;
    run.host.clock = [](uint64_t n) { return n * 250; };

    EXPECT_EQ(LoopEnd_Limit, run.go());
    // 5.0 s is not past the limit; the next whole second is.
    EXPECT_EQ(6000u, run.app.elapsed_time);
    EXPECT_EQ(std::vector<std::string>{"Stress test stopped - Max duration reached: 5 sec."}, run.host.logs);
    EXPECT_EQ(1, run.host.closes);
    EXPECT_FALSE(run.app.test_running);
    EXPECT_TRUE(run.host.boxes.empty());
}

TEST(RenderLoop, MaximumArtifactsEndsTheRunWhenTheTotalPassesTheLimit)
{
    TestRun run(false);
    run.app.enable_stress_test_max_artifacts = true;
    run.app.stress_test_max_artifacts_value = 1;
    run.host.on_frame = [&](int frame) {
        if (frame == 150)
            run.host.counts = {2, 2, 2};
    };
    EXPECT_EQ(LoopEnd_Limit, run.go());
    EXPECT_EQ(2000u, run.app.elapsed_time);
    EXPECT_TRUE(run.host.logged("Stress test stopped - Max artifacts threshold reached: 2"));
    EXPECT_EQ(1, run.host.closes);
    EXPECT_FALSE(run.app.test_running);
}

TEST(RenderLoop, ArtifactCountsGoToTheDialogAndTheLogOnlyWhenTheLastScanFoundSome)
{
    TestRun run(false);
    run.app.enable_stress_test_max_duration = true;
    run.app.stress_test_max_duration_value_sec = 2;
    run.host.on_frame = [&](int frame) {
        if (frame == 50)
            run.host.counts = {4, 4, 4};
        if (frame == 150)
            run.host.counts = {0, 4, 4};
    };
    run.go();
    EXPECT_EQ("0", run.host.dialog_texts[IDC_ARTIFACTS_CURRENT]);
    EXPECT_EQ("4", run.host.dialog_texts[IDC_ARTIFACTS_MAX]);
    EXPECT_EQ("4", run.host.dialog_texts[IDC_ARTIFACTS_TOTAL]);
    const std::vector<std::string> expected = {"Artifacts: 4 - Max: 4 - Total: 4",
                                               "Stress test stopped - Max duration reached: 2 sec."};
    EXPECT_EQ(expected, run.host.logs);
}

TEST(RenderLoop, ScanTimeEndReportsWhatAnyScanFound)
{
    struct Case {
        ArtifactCounts at_end;
        const char* box;
    };
    const Case cases[] = {
        {{0, 0, 0}, "Artifacts scanning session over (duration: 5 sec).\n\r\n\rNo artifacts found."},
        // The last scan saw nothing, but an earlier one did.
        {{0, 2, 3}, "Artifacts scanning session over (duration: 5 sec).\n\r\n\rArtifacts: 0 - Max: 2 - Total: 3"},
        {{1, 2, 3}, "Artifacts scanning session over (duration: 5 sec).\n\r\n\rArtifacts: 1 - Max: 2 - Total: 3"},
    };
    for (const Case& c : cases) {
        TestRun run(false);
        run.app.max_scan_time = 5;
        run.host.counts = c.at_end;
        EXPECT_EQ(LoopEnd_ScanTime, run.go());
        EXPECT_EQ(5010u, run.app.elapsed_time);
        ASSERT_EQ(1u, run.host.boxes.size());
        EXPECT_EQ(c.box, run.host.boxes[0]);
        EXPECT_EQ(1, run.host.closes);
        EXPECT_FALSE(run.app.test_running);
    }
}

TEST(RenderLoop, NoScanTimeMeansNoTimeEnd)
{
    TestRun run(false);
    run.app.max_scan_time = 0;
    run.host.clock = [](uint64_t n) { return n * 1000000; };   // 1000 s a frame
    run.host.on_frame = [&](int frame) {
        if (frame == 30)
            run.app.stop_requested = true;
    };
    EXPECT_EQ(LoopEnd_StopRequested, run.go());
    EXPECT_EQ(30, run.host.frames);
    EXPECT_TRUE(run.host.boxes.empty());
}

// The microsecond timer reaches the default 7200 s scan time: its count
// passes 2^32 us (4,295 s) on the way.
TEST(RenderLoop, MicrosecondRunReachesTheDefaultScanTime)
{
    TestRun run(false);
    run.app.microsecond_timer = true;
    run.app.max_scan_time = 7200;
    run.host.clock = [](uint64_t n) { return n * 1000000; };   // one frame a second
    std::string text_at_4296;
    run.host.on_frame = [&](int frame) {
        if (frame == 4297)
            text_at_4296 = run.app.elapsed_time_text;
    };
    EXPECT_EQ(LoopEnd_ScanTime, run.go());
    EXPECT_EQ(UINT64_C(7201000000), run.app.elapsed_time);
    EXPECT_EQ("01:11:36", text_at_4296);
    EXPECT_STREQ("02:00:00", run.app.elapsed_time_text);
    ASSERT_EQ(1u, run.host.boxes.size());
    EXPECT_EQ("Artifacts scanning session over (duration: 7200 sec).\n\r\n\rNo artifacts found.",
              run.host.boxes[0]);
    EXPECT_DOUBLE_EQ(1.0, run.host.dts.back());
}

TEST(RenderLoop, TitleOfEachSecondNamesFrameRateHottestGpuAndTime)
{
    struct Case {
        bool benchmark;
        bool scanner;
        const char* title;
    };
    const Case cases[] = {
        {false, true, "KOVA Torvane X - 100FPS - GPU:75\xB0" "C,30% - 3 artifact(s) - 00:00:01"},
        {false, false, "KOVA Torvane X - 100FPS - GPU:75\xB0" "C,30% - 00:00:01"},
        {true, false, "KOVA Torvane X - Benchmark - Warming up..."},
    };
    for (const Case& c : cases) {
        TestRun run(c.benchmark);
        run.app.scanner_enabled = c.scanner;
        run.addGpus({{60.9f, 30.7f}, {75.2f, 10.0f}});
        run.host.counts = {1, 2, 3};
        run.host.on_frame = [&](int frame) {
            if (frame == 101)
                run.app.stop_requested = true;
        };
        run.go();
        ASSERT_FALSE(run.host.titles.empty());
        EXPECT_EQ(c.title, run.host.titles.back());
        EXPECT_STREQ("00:00:01", run.app.elapsed_time_text);
    }
}

TEST(RenderLoop, TitleHoldsReadingsPastTheIntRangeToIt)
{
    for (const ReadingShownWhole& row : kReadingsShownWhole) {
        SCOPED_TRACE(row.name);
        TestRun run(false);
        run.app.scanner_enabled = false;
        run.addGpus({{row.value, row.value}});
        run.host.on_frame = [&](int frame) {
            if (frame == 101)
                run.app.stop_requested = true;
        };
        run.go();
        ASSERT_FALSE(run.host.titles.empty());
        // The title shows the hottest GPU and the highest load, from 0 up.
        const std::string whole = row.value > 0.0f ? row.whole : "0";
        EXPECT_EQ("KOVA Torvane X - 100FPS - GPU:" + whole + "\xB0" "C," + whole + "% - 00:00:01",
                  run.host.titles.back());
    }
}

TEST(RenderLoop, AlarmFollowsTemperatureUnlessTheDialogProtectsAndArtifactsOtherwise)
{
    struct Case {
        bool protection;
        float temperature;
        bool max_artifacts_ends_run;
        int total;
        int alarms;
        bool temperature_alert;
        bool artifacts_alert;
    };
    const Case cases[] = {
        {false, 90.0f, false, 0, 1, true, false},
        {false, 50.0f, false, 0, 0, false, false},
        {true, 90.0f, false, 0, 0, false, false},   // the dialog stops the test instead
        {false, 50.0f, false, 2, 1, false, true},    // alarm only, the run goes on
    };
    for (const Case& c : cases) {
        TestRun run(false);
        run.app.enable_alarm = true;
        run.app.gpu_temp_protection = c.protection;
        run.app.gpu_temp_threshold = 80.0f;
        run.app.enable_stress_test_max_artifacts = c.max_artifacts_ends_run;
        run.app.stress_test_max_artifacts_value = 1;
        run.addGpus({{c.temperature, 50.0f}});
        run.host.counts = {0, 1, c.total};
        run.host.on_frame = [&](int frame) {
            if (frame == 100)
                run.app.stop_requested = true;
        };
        EXPECT_EQ(LoopEnd_StopRequested, run.go());
        EXPECT_EQ(c.alarms, run.host.alarms) << c.temperature << " " << c.total;
        EXPECT_EQ(c.temperature_alert, run.app.temperature_alert);
        EXPECT_EQ(c.artifacts_alert, run.app.artifacts_alert);
    }
}

TEST(RenderLoop, DisabledAlarmStopsAPlayingOne)
{
    TestRun run(false);
    run.app.alarm_playing = true;
    run.app.enable_alarm = false;
    run.host.on_frame = [&](int frame) {
        if (frame == 100)
            run.app.stop_requested = true;
    };
    run.go();
    EXPECT_FALSE(run.app.alarm_playing);
    EXPECT_EQ(1, run.host.alarm_stops) << "the sound itself is stopped, once";
}

// After a stop request the loop draws no further frame and leaves the
// dialog and the title alone.
TEST(RenderLoop, StopRequestedMidFrameEndsAfterThatFrame)
{
    TestRun run(false);
    run.host.on_frame = [&](int frame) {
        if (frame == 100)   // the frame that completes the first second
            run.app.stop_requested = true;
    };
    EXPECT_EQ(LoopEnd_StopRequested, run.go());
    EXPECT_EQ(100, run.host.frames);
    EXPECT_TRUE(run.host.titles.empty());
    EXPECT_EQ("00:00:00", run.host.dialog_texts[IDC_TEST_TIME]);
    EXPECT_TRUE(run.app.test_running);   // stopStressTest clears it
}

TEST(RenderLoop, PreparationSetsUnitsFlagsAndPostProcessing)
{
    struct Case {
        bool microsecond;
        bool benchmark;
        int test_kind;
        bool fxaa;
        double seconds_per_tick;
        uint64_t duration_units;
        bool post_processing;
    };
    const Case cases[] = {
        {false, false, 1, false, 0.001, 60000, false},
        {true, false, 1, true, 0.000001, 60000000, true},
        {false, true, 2, false, 0.001, 60000, true},
        {false, true, 1, false, 0.001, 60000, false},
    };
    for (const Case& c : cases) {
        TestRun run(c.benchmark);
        run.app.microsecond_timer = c.microsecond;
        run.app.test_kind = c.test_kind;
        run.app.fxaa = c.fxaa;
        run.app.temperature_alert = true;
        run.app.artifacts_alert = true;
        prepareRenderLoop(run.app, run.locals, run.host);
        EXPECT_DOUBLE_EQ(c.seconds_per_tick, run.app.seconds_per_tick);
        EXPECT_EQ(c.duration_units, run.locals.duration_units);
        EXPECT_EQ(c.microsecond ? 1000000u : 1000u, run.locals.units_per_second);
        EXPECT_EQ(c.post_processing, run.app.post_processing);
        EXPECT_FALSE(run.app.temperature_alert);
        EXPECT_FALSE(run.app.artifacts_alert);
        EXPECT_EQ(std::vector<bool>{false}, run.host.vsync);   // off while the test runs
        EXPECT_EQ("", run.host.dialog_texts[kCounterDebugControl]);
    }
}

TEST(RenderLoop, ScreenshotIsTakenOnceAndRequestsAreAppliedEveryFrame)
{
    TestRun run(false);
    run.app.screenshot_requested = true;
    run.host.on_frame = [&](int frame) {
        if (frame == 3)
            run.app.stop_requested = true;
    };
    run.go();
    EXPECT_EQ(1, run.host.screenshots);
    EXPECT_FALSE(run.app.screenshot_requested);
    EXPECT_EQ(3, run.host.request_applications);
}

TEST(RenderLoop, ActivityBarStepsEveryTenthOfASecond)
{
    TestRun run(false);
    run.host.on_frame = [&](int frame) {
        if (frame == 100)   // 1 s of 10 ms frames
            run.app.stop_requested = true;
    };
    run.go();
    EXPECT_EQ(9, run.host.activity_steps);   // at 110, 220, ... 990 ms
}

TEST(ElapsedTimeText, SplitsWholeSecondsIntoHoursMinutesSeconds)
{
    char text[32];
    formatElapsedTime(0, text, sizeof(text));
    EXPECT_STREQ("00:00:00", text);
    formatElapsedTime(4296, text, sizeof(text));
    EXPECT_STREQ("01:11:36", text);
    formatElapsedTime(100 * 3600 + 59, text, sizeof(text));
    EXPECT_STREQ("100:00:59", text);
}

} // namespace
