// Worker threads kept for the life of a CPU dispatcher, so that each
// parallel loop of a step costs a wake-up rather than a thread start.
#pragma once

#include "px_math.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace physx {
namespace layer {

class WorkerPool {
 public:
  // threads counts the caller's own: threads - 1 workers, started on the
  // first loop that needs them.
  explicit WorkerPool(PxU32 threads) : m_threads(threads < 1 ? 1 : threads) {}
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  PxU32 threads() const { return m_threads; }
  // body(begin, end) over [0, count) in `ranges` contiguous ranges (at most
  // threads()), the first on the caller's thread; returns when all are done.
  void run(PxU32 count, PxU32 ranges, const std::function<void(PxU32, PxU32)>& body);

 private:
  void start();
  void work(PxU32 worker);
  static void range(PxU32 count, PxU32 ranges, PxU32 index, PxU32& begin, PxU32& end);

  const PxU32 m_threads;
  std::vector<std::thread> m_workers;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  const std::function<void(PxU32, PxU32)>* m_body = nullptr;
  PxU32 m_count = 0, m_ranges = 0, m_pending = 0;
  uint64_t m_generation = 0;
  bool m_stop = false;
};

}  // namespace layer
}  // namespace physx
