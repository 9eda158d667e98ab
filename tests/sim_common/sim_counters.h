// Per-operation call counters of a simulated driver, read by tests and
// benchmarks through the driver's exports.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace simcommon {

class CallCounters {
 public:
  void bump(uint32_t id);
  uint32_t count(uint32_t id) const;
  uint32_t total() const;
  void reset();

 private:
  mutable std::mutex mutex_;
  std::map<uint32_t, uint32_t> counts_;
  uint32_t total_ = 0;
};

}  // namespace simcommon
