// The render thread's frame loop as plain logic: timing, the once-a-second
// step, the limits, the benchmark's warm-up, measuring phase and score. It
// reads and writes the run state of a cAppState and reaches everything else
// (clock, scene, scanner, windows, log, boxes, alarm) through a host, so the
// whole loop runs in tests with a scripted clock and no OpenGL.
#pragma once

#include <cstdint>

class cAppState;

// A debug text of older dialogs; today's main dialog has no such control.
constexpr int kCounterDebugControl = 1049;

struct ArtifactCounts {
    int current;
    int maximum;
    int total;
};

// What the loop does outside its own state. The render thread implements it
// with the live scene and the Win32 windows; tests record the calls.
class cRenderLoopHost {
public:
    virtual ~cRenderLoopHost() {}
    virtual void restartClock() = 0;
    // Timer units since the last restart (ms, or us with the microsecond timer).
    virtual uint64_t readClock() = 0;
    virtual void setVSync(bool on) = 0;
    // Requests other threads left for the scene (load reduction, scanner
    // resets) are applied here, between frames.
    virtual void applySceneRequests() = 0;
    virtual void frame(double dt_seconds) = 0;
    virtual ArtifactCounts artifactCounts() = 0;
    virtual void takeScreenshot() = 0;
    virtual void setDialogText(int control, const char* text) = 0;
    virtual void setActivityBar(int position) = 0;
    virtual void stepActivityBar() = 0;
    virtual void setWindowTitle(const char* text) = 0;
    virtual void postClose() = 0;
    virtual void log(const char* text) = 0;
    virtual void showInformation(const char* text) = 0;
    virtual void playAlarm() = 0;
    // Stops the sound of a playing alarm (the loop clears alarm_playing).
    virtual void stopAlarm() = 0;
    // True when the 3D score display shows the benchmark result itself.
    virtual bool scoreShownIn3D() = 0;
    // The extra rendering delay after a frame: waits `ms` milliseconds (0:
    // only yields), and ends at once when a stop is requested.
    virtual void waitRenderingDelay(int ms) = 0;
};

// The render thread's own values, set when its loop starts.
struct RenderLoopLocals {
    uint64_t units_per_second;   // 1000, or 1,000,000 with the microsecond timer
    uint64_t duration_units;     // benchmark duration, timer units
    uint64_t last_progress_ms;   // activity bar's last step, ms
    bool benchmark_done;
};

// Why the loop ended.
enum LoopEnd {
    LoopEnd_StopRequested,   // the UI thread asked for the stop
    LoopEnd_Limit,           // maximum duration or artifacts
    LoopEnd_ScanTime,        // maximum scan time passed
    LoopEnd_Score,           // the benchmark finished
};

// Steps 1 and 5-8 of a run: the counters, units and flags set before the
// first frame (the scene is already initialised and its clock started).
void prepareRenderLoop(cAppState& app, RenderLoopLocals& locals, cRenderLoopHost& host);

// One iteration of the frame loop; false when the run ended (`end` says why).
bool runFrameIteration(cAppState& app, RenderLoopLocals& locals, cRenderLoopHost& host,
                       LoopEnd* end);

// Iterates until a stop is requested or the run ends by itself.
LoopEnd runFrameLoop(cAppState& app, RenderLoopLocals& locals, cRenderLoopHost& host);

// "%.2d:%.2d:%.2d" of whole seconds.
void formatElapsedTime(uint64_t seconds, char* text, int size);
