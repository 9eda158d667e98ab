#include "cpu_burner.h"

#include "app_log.h"
#include "app_state.h"
#include "cpu_burner_dialog_ids.h"
#include "cpu_burner_platform.h"

#include <commctrl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kPassesBetweenRestarts = 1000000;
constexpr int kCallsPerHalfPass = 500000;
constexpr unsigned kWorkerSeed = 10;
constexpr int kWarmUpCalls = 16;
constexpr int kWorkerMegabytes = static_cast<int>(kCpuBurnerBufferCount * kCpuBurnerBufferBytes / 1000000);
constexpr DWORD kProgressPeriodMs = 100;

std::atomic<int> s_phase{CpuBurnerPhase_Stopped};
std::atomic<int> s_asked{0};
std::atomic<int> s_failed{0};
std::atomic<bool> s_controller_done{false};
std::atomic<int> s_burning{0};
std::atomic<int> s_live_workers{0};    // worker threads created and not yet ended
std::atomic<int> s_buffers_held{0};    // worker buffers allocated and not yet released

// [SECTION] Talking to the dialog without waiting for it

void notifyDialog()
{
    HWND dialog = g_app.cpu_burner_dialog.load();
    if (dialog)
        PostMessageA(dialog, kCpuBurnerStateMessage, 0, 0);
}

void postToProgressBar(UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND dialog = g_app.cpu_burner_dialog.load();
    HWND bar = dialog ? GetDlgItem(dialog, IDC_CPU_BURNER_PROGRESS) : nullptr;
    if (bar)
        PostMessageA(bar, message, wparam, lparam);
}

// [SECTION] Memory

