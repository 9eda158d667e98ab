// Scoped holds of a slim reader/writer lock, exclusive or shared.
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

class SrwSharedGuard {
 public:
  explicit SrwSharedGuard(SRWLOCK* lock) : m_lock(lock) { AcquireSRWLockShared(m_lock); }
  ~SrwSharedGuard() { ReleaseSRWLockShared(m_lock); }
  SrwSharedGuard(const SrwSharedGuard&) = delete;
  SrwSharedGuard& operator=(const SrwSharedGuard&) = delete;

 private:
  SRWLOCK* m_lock;
};
