/*
 * Counts calls per 32-bit id and in total behind one mutex, so driver threads can bump while a
 * test reads or resets. An id never bumped reads 0 without being added to the map.
 */
#include "sim_counters.h"

namespace simcommon {

void CallCounters::bump(uint32_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++counts_[id];
  ++total_;
}

uint32_t CallCounters::count(uint32_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = counts_.find(id);
  return it == counts_.end() ? 0 : it->second;
}

uint32_t CallCounters::total() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total_;
}

void CallCounters::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  counts_.clear();
  total_ = 0;
}

}  // namespace simcommon
