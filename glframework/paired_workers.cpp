#include "glframework/paired_workers.h"

namespace {

HANDLE startWin32(LPTHREAD_START_ROUTINE proc, void* param) {
  return CreateThread(nullptr, 0, proc, param, 0, nullptr);
}

void waitWin32(HANDLE thread) { WaitForSingleObject(thread, INFINITE); }

void closeWin32(HANDLE thread) { CloseHandle(thread); }

}  // namespace

const WorkerThreadApi kWin32WorkerThreads = {startWin32, waitWin32, closeWin32};

cWorkerPair::Worker::Worker(cWorkerPair* owner, cWorkerLock& lock)
    : pair(owner), thread(nullptr), running(false), has_job(false), proc(nullptr), param(nullptr),
      wake(lock) {}

cWorkerPair::cWorkerPair(const SlimSyncApi& sync)
    : m_threads(nullptr),
      m_lock(sync),
      m_jobs_done(m_lock),
      m_workers{{this, m_lock}, {this, m_lock}},
      m_busy(0),
      m_stopping(false) {}

cWorkerPair::~cWorkerPair() { stop(); }

void cWorkerPair::start(const WorkerThreadApi& threads) {
  stop();
  m_threads = &threads;
  {
    cWorkerLockScope locked(m_lock);
    m_stopping = false;
  }
  for (Worker& worker : m_workers) {
    worker.thread = threads.start(_workerMain, &worker);
    cWorkerLockScope locked(m_lock);
    worker.running = worker.thread != nullptr;
  }
}

void cWorkerPair::run(LPTHREAD_START_ROUTINE proc, void* first, void* second) {
  void* const params[2] = {first, second};
  bool posted[2];
  for (int i = 0; i < 2; ++i) posted[i] = _post(m_workers[i], proc, params[i]);
  for (int i = 0; i < 2; ++i) {
    if (!posted[i]) proc(params[i]);
  }
  if (posted[0] || posted[1]) _waitForJobs();
}

void cWorkerPair::stop() {
  {
    cWorkerLockScope locked(m_lock);
    m_stopping = true;
    for (Worker& worker : m_workers) worker.running = false;
  }
  for (Worker& worker : m_workers) {
    worker.wake.wake();
  }
  // Only the owner starts and stops, so the handles need no lock.
  for (Worker& worker : m_workers) {
    if (!worker.thread) continue;
    m_threads->wait(worker.thread);
    m_threads->close(worker.thread);
    worker.thread = nullptr;
  }
}

int cWorkerPair::workerCount() const {
  cWorkerLockScope locked(m_lock);
  return (m_workers[0].running ? 1 : 0) + (m_workers[1].running ? 1 : 0);
}

bool cWorkerPair::_post(Worker& worker, LPTHREAD_START_ROUTINE proc, void* param) {
  {
    cWorkerLockScope locked(m_lock);
    if (!worker.running) return false;
    worker.proc = proc;
    worker.param = param;
    worker.has_job = true;
    ++m_busy;
  }
  // Woken outside the lock, so that the worker does not wake only to wait
  // for it.
  worker.wake.wake();
  return true;
}

void cWorkerPair::_waitForJobs() {
  cWorkerLockScope locked(m_lock);
  while (m_busy > 0) m_jobs_done.sleep();
}

DWORD WINAPI cWorkerPair::_workerMain(void* param) {
  Worker* worker = static_cast<Worker*>(param);
  worker->pair->_serve(*worker);
  return 0;
}

void cWorkerPair::_serve(Worker& worker) {
  cWorkerLockScope locked(m_lock);
  for (;;) {
    while (!worker.has_job && !m_stopping) {
      worker.wake.sleep();
    }
    // A job posted before a stop is still done: its caller waits for it.
    if (!worker.has_job) return;
    const LPTHREAD_START_ROUTINE proc = worker.proc;
    void* const job_param = worker.param;
    m_lock.release();
    proc(job_param);
    m_lock.acquire();
    worker.has_job = false;
    if (--m_busy == 0) {
      // Woken outside the lock, as in _post. The pair outlives this call:
      // stop waits for this thread to end.
      m_lock.release();
      m_jobs_done.wake();
      m_lock.acquire();
    }
  }
}
