/*
 * Runs a loop's index range in parallel on a fixed set of worker threads plus the caller. run
 * publishes the loop under the mutex and bumps a generation number that wakes the workers. Each
 * worker takes its own range, and the last to finish signals the caller, which meanwhile runs
 * range 0. The loop's fields are shared by all workers, so one run must finish before the next
 * begins.
 */
#include "px_worker_pool.h"

namespace physx {
namespace layer {

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex so no worker can miss it between its check and its wait.
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_workers) t.join();
}

void WorkerPool::start() {
  m_workers.reserve(m_threads - 1);
  for (PxU32 w = 0; w + 1 < m_threads; ++w) m_workers.emplace_back(&WorkerPool::work, this, w);
}

void WorkerPool::range(PxU32 count, PxU32 ranges, PxU32 index, PxU32& begin, PxU32& end) {
  // Example: count 10 in 3 ranges gives chunk 4 and ranges [0,4), [4,8), [8,10); count 2 in 3
  // ranges gives [0,1), [1,2) and an empty [2,2).
  PxU32 chunk = (count + ranges - 1) / ranges;
  begin = std::min(count, index * chunk);
  end = std::min(count, begin + chunk);
}

void WorkerPool::run(PxU32 count, PxU32 ranges, const std::function<void(PxU32, PxU32)>& body) {
  ranges = std::max<PxU32>(1, std::min(ranges, m_threads));
  // A single range runs inline, so no threads are started.
  if (ranges == 1) {
    body(0, count);
    return;
  }
  if (m_workers.empty()) start();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_body = &body;
    m_count = count;
    m_ranges = ranges;
    // Every worker counts down, even one with no range, so the caller waits until all have seen
    // this loop.
    m_pending = PxU32(m_workers.size());
    ++m_generation;
  }
  m_wake.notify_all();
  PxU32 begin, end;
  range(count, ranges, 0, begin, end);
  body(begin, end);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [this] { return m_pending == 0; });
  // body lives only until run returns, so the pointer is cleared here.
  m_body = nullptr;
}

// Worker w takes range w + 1, or none when the loop has fewer ranges.
void WorkerPool::work(PxU32 worker) {
  // seen holds the generation of the last loop taken, so each loop runs once per worker.
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
    if (m_stop) return;
    seen = m_generation;
    if (worker + 1 < m_ranges) {
      PxU32 begin, end;
      range(m_count, m_ranges, worker + 1, begin, end);
      const std::function<void(PxU32, PxU32)>* body = m_body;
      // Unlocked while running so the other workers can take their ranges at once.
      lock.unlock();
      (*body)(begin, end);
      lock.lock();
    }
    if (--m_pending == 0) m_done.notify_one();
  }
}

}  // namespace layer
}  // namespace physx
