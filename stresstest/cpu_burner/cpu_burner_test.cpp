/*
 * Checks the CPU burner's start and stop through the shared g_app state and the burner's own
 * queries (phase, snapshot, workers burning), and counts its log lines. Each fixture test starts
 * with two workers and no dialog, captures the log and holds a guard that stops the burner.
 * Failures are injected by replacing the allocate and createThread hooks of g_cpu_burner_platform.
 * The replacements defined here fail or block chosen calls and pass the rest to malloc or the
 * Win32 platform. A separate test drives waitForAllThreads with thread counts on both sides of 64.
 */
#include "cpu_burner.h"

#include "app_state.h"
#include "cpu_burner_platform.h"
#include "cpu_burner_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

class CpuBurnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_app.cpu_burner_dialog = nullptr;
        g_app.cpu_burner_thread_count = 2;
    }

    std::vector<std::string> burnerLog() const { return burnerLines(m_log.lines()); }

    // Declared before m_burner so it is destroyed after it: members are destroyed in reverse
    // order, so the burner is stopped while its last log lines can still be captured.
    LogCapture m_log;
    CpuBurnerGuard m_burner;   // stops the burner before the log capture ends
};

// Counts the lines that hold `fragment` at least once; a line that holds it twice still counts as
// one.
int countOf(const std::vector<std::string>& lines, const std::string& fragment)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(fragment) != std::string::npos;
    return count;
}

TEST_F(CpuBurnerTest, StopEndsEveryThreadItStartedAndLogsInOrder)
{
    g_app.cpu_burner_thread_count = 3;
    const int threads_before = threadsOfThisProcess();
    ASSERT_TRUE(startCpuBurner());
    EXPECT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Running);
    EXPECT_NE(g_app.cpu_burner_thread, nullptr);
    // Workers begin burning some time after start returns, so the count is polled rather than read
    // once.
    ASSERT_TRUE(waitUntil([] { return cpuBurnerWorkersBurning() == 3; }));
    // One controller, three workers and one more thread. Stop must end all of them for the count
    // to fall back to threads_before.
    EXPECT_EQ(threadsOfThisProcess(), threads_before + 1 + 3 + 1);

    stopCpuBurner();
    EXPECT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Stopped);
    EXPECT_EQ(g_app.cpu_burner_thread, nullptr);
    EXPECT_FALSE(g_app.cpu_burner_running);
    EXPECT_FALSE(g_app.cpu_burner_progress_running);
    EXPECT_EQ(cpuBurnerWorkersBurning(), 0);
    EXPECT_EQ(threadsOfThisProcess(), threads_before);
    expectOneCleanRun(burnerLog(), 3);
}

TEST_F(CpuBurnerTest, StopAtOnceAfterStartStillStopsEverything)
{
    const int threads_before = threadsOfThisProcess();
    // Ten start/stop pairs with no wait between them, so a stop may find workers that are not yet
    // started or are still allocating.
    for (int run = 0; run < 10; ++run) {
        ASSERT_TRUE(startCpuBurner()) << run;
        stopCpuBurner();
        ASSERT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Stopped) << run;
        EXPECT_EQ(cpuBurnerWorkersBurning(), 0) << run;
        EXPECT_TRUE(cpuBurnerSnapshot().controller_done) << run;
    }
    EXPECT_EQ(threadsOfThisProcess(), threads_before);
    const std::vector<std::string> lines = burnerLog();
    EXPECT_EQ(countOf(lines, "starting main thread"), 10);
    // Lines naming the main thread, less its start lines, leave one other main-thread line per
    // run: 10 in all.
    EXPECT_EQ(countOf(lines, "main thread") - countOf(lines, "starting main thread"), 10);
    // Every worker start is matched by a line containing " stopped". The ten lines left over are
    // one per run.
    EXPECT_EQ(countOf(lines, "starting worker thread"), countOf(lines, " stopped") - 10);
    // Each started worker also logs exactly one line containing " killed".
    EXPECT_EQ(countOf(lines, " killed"), countOf(lines, "starting worker thread"));
}

TEST_F(CpuBurnerTest, StartWhileRunningStartsNoSecondController)
{
    ASSERT_TRUE(startCpuBurner());
    HANDLE controller = g_app.cpu_burner_thread;
    // A second start while the burner is running returns false and leaves the controller handle
    // unchanged.
    EXPECT_FALSE(startCpuBurner());
    EXPECT_EQ(g_app.cpu_burner_thread, controller);
    stopCpuBurner();
    EXPECT_EQ(countOf(burnerLog(), "starting main thread"), 1);
}

