/*
 * Pure functions for the CPU burner's numbers and text. They parse the typed worker count, and
 * they cap the count by memory with saturating 64-bit arithmetic. When the burner runs, its own
 * workers' memory is added back before capping. They also choose the first count offered and build
 * the status line. Callers pass in every memory figure; nothing here queries the system.
 */
#include "cpu_burner_rules.h"

#include <cctype>
#include <climits>
#include <cstdio>

int parseCpuBurnerThreadCount(const char* text)
{
    const char* p = text ? text : "";
    // Characters are cast to unsigned char because isspace and isdigit are undefined for negative
    // char values.
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // NOTE: accumulated by hand rather than with atoi, whose result for a
    // number beyond int is undefined.
    long long value = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p++ - '0');
        // Saturating at INT_MAX + 1 keeps further digits from overflowing long long, so
        // "99999999999999999999" reads as INT_MAX.
        if (value > INT_MAX)
            value = INT_MAX + 1ll;
    }
    // Any sign of minus, however large the number, and text without digits (value 0) both give 1.
    if (negative || value <= 0)
        return 1;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

namespace {

uint64_t lessOf(uint64_t bytes, uint64_t taken)
{
    return bytes > taken ? bytes - taken : 0;
}

uint64_t moreOf(uint64_t bytes, uint64_t given)
{
    return bytes > UINT64_MAX - given ? UINT64_MAX : bytes + given;
}

uint64_t timesOf(uint64_t count, uint64_t bytes)
{
    return bytes != 0 && count > UINT64_MAX / bytes ? UINT64_MAX : count * bytes;
}

} // namespace

int cpuBurnerThreadCap(const CpuBurnerMemory& memory, uint64_t test_reserve_bytes)
{
    // For example, 2 GiB free with no test and 2 MiB stacks leaves 1,879,048,192 bytes. Divided by
    // 26,097,152 bytes per worker, that gives a cap of 72.
    const uint64_t address_space =
        lessOf(lessOf(memory.available_address_space, kCpuBurnerMemoryHeadroomBytes), test_reserve_bytes);
    const uint64_t commit = lessOf(memory.available_commit, kCpuBurnerMemoryHeadroomBytes);
    const uint64_t usable = address_space < commit ? address_space : commit;
    const uint64_t per_worker =
        kCpuBurnerBufferCount * uint64_t(kCpuBurnerBufferBytes) + memory.stack_reserve_bytes;
    const uint64_t cap = usable / per_worker;
    // Even with no room, one worker is allowed.
    if (cap < 1)
        return 1;
    return cap > INT_MAX ? INT_MAX : static_cast<int>(cap);
}

int cpuBurnerCountCap(const CpuBurnerMemory& memory, uint64_t test_reserve_bytes, const CpuBurnerHolding& holding)
{
    // A negative live count is taken as 0, so its stacks add nothing.
    const uint64_t live = holding.live_workers > 0 ? static_cast<uint64_t>(holding.live_workers) : 0;
    CpuBurnerMemory without_burner = memory;
    without_burner.available_address_space = moreOf(moreOf(memory.available_address_space, holding.buffer_bytes),
                                                    timesOf(live, memory.stack_reserve_bytes));
    // NOTE: a stack is only reserved; of the commit the workers take their buffers.
    without_burner.available_commit = moreOf(memory.available_commit, holding.buffer_bytes);
    const int cap = cpuBurnerThreadCap(without_burner, test_reserve_bytes);
    // When stopped, running is 0 and the floor of 1 comes from cpuBurnerThreadCap. When running,
    // the count that runs is never cut.
    return cap > holding.running ? cap : holding.running;
}

int firstCpuBurnerThreadCount(int logical_processors)
{
    // A processor count of 0 or less (unknown) gives 1.
    return logical_processors < 2 ? 1 : logical_processors - 1;
}

void formatCpuBurnerStatus(const CpuBurnerSnapshot& snapshot, char* out, size_t size)
{
    switch (snapshot.phase) {
    case CpuBurnerPhase_Stopped:
        snprintf(out, size, "Status: [ stopped ]");
        return;
    case CpuBurnerPhase_Starting:
    case CpuBurnerPhase_Running:
    case CpuBurnerPhase_Stopping:
        break;
    }
    // With 7 asked and 2 failed, this gives "5 of 7". If the controller has ended or nothing
    // burns, the line says failed whatever the counts are.
    const int burning = snapshot.asked - snapshot.failed;
    if (snapshot.controller_done || burning <= 0)
        snprintf(out, size, "%s", kCpuBurnerStatusFailed);
    else if (snapshot.failed > 0)
        snprintf(out, size, "Status: [ %d of %d ]", burning, snapshot.asked);
    else
        snprintf(out, size, "Status: [ running ]");
}
