#include "glframework/paired_workers.h"

#include <gtest/gtest.h>

namespace {

struct Job {
  LONG runs = 0;
  DWORD thread_id = 0;
};

DWORD WINAPI runJob(void* param) {
  Job* job = static_cast<Job*>(param);
  InterlockedIncrement(&job->runs);
  job->thread_id = GetCurrentThreadId();
  return 0;
}

// Refuses the starts whose bit is set in g_refused (bit 0: first start).
unsigned g_refused = 0;
unsigned g_starts = 0;
int g_open_handles = 0;

HANDLE startRefusing(LPTHREAD_START_ROUTINE proc, void* param) {
  const unsigned index = g_starts++;
  if (g_refused & (1u << index)) return nullptr;
  HANDLE thread = kWin32WorkerThreads.start(proc, param);
  if (thread) ++g_open_handles;
  return thread;
}

void closeCounting(HANDLE thread) {
  --g_open_handles;
  kWin32WorkerThreads.close(thread);
}

TEST(PairedWorkers, RunsBothJobsOnTwoOtherThreads) {
  Job a, b;
  runWorkerPair(kWin32WorkerThreads, runJob, &a, &b);
  EXPECT_EQ(a.runs, 1);
  EXPECT_EQ(b.runs, 1);
  EXPECT_NE(a.thread_id, GetCurrentThreadId());
  EXPECT_NE(b.thread_id, GetCurrentThreadId());
  EXPECT_NE(a.thread_id, b.thread_id);
}

TEST(PairedWorkers, AJobWhoseThreadCannotStartRunsInline) {
  for (unsigned refused : {1u, 2u, 3u}) {
    SCOPED_TRACE(refused);
    g_refused = refused;
    g_starts = 0;
    g_open_handles = 0;
    const WorkerThreadApi api = {startRefusing, kWin32WorkerThreads.wait, closeCounting};
    Job jobs[2];
    runWorkerPair(api, runJob, &jobs[0], &jobs[1]);
    EXPECT_EQ(g_starts, 2u);
    EXPECT_EQ(g_open_handles, 0) << "every started thread's handle is closed";
    for (unsigned i = 0; i < 2; ++i) {
      EXPECT_EQ(jobs[i].runs, 1);
      const bool inline_expected = (refused >> i) & 1;
      EXPECT_EQ(jobs[i].thread_id == GetCurrentThreadId(), inline_expected);
    }
  }
}

}  // namespace