// Workers wait for their buffers until the test opens the gate, so
// a stop stays in progress as long as the test needs.
HANDLE s_allocation_gate;

// Only requests of the worker buffer size wait on the gate; every other allocation goes straight
// to malloc.
void* gatedAllocate(size_t bytes)
{
    if (bytes == kCpuBurnerBufferBytes)
        WaitForSingleObject(s_allocation_gate, INFINITE);
    return malloc(bytes);
}

// stopCpuBurner blocks until the workers end, and they cannot end before the gate opens. So the
// stop runs here while the test thread goes on to try a start.
DWORD WINAPI stopOnItsOwnThread(void*)
{
    stopCpuBurner();
    return 0;
}

TEST_F(CpuBurnerTest, StartWhileAStopIsInProgressStartsNothing)
{
    // Manual-reset and unsignalled: it holds every waiting worker until SetEvent, then lets all of
    // them through at once.
    s_allocation_gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_cpu_burner_platform.allocate = gatedAllocate;
    ASSERT_TRUE(startCpuBurner());
    // Both workers must have started, and so be waiting in gatedAllocate, before the stop is asked
    // for.
    ASSERT_TRUE(waitUntil([this] { return countOf(burnerLog(), "starting worker thread") == 2; }));
    HANDLE stopper = CreateThread(nullptr, 0, stopOnItsOwnThread, nullptr, 0, nullptr);
    ASSERT_TRUE(waitUntil([] { return cpuBurnerPhase() == CpuBurnerPhase_Stopping; }));

    // Start is refused for the whole Stopping phase, not only while Running.
    EXPECT_FALSE(startCpuBurner());
    EXPECT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Stopping);
    SetEvent(s_allocation_gate);
    WaitForSingleObject(stopper, INFINITE);
    CloseHandle(stopper);
    CloseHandle(s_allocation_gate);

    EXPECT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Stopped);
    EXPECT_EQ(countOf(burnerLog(), "starting main thread"), 1);
    expectOneCleanRun(burnerLog(), 2);
}

TEST_F(CpuBurnerTest, MoreThan64WorkersAllStartAndStop)
{
    // The message's figure is 70 x 24 MB = 1680 MB, where 24 MB is the buffer size named by the
    // buffer-failure log line below.
    if (sizeof(void*) == 4)
        GTEST_SKIP() << "70 workers hold 1.7 GB: more than a 32-bit process has to spare";
    // More than 64 workers, which is past the 64 handles that one WaitForMultipleObjects call
    // accepts.
    g_app.cpu_burner_thread_count = 70;
    ASSERT_TRUE(startCpuBurner());
    ASSERT_TRUE(waitUntil([] { return cpuBurnerWorkersBurning() == 70; }));
    stopCpuBurner();
    EXPECT_EQ(cpuBurnerWorkersBurning(), 0);
    expectOneCleanRun(burnerLog(), 70);
}

std::atomic<int> s_threads_through;

DWORD WINAPI passTheGate(void* gate)
{
    WaitForSingleObject(static_cast<HANDLE>(gate), INFINITE);
    s_threads_through.fetch_add(1);
    return 0;
}

DWORD WINAPI openTheGateLater(void* gate)
{
    Sleep(100);
    SetEvent(static_cast<HANDLE>(gate));
    return 0;
}

TEST(WaitForAllThreads, WaitsForEveryGroupOf64)
{
    // 0 and 1 are the small cases and 64 fills one group exactly. 65 spills one handle into a
    // second group, and 130 needs three groups (64 + 64 + 2).
    for (const size_t count : {0u, 1u, 64u, 65u, 130u}) {
        s_threads_through = 0;
        HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::vector<HANDLE> threads;
        for (size_t i = 0; i < count; ++i)
            threads.push_back(CreateThread(nullptr, 64 * 1024, passTheGate, gate, 0, nullptr));
        HANDLE opener = CreateThread(nullptr, 0, openTheGateLater, gate, 0, nullptr);

        // A return before every group had ended would leave s_threads_through below count on the
        // next line.
        EXPECT_TRUE(waitForAllThreads(threads.data(), threads.size())) << count;
        EXPECT_EQ(s_threads_through.load(), static_cast<int>(count));

        WaitForSingleObject(opener, INFINITE);
        CloseHandle(opener);
        for (HANDLE thread : threads)
            CloseHandle(thread);
        CloseHandle(gate);
    }
}

// [SECTION] Failures

std::atomic<int> s_worker_creations;
int s_failing_worker = 0;   // 1-based; 0: none fails

