// The lock and wake-ups of the paired workers. Where kernel32 has slim locks
// and condition variables (Windows Vista on) they are used: under Wine they
// wait in user space, where an event costs a server round trip per signal
// and per wait. Windows XP has neither, so they are looked up at run time and
// a critical section with auto-reset events stands in, with the same
// behaviour for the one sleeper each wake-up has.
#pragma once

#include <windows.h>

// kernel32's slim-lock and condition-variable calls; all null where the
// system lacks them.
struct SlimSyncApi {
  VOID(WINAPI* initializeLock)(PSRWLOCK lock);
  VOID(WINAPI* acquireLock)(PSRWLOCK lock);
  VOID(WINAPI* releaseLock)(PSRWLOCK lock);
  VOID(WINAPI* initializeCondition)(PCONDITION_VARIABLE condition);
  BOOL(WINAPI* sleepCondition)(PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD ms, ULONG flags);
  VOID(WINAPI* wakeCondition)(PCONDITION_VARIABLE condition);

  bool complete() const;
};

// The system's calls, looked up once by name.
const SlimSyncApi& systemSlimSync();
// No slim calls: the Windows XP way everywhere.
extern const SlimSyncApi kNoSlimSync;

class cWorkerLock {
 public:
  // Slim when every call of api is there, else a critical section.
  explicit cWorkerLock(const SlimSyncApi& api);
  ~cWorkerLock();
  cWorkerLock(const cWorkerLock&) = delete;
  cWorkerLock& operator=(const cWorkerLock&) = delete;

  void acquire();
  void release();
  bool isSlim() const { return m_api != nullptr; }

 private:
  friend class cWorkerWake;
  const SlimSyncApi* m_api;  // null: the critical section
  SRWLOCK m_slim;
  CRITICAL_SECTION m_section;
};

// A wake-up that one thread at a time sleeps on while holding its lock.
class cWorkerWake {
 public:
  explicit cWorkerWake(cWorkerLock& lock);
  ~cWorkerWake();
  cWorkerWake(const cWorkerWake&) = delete;
  cWorkerWake& operator=(const cWorkerWake&) = delete;

  // Called with the lock held: lets it go while asleep and holds it again on
  // return. It may return without a wake, so the sleeper tests its
  // condition in a loop.
  void sleep();
  // Wakes the sleeper, or the next sleep when nobody sleeps yet (the XP
  // way; a slim wake then just finds the condition already true).
  void wake();

 private:
  cWorkerLock& m_lock;
  CONDITION_VARIABLE m_condition;
  HANDLE m_event;  // auto-reset; the XP way only
};

// Holds a worker lock for one scope.
class cWorkerLockScope {
 public:
  explicit cWorkerLockScope(cWorkerLock& lock) : m_lock(lock) { m_lock.acquire(); }
  ~cWorkerLockScope() { m_lock.release(); }
  cWorkerLockScope(const cWorkerLockScope&) = delete;
  cWorkerLockScope& operator=(const cWorkerLockScope&) = delete;

 private:
  cWorkerLock& m_lock;
};
