#include "glframework/paired_workers.h"

namespace {

HANDLE startWin32(LPTHREAD_START_ROUTINE proc, void* param) {
  return CreateThread(nullptr, 0, proc, param, 0, nullptr);
}

void waitWin32(HANDLE thread) { WaitForSingleObject(thread, INFINITE); }

void closeWin32(HANDLE thread) { CloseHandle(thread); }

}  // namespace

const WorkerThreadApi kWin32WorkerThreads = {startWin32, waitWin32, closeWin32};

void runWorkerPair(const WorkerThreadApi& threads, LPTHREAD_START_ROUTINE proc, void* first,
                   void* second) {
  void* const params[2] = {first, second};
  HANDLE workers[2] = {threads.start(proc, first), threads.start(proc, second)};
  for (int i = 0; i < 2; ++i) {
    if (!workers[i]) proc(params[i]);
  }
  for (HANDLE worker : workers) {
    if (!worker) continue;
    threads.wait(worker);
    threads.close(worker);
  }
}
