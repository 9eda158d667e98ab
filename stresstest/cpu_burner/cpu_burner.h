// The CPU burner's threads: a controller that runs `cpu_burner_thread_count`
// workers, each keeping one processor busy with the runtime library's
// pseudo-random generator while holding 24 MB, and a progress thread that
// steps the dialog's bar. Start and stop come from the UI thread.
//
// NOTE: no thread is ever terminated. The progress thread posts to the
// dialog instead of sending, so it never waits for a UI thread that is
// itself waiting in stopCpuBurner; every wait therefore ends on its own.
#pragma once

#include "cpu_burner_rules.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Posted to the open burner dialog whenever the burner's state changes.
constexpr UINT kCpuBurnerStateMessage = WM_APP + 116;

// Generator calls of one worker pass: two runs of 500,000 and two more.
constexpr unsigned kCpuBurnerCallsPerPass = 1000002;

// One worker's record, owned by whoever created the worker.
struct CpuBurnerWorker {
    std::atomic<DWORD> thread_id{0};     // stored by the worker itself
    std::atomic<uint32_t> passes{0};     // passes done (wraps)
    std::atomic<bool> failed{false};     // the worker could not get its memory
};

// Starts the controller when the burner is stopped; false when it runs
// already, is stopping, or the controller thread cannot be created (logged).
bool startCpuBurner();

// Clears the run flag and waits, without limit, until the controller and
// every thread it started have ended. Returns at once when stopped; a stop
// already in progress is waited for.
void stopCpuBurner();

CpuBurnerPhase cpuBurnerPhase();
CpuBurnerSnapshot cpuBurnerSnapshot();
// Workers that got their memory and have not yet left their loop.
int cpuBurnerWorkersBurning();
// The count it runs and the memory its workers hold now.
CpuBurnerHolding cpuBurnerHolding();

// The thread functions. The worker's argument is its CpuBurnerWorker.
DWORD WINAPI cpuBurnerMainThread(void* unused);
DWORD WINAPI cpuBurnerWorkerThread(void* record);
DWORD WINAPI cpuBurnerProgressThread(void* unused);

// One pass of kCpuBurnerCallsPerPass generator calls.
void runCpuBurnerPass();

// Waits without limit until every one of `count` threads has ended, in
// groups of MAXIMUM_WAIT_OBJECTS; false when a wait fails.
bool waitForAllThreads(const HANDLE* threads, size_t count);