HANDLE failingThreads(LPTHREAD_START_ROUTINE start, void* argument, DWORD flags, DWORD* id)
{
    // Worker creations are numbered from 1 as they come, and the one numbered s_failing_worker
    // fails. The controller fails only when s_failing_worker is 0, and any other routine passes
    // through.
    const bool worker = start == cpuBurnerWorkerThread;
    const bool fail = worker ? s_worker_creations.fetch_add(1) + 1 == s_failing_worker
                             : start == cpuBurnerMainThread && s_failing_worker == 0;
    if (fail) {
        // ERROR_NOT_ENOUGH_MEMORY is 8, the code the expected log lines show.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return kWin32CpuBurnerPlatform.createThread(start, argument, flags, id);
}

TEST_F(CpuBurnerTest, AControllerThatCannotBeCreatedLeavesTheBurnerStopped)
{
    s_failing_worker = 0;
    g_cpu_burner_platform.createThread = failingThreads;
    EXPECT_FALSE(startCpuBurner());
    EXPECT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Stopped);
    EXPECT_EQ(g_app.cpu_burner_thread, nullptr);
    EXPECT_FALSE(g_app.cpu_burner_running);
    EXPECT_TRUE(m_log.contains("CPU burner - unable to start the main thread (error 8)"));
    // Once back on the Win32 platform a new start succeeds, so the failed start left nothing
    // behind that blocks it.
    g_cpu_burner_platform = kWin32CpuBurnerPlatform;
    EXPECT_TRUE(startCpuBurner());
}

TEST_F(CpuBurnerTest, AWorkerThatCannotBeCreatedIsReportedAndTheOthersBurn)
{
    g_app.cpu_burner_thread_count = 3;
    s_worker_creations = 0;
    // The second of three workers fails, so asked stays 3, failed is 1 and two workers burn.
    s_failing_worker = 2;
    g_cpu_burner_platform.createThread = failingThreads;
    ASSERT_TRUE(startCpuBurner());
    ASSERT_TRUE(waitUntil([] { return cpuBurnerWorkersBurning() == 2; }));
    const CpuBurnerSnapshot snapshot = cpuBurnerSnapshot();
    EXPECT_EQ(snapshot.asked, 3);
    EXPECT_EQ(snapshot.failed, 1);
    stopCpuBurner();
    EXPECT_TRUE(m_log.contains("CPU burner - unable to create worker thread 2 of 3 (error 8)"));
    std::vector<std::string> lines = burnerLog();
    // The creation failure is the second burner line. Without it, the remaining lines must read as
    // a clean run of two workers.
    lines.erase(lines.begin() + 1);   // the creation failure
    expectOneCleanRun(lines, 2);
}

void* noWorkerBuffers(size_t bytes)
{
    // Fails each buffer-size request, so every worker goes without its buffer and logs once: two
    // lines for two workers.
    return bytes == kCpuBurnerBufferBytes ? nullptr : malloc(bytes);
}

void* noControllerArrays(size_t bytes)
{
    // Fails everything except buffer-size requests, so the controller logs one line for both
    // workers.
    return bytes == kCpuBurnerBufferBytes ? malloc(bytes) : nullptr;
}

TEST_F(CpuBurnerTest, MemoryThatCannotBeHadIsReportedAndNothingIsLeftRunning)
{
    const struct {
        void* (*allocate)(size_t bytes);
        const char* logged;
        int logged_times;
    } cases[] = {
        {noWorkerBuffers, ": not enough memory for its 24 MB", 2},
        {noControllerArrays, "CPU burner - not enough memory for 2 worker threads", 1},
    };
    for (const auto& c : cases) {
        const int logged_before = countOf(m_log.lines(), c.logged);
        g_cpu_burner_platform.allocate = c.allocate;
        ASSERT_TRUE(startCpuBurner());
        // Both cases end with the controller done, the phase still Running and both workers
        // counted as failed. Stop must still be called.
        ASSERT_TRUE(waitUntil([] { return cpuBurnerSnapshot().controller_done; }));
        const CpuBurnerSnapshot snapshot = cpuBurnerSnapshot();
        EXPECT_EQ(snapshot.phase, CpuBurnerPhase_Running);
        EXPECT_EQ(snapshot.failed, 2);
        EXPECT_EQ(countOf(m_log.lines(), c.logged) - logged_before, c.logged_times) << c.logged;
        stopCpuBurner();
        EXPECT_EQ(cpuBurnerPhase(), CpuBurnerPhase_Stopped);
        EXPECT_EQ(cpuBurnerWorkersBurning(), 0);
    }
}

} // namespace
