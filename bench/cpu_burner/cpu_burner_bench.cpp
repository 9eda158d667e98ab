// How well the CPU burner burns: each worker's busy share of its core (its
// thread's CPU time over the wall time) and its generator-call rate against
// a reference loop of the same passes run alone on one thread.
//
//   cpu_burner_bench.exe [workers] [seconds]
//
// workers defaults to min(logical processors - 1, 4), seconds to 5. Goals:
// busy share at least 98 %, rate at least 90 % of the reference. The
// machine's own load (all cores, from the system's idle time) is printed
// beside them: other programs on a shared machine take their share too.
#include "app_state.h"
#include "cpu_burner/cpu_burner.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kBusyGoal = 98.0;   // percent
constexpr double kRateGoal = 90.0;   // percent of the reference

double nowSeconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double toSeconds(const FILETIME& time)
{
    return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 1e-7;
}

// Kernel plus user time of a thread, in seconds; -1 when unknown.
double threadCpuSeconds(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return -1.0;
    return toSeconds(kernel) + toSeconds(user);
}

// Share of all processors busy since the last call, in percent.
struct MachineLoad {
    double idle = 0, total = 0;
    bool sample(double* busy_percent)
    {
        FILETIME idle_time, kernel_time, user_time;
        if (!GetSystemTimes(&idle_time, &kernel_time, &user_time))
            return false;
        const double now_idle = toSeconds(idle_time);
        // NOTE: the system's kernel time includes its idle time.
        const double now_total = toSeconds(kernel_time) + toSeconds(user_time);
        const bool have = total > 0 && now_total > total;
        if (have)
            *busy_percent = 100.0 * (1.0 - (now_idle - idle) / (now_total - total));
        idle = now_idle;
        total = now_total;
        return have;
    }
};

// The reference: the workers' loop (a pass, then a zero sleep) on one
// thread with no worker running.
struct ReferenceLoop {
    std::atomic<bool> run{true};
    std::atomic<uint32_t> passes{0};
};

DWORD WINAPI referenceThread(void* param)
{
    ReferenceLoop& loop = *static_cast<ReferenceLoop*>(param);
    srand(10);
    while (loop.run.load(std::memory_order_relaxed)) {
        runCpuBurnerPass();
        loop.passes.fetch_add(1, std::memory_order_relaxed);
        Sleep(0);
    }
    return 0;
}

// Generator calls per second of the reference loop over `seconds`.
double referenceRate(double seconds, double* busy_percent)
{
    ReferenceLoop loop;
    HANDLE thread = CreateThread(nullptr, 0, referenceThread, &loop, 0, nullptr);
    Sleep(200);   // past the thread's start
    const double cpu0 = threadCpuSeconds(thread), t0 = nowSeconds();
    const uint32_t passes0 = loop.passes.load();
    Sleep(static_cast<DWORD>(seconds * 1000));
    const double cpu1 = threadCpuSeconds(thread), t1 = nowSeconds();
    const uint32_t passes1 = loop.passes.load();
    loop.run = false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    *busy_percent = cpu0 < 0 ? -1.0 : 100.0 * (cpu1 - cpu0) / (t1 - t0);
    return static_cast<double>(passes1 - passes0) * kCpuBurnerCallsPerPass / (t1 - t0);
}

struct WorkerSample {
    double cpu;
    uint32_t passes;
};

int defaultWorkers()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const int spare = static_cast<int>(info.dwNumberOfProcessors) - 1;
    return std::max(1, std::min(spare, 4));
}

} // namespace

int main(int argc, char** argv)
{
    const int workers = argc > 1 ? std::max(1, atoi(argv[1])) : defaultWorkers();
    const double seconds = argc > 2 ? std::max(1.0, atof(argv[2])) : 5.0;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    printf("CPU burner bench: %d workers, %.0f s windows, %lu logical processors, %d-bit\n", workers, seconds,
           info.dwNumberOfProcessors, static_cast<int>(sizeof(void*) * 8));

    MachineLoad load;
    double machine_busy = -1;
    double reference_busy = 0;
    load.sample(&machine_busy);
    const double reference_before = referenceRate(seconds, &reference_busy);
    load.sample(&machine_busy);
    printf("reference loop alone: %.1f M calls/s, busy %.1f %% (machine busy %.0f %%)\n", reference_before / 1e6,
           reference_busy, machine_busy);

    std::vector<CpuBurnerWorker> records(static_cast<size_t>(workers));
    std::vector<HANDLE> threads;
    g_app.cpu_burner_running = true;
    for (CpuBurnerWorker& record : records)
        threads.push_back(CreateThread(nullptr, 0, cpuBurnerWorkerThread, &record, 0, nullptr));
    while (cpuBurnerWorkersBurning() < workers)
        Sleep(10);
    Sleep(200);

    std::vector<WorkerSample> first(records.size()), last(records.size());
    load.sample(&machine_busy);
    const double t0 = nowSeconds();
    for (size_t i = 0; i < records.size(); ++i)
        first[i] = {threadCpuSeconds(threads[i]), records[i].passes.load()};
    Sleep(static_cast<DWORD>(seconds * 1000));
    const double t1 = nowSeconds();
    for (size_t i = 0; i < records.size(); ++i)
        last[i] = {threadCpuSeconds(threads[i]), records[i].passes.load()};
    load.sample(&machine_busy);
    g_app.cpu_burner_running = false;
    waitForAllThreads(threads.data(), threads.size());
    for (HANDLE thread : threads)
        CloseHandle(thread);

    const double wall = t1 - t0;
    const double reference_after = referenceRate(seconds, &reference_busy);
    const double reference = (reference_before + reference_after) / 2;
    printf("reference loop alone afterwards: %.1f M calls/s; mean %.1f M calls/s\n", reference_after / 1e6,
           reference / 1e6);
    printf("workers together (machine busy %.0f %% of all processors):\n", machine_busy);
    printf("  worker   busy %%   M calls/s   rate vs reference %%\n");
    double busy_min = 1e9, rate_min = 1e9, busy_sum = 0, rate_sum = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const double busy = first[i].cpu < 0 ? -1.0 : 100.0 * (last[i].cpu - first[i].cpu) / wall;
        const double rate = static_cast<double>(last[i].passes - first[i].passes) * kCpuBurnerCallsPerPass / wall;
        const double share = 100.0 * rate / reference;
        printf("  %6zu   %6.1f   %9.1f   %6.1f\n", i + 1, busy, rate / 1e6, share);
        busy_min = std::min(busy_min, busy);
        rate_min = std::min(rate_min, share);
        busy_sum += busy;
        rate_sum += share;
    }
    const double n = static_cast<double>(records.size());
    printf("busy share: mean %.1f %%, lowest %.1f %% (goal >= %.0f %%)%s\n", busy_sum / n, busy_min, kBusyGoal,
           busy_min < 0 ? " - thread times unavailable" : "");
    printf("rate vs reference: mean %.1f %%, lowest %.1f %% (goal >= %.0f %%)\n", rate_sum / n, rate_min, kRateGoal);
    return 0;
}
