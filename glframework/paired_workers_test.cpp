#include "glframework/paired_workers.h"

#include <string>
#include <vector>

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

// Starts real threads, refusing the starts whose bit is set in g_refused
// (bit 0: first start), and keeps a duplicate of every started thread's
// handle so that a test can see the thread end after the pair closed its own.
unsigned g_refused = 0;
unsigned g_starts = 0;
int g_open_handles = 0;
std::vector<HANDLE> g_started;

HANDLE startTracked(LPTHREAD_START_ROUTINE proc, void* param) {
  const unsigned index = g_starts++;
  if (g_refused & (1u << index)) return nullptr;
  HANDLE thread = kWin32WorkerThreads.start(proc, param);
  if (!thread) return nullptr;
  ++g_open_handles;
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  g_started.push_back(copy);
  return thread;
}

void closeCounting(HANDLE thread) {
  --g_open_handles;
  kWin32WorkerThreads.close(thread);
}

const WorkerThreadApi kTrackedThreads = {startTracked, kWin32WorkerThreads.wait, closeCounting};

// Each test runs with the system's slim lock and condition variables and
// again the Windows XP way (critical section and events).
class WorkerPairTest : public ::testing::TestWithParam<bool> {
 protected:
  static const SlimSyncApi& sync() { return GetParam() ? systemSlimSync() : kNoSlimSync; }

  void SetUp() override { resetTracking(); }
  void TearDown() override { resetTracking(); }

  static void resetTracking() {
    for (HANDLE thread : g_started) CloseHandle(thread);
    g_started.clear();
    g_refused = 0;
    g_starts = 0;
    g_open_handles = 0;
  }

  // Every thread the pair started has ended and its own handle is closed.
  static void expectNoThreadLeft() {
    EXPECT_EQ(g_open_handles, 0);
    for (HANDLE thread : g_started) {
      ASSERT_NE(thread, nullptr);
      EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_OBJECT_0))
          << "a worker thread is still running";
    }
  }
};

TEST_P(WorkerPairTest, TheSameTwoWorkersRunEveryJob) {
  cWorkerPair pair(sync());
  pair.start(kTrackedThreads);
  EXPECT_EQ(pair.workerCount(), 2);
  DWORD first_ids[2] = {0, 0};
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    Job a, b;
    pair.run(runJob, &a, &b);
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(b.runs, 1);
    EXPECT_NE(a.thread_id, GetCurrentThreadId());
    EXPECT_NE(b.thread_id, GetCurrentThreadId());
    EXPECT_NE(a.thread_id, b.thread_id);
    if (round == 0) {
      first_ids[0] = a.thread_id;
      first_ids[1] = b.thread_id;
    }
    EXPECT_EQ(a.thread_id, first_ids[0]);
    EXPECT_EQ(b.thread_id, first_ids[1]);
  }
  EXPECT_EQ(g_starts, 2u) << "workers are started once, not per job";
  pair.stop();
  EXPECT_EQ(pair.workerCount(), 0);
  expectNoThreadLeft();
}

TEST_P(WorkerPairTest, AHalfWhoseWorkerCannotStartRunsInline) {
  for (unsigned refused : {1u, 2u, 3u}) {
    SCOPED_TRACE(refused);
    resetTracking();
    g_refused = refused;
    cWorkerPair pair(sync());
    pair.start(kTrackedThreads);
    EXPECT_EQ(g_starts, 2u);
    EXPECT_EQ(pair.workerCount(), refused == 3 ? 0 : 1);
    for (int round = 0; round < 2; ++round) {
      Job jobs[2];
      pair.run(runJob, &jobs[0], &jobs[1]);
      for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(jobs[i].runs, 1);
        const bool inline_expected = (refused >> i) & 1;
        EXPECT_EQ(jobs[i].thread_id == GetCurrentThreadId(), inline_expected);
      }
    }
    pair.stop();
    expectNoThreadLeft();
  }
}

