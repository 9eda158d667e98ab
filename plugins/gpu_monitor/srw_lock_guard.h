// Scoped exclusive hold of a slim reader/writer lock.
#pragma once

#include <windows.h>

class SrwExclusiveGuard {
 public:
  explicit SrwExclusiveGuard(SRWLOCK* lock) : m_lock(lock) { AcquireSRWLockExclusive(m_lock); }
  ~SrwExclusiveGuard() { ReleaseSRWLockExclusive(m_lock); }
  SrwExclusiveGuard(const SrwExclusiveGuard&) = delete;
  SrwExclusiveGuard& operator=(const SrwExclusiveGuard&) = delete;

 private:
  SRWLOCK* m_lock;
};
