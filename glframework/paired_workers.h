// Two short-lived worker threads that split one job, with a fallback that
// still does the whole job when a thread cannot be started.
#pragma once

#include <windows.h>

// Thread operations behind a seam, so that tests can refuse a start.
struct WorkerThreadApi {
  // Starts proc(param) on a new thread with the default stack size; null
  // when the thread cannot be started.
  HANDLE (*start)(LPTHREAD_START_ROUTINE proc, void* param);
  // Blocks until the thread has ended (no time-out).
  void (*wait)(HANDLE thread);
  void (*close)(HANDLE thread);
};

// CreateThread, WaitForSingleObject and CloseHandle.
extern const WorkerThreadApi kWin32WorkerThreads;

// Runs proc(first) and proc(second) on two worker threads, started in that
// order, and returns once both have ended. A worker that cannot be started
// runs on the calling thread instead (while the other one works), so both
// jobs have always run when this returns.
void runWorkerPair(const WorkerThreadApi& threads, LPTHREAD_START_ROUTINE proc, void* first,
                   void* second);
