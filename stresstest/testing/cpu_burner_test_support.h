// Shared helpers of the CPU burner's tests: a fake platform, waiting while
// the thread's messages flow, and the burner's lines of the application log.
#pragma once

#include "cpu_burner/cpu_burner_platform.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Restores the Win32 platform and stops the burner when the test ends.
class CpuBurnerGuard {
public:
    CpuBurnerGuard();
    ~CpuBurnerGuard();
};

// Waits until `done` holds, dispatching this thread's messages meanwhile;
// false after `limit_ms` (a bound against a hang, not a timing check).
bool waitUntil(const std::function<bool()>& done, DWORD limit_ms = 60000);

// The lines of `lines` that start with "CPU burner - ", without that start.
std::vector<std::string> burnerLines(const std::vector<std::string>& lines);

// Checks one whole run in `lines` (burnerLines of its log): the controller's
// start, `workers` workers each starting, stopping and then being reported
// "killed" after every worker has stopped, and the controller's stop last.
void expectOneCleanRun(const std::vector<std::string>& lines, int workers);

// Threads of this process now.
int threadsOfThisProcess();
