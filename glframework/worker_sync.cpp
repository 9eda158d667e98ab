/*
 * Looks up kernel32's slim-lock and condition-variable calls once, and builds the workers' lock
 * and wake-up on them when all six are found, otherwise on a critical section and an auto-reset
 * event. Each cWorkerLock makes the choice through its m_api pointer. A cWorkerWake reads that
 * pointer and the slim lock from its lock, so the lock must be built first and must outlive the
 * wake.
 */
#include "glframework/worker_sync.h"

namespace {

// NOTE: through void*, as FARPROC's type differs from the calls' own.
template <typename Call>
void lookUp(HMODULE kernel32, const char* name, Call* call) {
  *call = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

// A missing name leaves its pointer null, and complete then sends every lock built on this api
// down the critical-section path.
SlimSyncApi lookUpSlimSync() {
  SlimSyncApi api = kNoSlimSync;
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  if (!kernel32) return api;
  lookUp(kernel32, "InitializeSRWLock", &api.initializeLock);
  lookUp(kernel32, "AcquireSRWLockExclusive", &api.acquireLock);
  lookUp(kernel32, "ReleaseSRWLockExclusive", &api.releaseLock);
  lookUp(kernel32, "InitializeConditionVariable", &api.initializeCondition);
  lookUp(kernel32, "SleepConditionVariableSRW", &api.sleepCondition);
  lookUp(kernel32, "WakeConditionVariable", &api.wakeCondition);
  return api;
}

}  // namespace

const SlimSyncApi kNoSlimSync = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

bool SlimSyncApi::complete() const {
  return initializeLock && acquireLock && releaseLock && initializeCondition && sleepCondition &&
         wakeCondition;
}

const SlimSyncApi& systemSlimSync() {
  // The function-local static makes the lookup happen on the first call only.
  static const SlimSyncApi api = lookUpSlimSync();
  return api;
}

// Keeps the address of api, so api must outlive the lock, as systemSlimSync's static and
// kNoSlimSync do.
cWorkerLock::cWorkerLock(const SlimSyncApi& api) : m_api(api.complete() ? &api : nullptr), m_slim() {
  if (m_api)
    m_api->initializeLock(&m_slim);
  else
    InitializeCriticalSection(&m_section);
}

cWorkerLock::~cWorkerLock() {
  if (!m_api) DeleteCriticalSection(&m_section);
}

void cWorkerLock::acquire() {
  if (m_api)
    m_api->acquireLock(&m_slim);
  else
    EnterCriticalSection(&m_section);
}

void cWorkerLock::release() {
  if (m_api)
    m_api->releaseLock(&m_slim);
  else
    LeaveCriticalSection(&m_section);
}

cWorkerWake::cWorkerWake(cWorkerLock& lock) : m_lock(lock), m_condition(), m_event(nullptr) {
  if (m_lock.m_api)
    m_lock.m_api->initializeCondition(&m_condition);
  else
    m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

cWorkerWake::~cWorkerWake() {
  if (m_event) CloseHandle(m_event);
}

void cWorkerWake::sleep() {
  if (m_lock.m_api) {
    // Flags of 0 select the exclusive mode, which matches acquireLock.
    m_lock.m_api->sleepCondition(&m_condition, &m_lock.m_slim, INFINITE, 0);
    return;
  }
  // NOTE: a wake between the release and the wait leaves the event set,
  // so it is not lost. Without an event (none could be made) the sleeper
  // yields and tests its condition again.
  m_lock.release();
  if (m_event)
    WaitForSingleObject(m_event, INFINITE);
  else
    Sleep(1);
  m_lock.acquire();
}

void cWorkerWake::wake() {
  if (m_lock.m_api)
    m_lock.m_api->wakeCondition(&m_condition);
  else if (m_event)
    SetEvent(m_event);
}
