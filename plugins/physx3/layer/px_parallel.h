// Splits [0, count) into contiguous ranges, one per worker thread; small
// counts stay on the caller's thread, where a thread would cost more than
// it saves.
#pragma once

#include "px_math.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace physx {
namespace layer {

constexpr PxU32 kMinItemsPerThread = 2048;

// The threads a loop of count items would use.
inline PxU32 workerThreads(PxU32 count, PxU32 threads) {
  return std::max<PxU32>(1, std::min<PxU32>(threads, count / kMinItemsPerThread));
}

// body(begin, end) for each range; returns once all are done.
template <class Body>
void parallelFor(PxU32 count, PxU32 threads, const Body& body) {
  PxU32 workers = workerThreads(count, threads);
  if (workers <= 1) {
    body(PxU32(0), count);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  PxU32 chunk = (count + workers - 1) / workers;
  for (PxU32 w = 1; w < workers; ++w) {
    PxU32 begin = std::min(count, w * chunk), end = std::min(count, begin + chunk);
    pool.emplace_back([&body, begin, end] { body(begin, end); });
  }
  body(PxU32(0), std::min(count, chunk));
  for (std::thread& t : pool) t.join();
}

}  // namespace layer
}  // namespace physx