TEST_P(WorkerPairTest, RunsInlineBeforeStartAndAfterStop) {
  cWorkerPair pair(sync());
  Job before[2];
  pair.run(runJob, &before[0], &before[1]);
  pair.start(kTrackedThreads);
  pair.stop();
  Job after[2];
  pair.run(runJob, &after[0], &after[1]);
  for (const Job& job : {before[0], before[1], after[0], after[1]}) {
    EXPECT_EQ(job.runs, 1);
    EXPECT_EQ(job.thread_id, GetCurrentThreadId());
  }
  expectNoThreadLeft();
}

TEST_P(WorkerPairTest, StartingAgainOrDestroyingEndsTheWorkers) {
  {
    cWorkerPair pair(sync());
    pair.start(kTrackedThreads);
    pair.start(kTrackedThreads);
    EXPECT_EQ(g_starts, 4u);
    EXPECT_EQ(g_open_handles, 2) << "the first two workers have ended";
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(WaitForSingleObject(g_started[i], 0), static_cast<DWORD>(WAIT_OBJECT_0));
    }
    Job a, b;
    pair.run(runJob, &a, &b);
    EXPECT_EQ(a.runs + b.runs, 2);
  }
  expectNoThreadLeft();
}

// Both halves block until released, so that a stop lands while they run.
struct BlockingJob {
  HANDLE started;  // set by the job once it runs
  HANDLE release;  // waited for by the job
  Job job;
};

DWORD WINAPI runBlockingJob(void* param) {
  BlockingJob* blocking = static_cast<BlockingJob*>(param);
  SetEvent(blocking->started);
  WaitForSingleObject(blocking->release, INFINITE);
  return runJob(&blocking->job);
}

struct PairCall {
  cWorkerPair* pair;
  BlockingJob* halves;
};

DWORD WINAPI runBlockingPair(void* param) {
  PairCall* call = static_cast<PairCall*>(param);
  call->pair->run(runBlockingJob, &call->halves[0], &call->halves[1]);
  return 0;
}

DWORD WINAPI stopPair(void* param) {
  static_cast<cWorkerPair*>(param)->stop();
  return 0;
}

TEST_P(WorkerPairTest, StopDuringAJobLetsBothHalvesFinishThenEndsTheWorkers) {
  cWorkerPair pair(sync());
  pair.start(kTrackedThreads);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  BlockingJob halves[2];
  HANDLE started[2];
  for (int i = 0; i < 2; ++i) {
    started[i] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    halves[i] = {started[i], release, Job()};
  }
  PairCall call = {&pair, halves};
  HANDLE caller = CreateThread(nullptr, 0, runBlockingPair, &call, 0, nullptr);
  ASSERT_NE(caller, nullptr);
  ASSERT_EQ(WaitForMultipleObjects(2, started, TRUE, 10000), static_cast<DWORD>(WAIT_OBJECT_0));

  HANDLE stopper = CreateThread(nullptr, 0, stopPair, &pair, 0, nullptr);
  ASSERT_NE(stopper, nullptr);
  // The stop has begun once the workers take no more jobs; it must then wait
  // for the two halves.
  while (pair.workerCount() != 0) Sleep(1);
  EXPECT_EQ(WaitForSingleObject(stopper, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(release);

  EXPECT_EQ(WaitForSingleObject(caller, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(stopper, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  for (const BlockingJob& half : halves) {
    EXPECT_EQ(half.job.runs, 1);
    EXPECT_NE(half.job.thread_id, GetCurrentThreadId());
  }
  expectNoThreadLeft();
  for (HANDLE handle : {caller, stopper, release, started[0], started[1]}) CloseHandle(handle);
}

INSTANTIATE_TEST_SUITE_P(SlimAndXp, WorkerPairTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Slim" : "Xp");
                         });

// Every name is looked up right, so systems that have the slim calls use them.
TEST(WorkerSync, TheSystemsSlimCallsAreFoundByName) {
  EXPECT_TRUE(systemSlimSync().complete());
  EXPECT_TRUE(cWorkerLock(systemSlimSync()).isSlim());
  EXPECT_FALSE(cWorkerLock(kNoSlimSync).isSlim());
}

}  // namespace