template <typename T>
T* allocateArray(int count)
{
    if (count <= 0 || static_cast<size_t>(count) > SIZE_MAX / sizeof(T))
        return nullptr;
    void* block = g_cpu_burner_platform.allocate(static_cast<size_t>(count) * sizeof(T));
    if (!block)
        return nullptr;
    T* items = static_cast<T*>(block);
    for (int i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

template <typename T>
void releaseArray(T* items, int count)
{
    if (!items)
        return;
    for (int i = 0; i < count; ++i)
        items[i].~T();
    g_cpu_burner_platform.release(items);
}

bool allocateWorkerBuffers(void* (&buffers)[kCpuBurnerBufferCount])
{
    for (void*& buffer : buffers) {
        buffer = g_cpu_burner_platform.allocate(kCpuBurnerBufferBytes);
        if (!buffer)
            return false;
        s_buffers_held.fetch_add(1);
    }
    return true;
}

void releaseWorkerBuffers(void* (&buffers)[kCpuBurnerBufferCount])
{
    for (void*& buffer : buffers) {
        if (!buffer)
            continue;
        g_cpu_burner_platform.release(buffer);
        buffer = nullptr;
        s_buffers_held.fetch_sub(1);
    }
}

// [SECTION] Worker

void burn(CpuBurnerWorker& record)
{
    while (g_app.cpu_burner_running.load(std::memory_order_relaxed)) {
        for (int pass = 0; pass < kPassesBetweenRestarts; ++pass) {
            if (!g_app.cpu_burner_running.load(std::memory_order_relaxed))
                break;
            runCpuBurnerPass();
            record.passes.fetch_add(1, std::memory_order_relaxed);
            // NOTE: gives the rest of the slice to other ready threads of
            // the same priority, so the UI and render threads stay responsive.
            Sleep(0);
        }
    }
}

// [SECTION] Controller

// Creates up to `count` suspended workers until a stop arrives; handles and
// records of the created ones fill the arrays from the front.
int createWorkers(HANDLE* handles, CpuBurnerWorker* records, int count)
{
    int created = 0;
    for (int i = 0; i < count; ++i) {
        if (!g_app.cpu_burner_running.load())
            break;
        HANDLE worker = g_cpu_burner_platform.createThread(cpuBurnerWorkerThread, &records[created],
                                                           CREATE_SUSPENDED, nullptr);
        if (!worker) {
            writeLog("CPU burner - unable to create worker thread %d of %d (error %lu)", i + 1, count,
                     GetLastError());
            s_failed.fetch_add(1);
            continue;
        }
        s_live_workers.fetch_add(1);
        handles[created++] = worker;
    }
    return created;
}

HANDLE startProgressThread()
{
    // NOTE: raised here, before the thread exists, so a stop that comes
    // before the thread runs cannot be undone by it.
    g_app.cpu_burner_progress_running = true;
    HANDLE progress = g_cpu_burner_platform.createThread(cpuBurnerProgressThread, nullptr, 0, nullptr);
    if (!progress) {
        g_app.cpu_burner_progress_running = false;
        writeLog("CPU burner - unable to create the progress thread (error %lu)", GetLastError());
    }
    return progress;
}

void stopProgressThread(HANDLE progress)
{
    g_app.cpu_burner_progress_running = false;
    if (!progress)
        return;
    WaitForSingleObject(progress, INFINITE);
    CloseHandle(progress);
}

// Runs the workers of one start to their end; false when they could not
// all be waited for (their records must then stay allocated).
bool runWorkers(HANDLE* handles, CpuBurnerWorker* records, int count)
{
    const int created = createWorkers(handles, records, count);
    HANDLE progress = startProgressThread();
    for (int i = 0; i < created; ++i)
        ResumeThread(handles[i]);
    notifyDialog();
    const bool ended = waitForAllThreads(handles, static_cast<size_t>(created));
    if (!ended)
        writeLog("CPU burner - waiting for the worker threads failed (error %lu)", GetLastError());
    for (int i = 0; ended && i < created; ++i) {
        writeLog("CPU burner - worker thread %lu killed", records[i].thread_id.load());
        CloseHandle(handles[i]);
    }
    stopProgressThread(progress);
    return ended;
}

} // namespace

// [SECTION] Thread functions

DWORD WINAPI cpuBurnerMainThread(void*)
{
    const DWORD id = GetCurrentThreadId();
    writeLog("CPU burner - starting main thread %lu", id);
    postToProgressBar(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    postToProgressBar(PBM_SETSTEP, 10, 0);
    postToProgressBar(PBM_SETPOS, 0, 0);

    // NOTE: the count taken at the start, not the setting, which the dialog
    // may change meanwhile.
    const int count = s_asked.load();
    HANDLE* handles = allocateArray<HANDLE>(count);
    CpuBurnerWorker* records = allocateArray<CpuBurnerWorker>(count);
    if (handles && records) {
        if (runWorkers(handles, records, count)) {
            releaseArray(handles, count);
            releaseArray(records, count);
        }
    } else {
        writeLog("CPU burner - not enough memory for %d worker threads", count);
        s_failed.store(count);
        releaseArray(handles, count);
        releaseArray(records, count);
    }
    s_controller_done = true;
    writeLog("CPU burner - main thread %lu stopped", id);
    notifyDialog();
    return 0;
}

DWORD WINAPI cpuBurnerWorkerThread(void* param)
{
    CpuBurnerWorker& record = *static_cast<CpuBurnerWorker*>(param);
    const DWORD id = GetCurrentThreadId();
    record.thread_id = id;
    writeLog("CPU burner - starting worker thread %lu", id);
    // NOTE: the runtime library keeps the generator's state per thread.
    srand(kWorkerSeed);
    void* buffers[kCpuBurnerBufferCount] = {};
    if (allocateWorkerBuffers(buffers)) {
        memset(buffers[0], 0, kCpuBurnerBufferBytes);
        for (int i = 0; i < kWarmUpCalls; ++i)
            rand();
        s_burning.fetch_add(1);
        burn(record);
        s_burning.fetch_sub(1);
    } else {
        record.failed = true;
        s_failed.fetch_add(1);
        writeLog("CPU burner - worker thread %lu: not enough memory for its %d MB", id, kWorkerMegabytes);
        notifyDialog();
    }
    writeLog("CPU burner - worker thread %lu stopped", id);
    releaseWorkerBuffers(buffers);
    s_live_workers.fetch_sub(1);
    return 0;
}

DWORD WINAPI cpuBurnerProgressThread(void*)
{
    for (;;) {
        // NOTE: posted, never sent: the UI thread may be waiting in
        // stopCpuBurner for the controller, which waits for this thread.
        postToProgressBar(PBM_STEPIT, 0, 0);
        if (!g_app.cpu_burner_progress_running.load())
            return 0;
        Sleep(kProgressPeriodMs);
    }
}

void runCpuBurnerPass()
{
    for (int i = 0; i < kCallsPerHalfPass; ++i)
        rand();
    for (int i = 0; i < kCallsPerHalfPass; ++i)
        rand();
    rand();
    rand();
}

bool waitForAllThreads(const HANDLE* threads, size_t count)
{
    bool ok = true;
    for (size_t first = 0; first < count; first += MAXIMUM_WAIT_OBJECTS) {
        const DWORD group = static_cast<DWORD>(count - first < MAXIMUM_WAIT_OBJECTS ? count - first
                                                                                     : MAXIMUM_WAIT_OBJECTS);
        const DWORD result = WaitForMultipleObjects(group, threads + first, TRUE, INFINITE);
        if (result < WAIT_OBJECT_0 + group)
            continue;
        // NOTE: should the group's wait fail, each thread is waited for alone.
        for (DWORD i = 0; i < group; ++i) {
            if (WaitForSingleObject(threads[first + i], INFINITE) != WAIT_OBJECT_0)
                ok = false;
        }
    }
    return ok;
}

// [SECTION] Start and stop

bool startCpuBurner()
{
    int expected = CpuBurnerPhase_Stopped;
    if (!s_phase.compare_exchange_strong(expected, CpuBurnerPhase_Starting))
        return false;
    s_asked = g_app.cpu_burner_thread_count < 1 ? 1 : g_app.cpu_burner_thread_count;
    s_failed = 0;
    s_controller_done = false;
    // NOTE: raised here rather than by the controller, so a stop that comes
    // before the controller runs still stops everything.
    g_app.cpu_burner_running = true;
    HANDLE controller = g_cpu_burner_platform.createThread(cpuBurnerMainThread, nullptr, 0, nullptr);
    if (!controller) {
        const DWORD error = GetLastError();
        g_app.cpu_burner_running = false;
        writeLog("CPU burner - unable to start the main thread (error %lu)", error);
        s_phase = CpuBurnerPhase_Stopped;
        return false;
    }
    g_app.cpu_burner_thread = controller;
    s_phase = CpuBurnerPhase_Running;
    return true;
}

void stopCpuBurner()
{
    for (;;) {
        int phase = s_phase.load();
        if (phase == CpuBurnerPhase_Stopped)
            return;
        if (phase == CpuBurnerPhase_Running &&
            s_phase.compare_exchange_strong(phase, CpuBurnerPhase_Stopping))
            break;
        // Another thread is starting or stopping the burner: wait for it.
        Sleep(1);
    }
    g_app.cpu_burner_running = false;
    HANDLE controller = g_app.cpu_burner_thread;
    if (controller) {
        WaitForSingleObject(controller, INFINITE);
        CloseHandle(controller);
        g_app.cpu_burner_thread = nullptr;
    }
    s_phase = CpuBurnerPhase_Stopped;
    notifyDialog();
}

CpuBurnerPhase cpuBurnerPhase()
{
    return static_cast<CpuBurnerPhase>(s_phase.load());
}

CpuBurnerSnapshot cpuBurnerSnapshot()
{
    CpuBurnerSnapshot snapshot;
    snapshot.phase = cpuBurnerPhase();
    snapshot.asked = s_asked.load();
    snapshot.failed = s_failed.load();
    snapshot.controller_done = s_controller_done.load();
    return snapshot;
}

int cpuBurnerWorkersBurning()
{
    return s_burning.load();
}

CpuBurnerHolding cpuBurnerHolding()
{
    CpuBurnerHolding holding;
    holding.running = s_phase.load() == CpuBurnerPhase_Stopped ? 0 : s_asked.load();
    holding.live_workers = s_live_workers.load();
    holding.buffer_bytes = static_cast<uint64_t>(s_buffers_held.load()) * kCpuBurnerBufferBytes;
    return holding;
}
