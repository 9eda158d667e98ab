// Two worker threads that live as long as their owner and split one job at a
// time between them: asleep between jobs, woken for each one. A worker that
// cannot be created leaves its half of every job to the calling thread, so
// both halves have always run when a job returns.
#pragma once

#include <windows.h>

#include "glframework/worker_sync.h"

// Thread operations behind a seam, so that tests can refuse a start and
// follow every thread by its handle.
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

class cWorkerPair {
 public:
  // The lock and wake-ups use sync's slim calls when it has them all.
  explicit cWorkerPair(const SlimSyncApi& sync = systemSlimSync());
  // Ends the workers if the owner has not.
  ~cWorkerPair();
  cWorkerPair(const cWorkerPair&) = delete;
  cWorkerPair& operator=(const cWorkerPair&) = delete;

  // Ends any running workers, then starts two new ones through threads, the
  // first one first.
  void start(const WorkerThreadApi& threads);
  // Runs proc(first) on the first worker and proc(second) on the second one
  // and returns once both have returned. A half whose worker is not running
  // runs on the calling thread meanwhile. One job at a time; stop may come
  // from another thread during a job.
  void run(LPTHREAD_START_ROUTINE proc, void* first, void* second);
  // Lets a job in progress finish, ends both workers and returns once their
  // threads have ended and their handles are closed.
  void stop();
  // Workers taking jobs: 0, 1 or 2.
  int workerCount() const;

 private:
  struct Worker {
    Worker(cWorkerPair* owner, cWorkerLock& lock);

    cWorkerPair* pair;
    HANDLE thread;                // null when it could not be started
    bool running;                 // takes jobs; cleared by stop
    bool has_job;                 // proc(param) waits for this worker
    LPTHREAD_START_ROUTINE proc;  // the job, set with has_job
    void* param;
    cWorkerWake wake;  // a job is posted or the pair stops
  };

  static DWORD WINAPI _workerMain(void* worker);
  void _serve(Worker& worker);
  bool _post(Worker& worker, LPTHREAD_START_ROUTINE proc, void* param);
  void _waitForJobs();

  const WorkerThreadApi* m_threads;
  mutable cWorkerLock m_lock;
  cWorkerWake m_jobs_done;  // m_busy fell to 0
  Worker m_workers[2];
  int m_busy;  // workers still on the current job
  bool m_stopping;
};
