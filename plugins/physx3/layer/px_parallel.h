// Parallel loops over a scene's worker threads. Small counts stay on the
// caller's thread, where waking a worker would cost more than it saves.
#pragma once

#include "px_worker_pool.h"

#include <algorithm>

namespace physx {
namespace layer {

// Items a thread must have before a loop wakes it: light per-item work
// (moving a particle) needs many, heavy work (a fluid particle's
// neighbours) few.
constexpr PxU32 kMinLightItemsPerThread = 16384;
constexpr PxU32 kMinHeavyItemsPerThread = 1024;

// The threads a loop of count items uses on the pool (null: none).
inline PxU32 workerThreads(PxU32 count, const WorkerPool* pool, PxU32 minItemsPerThread = kMinLightItemsPerThread) {
  PxU32 threads = pool ? pool->threads() : 1;
  return std::max<PxU32>(1, std::min<PxU32>(threads, count / minItemsPerThread));
}

// body(begin, end) over [0, count); returns once all ranges are done.
template <class Body>
void parallelFor(PxU32 count, WorkerPool* pool, const Body& body, PxU32 minItemsPerThread = kMinLightItemsPerThread) {
  PxU32 ranges = workerThreads(count, pool, minItemsPerThread);
  if (ranges <= 1) {
    body(PxU32(0), count);
    return;
  }
  pool->run(count, ranges, body);
}

}  // namespace layer
}  // namespace physx
