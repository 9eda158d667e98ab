#include "cpu_burner_rules.h"

#include "test_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kTwoGiB = 2048 * kMiB;

TEST(CpuBurnerCount, ReadsLikeADecimalIntegerAndNeverBelowOne)
{
    const struct {
        const char* text;
        int count;
    } cases[] = {
        {"", 1},          {"0", 1},        {"-3", 1},       {"abc", 1},
        {"1", 1},         {"7", 7},        {"  12", 12},    {"+4", 4},
        {"12abc", 12},    {"1000", 1000},  {"99999999", 99999999},
        {"99999999999999999999", INT_MAX}, {"-99999999999999999999", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCpuBurnerThreadCount(c.text), c.count) << '"' << c.text << '"';
    EXPECT_EQ(parseCpuBurnerThreadCount(nullptr), 1);
}

TEST(CpuBurnerCount, IsCappedByTheMemoryEachWorkerHolds)
{
    // A 32-bit process with 2 GB free, 2 MB thread stacks and no test to
    // keep room for: 256 MB stay for the program, each worker takes
    // 24,000,000 bytes and its stack.
    const CpuBurnerMemory two_gib = {kTwoGiB, 16384 * kMiB, 2 * kMiB};
    const int cap = cpuBurnerThreadCap(two_gib, 0);
    EXPECT_EQ(cap, static_cast<int>((kTwoGiB - 256 * kMiB) / (24000000 + 2 * kMiB)));
    EXPECT_EQ(cap, 72);
    for (const char* text : {"1000", "99999999"})
        EXPECT_EQ(std::min(parseCpuBurnerThreadCount(text), cap), cap) << text;
    EXPECT_EQ(std::min(parseCpuBurnerThreadCount("7"), cap), 7);

    const struct {
        uint64_t address_space, commit, stack;
        int cap;
    } cases[] = {
        {0, 0, 0, 1},
        {256 * kMiB, UINT64_MAX, 0, 1},
        {256 * kMiB + 3 * 24000000, UINT64_MAX, 0, 3},
        {UINT64_MAX, 256 * kMiB + 3 * 24000000, 0, 3},   // the commit runs out first
        {UINT64_MAX, UINT64_MAX, 0, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cpuBurnerThreadCap({c.address_space, c.commit, c.stack}, 0), c.cap)
            << c.address_space << " " << c.commit;
}

// A 32-bit process: the workers leave the GL driver and a test at the chosen
// size the address space they need, besides the program's headroom; 63
// workers beside a test at the default size (what a 64-thread machine is
// offered) no longer fit. A 64-bit process keeps its cap, which its commit
// sets whatever the test needs.
TEST(CpuBurnerCount, KeepsTheAddressSpaceATestNeeds)
{
    const uint64_t stack = 2 * kMiB;
    const uint64_t per_worker = 24000000 + stack;
    const struct {
        const char* what;
        uint64_t address_space, commit;
        int width, height;
        int cap;
    } cases[] = {
        // 1886 MiB: what the 32-bit build has left at start under Wine.
        {"32-bit, 512x512", 1886 * kMiB, 16384 * kMiB, 512, 512, 44},
        {"32-bit, 2 GiB, 512x512", kTwoGiB, 16384 * kMiB, 512, 512, 51},
        {"32-bit, 2 GiB, 1920x1080", kTwoGiB, 16384 * kMiB, 1920, 1080, 48},
        {"32-bit, 2 GiB, 4096x4096", kTwoGiB, 16384 * kMiB, 4096, 4096, 30},
        {"64-bit, 16 GiB to commit, 512x512", 1ull << 47, 16384 * kMiB, 512, 512, 648},
        {"64-bit, 16 GiB to commit, 16384x16384", 1ull << 47, 16384 * kMiB, 16384, 16384, 648},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t need = testAddressSpaceNeed(c.width, c.height);
        const int cap = cpuBurnerThreadCap({c.address_space, c.commit, stack}, need);
        EXPECT_EQ(cap, c.cap);
        if (cap > 1 && c.address_space < c.commit) {
            EXPECT_GE(c.address_space - cap * per_worker, 256 * kMiB + need);
        }
        EXPECT_EQ(cpuBurnerThreadCap({c.address_space, c.commit, stack}, need),
                  cpuBurnerThreadCap({c.address_space - need, c.commit, stack}, 0));
    }
    EXPECT_LT(cpuBurnerThreadCap({1886 * kMiB, 16384 * kMiB, stack}, testAddressSpaceNeed(512, 512)), 63);
    EXPECT_EQ(cpuBurnerThreadCap({1ull << 47, 16384 * kMiB, kMiB}, testAddressSpaceNeed(512, 512)),
              static_cast<int>((16384 - 256) * kMiB / (24000000 + kMiB)));
}

// The memory query sees what the running burner's workers hold as taken:
// counted back, the count that runs is kept and a larger one is capped as
// at the start; a stopped burner is capped as before.
TEST(CpuBurnerCount, TheRunningBurnersOwnMemoryCountsAsAvailableToIt)
{
    const uint64_t stack = 2 * kMiB;
    const uint64_t buffers = 24000000;
    const uint64_t need = testAddressSpaceNeed(512, 512);
    const uint64_t commit = 16384 * kMiB;
    const int at_start = cpuBurnerThreadCap({kTwoGiB, commit, stack}, need);
    ASSERT_EQ(at_start, 51);
    // What `workers` of the burner's own take from a 32-bit process with 2 GiB
    // free, `holding` of them with their buffers.
    const auto taken = [&](int workers, int holding) {
        return CpuBurnerMemory{kTwoGiB - workers * stack - holding * buffers, commit - holding * buffers, stack};
    };
    const struct {
        const char* what;
        CpuBurnerMemory memory;
        CpuBurnerHolding holding;
        int cap;
    } cases[] = {
        {"stopped", {kTwoGiB, commit, stack}, {0, 0, 0}, at_start},
        {"running at the cap", taken(51, 51), {51, 51, 51 * buffers}, 51},
        {"running below the cap", taken(20, 20), {20, 20, 20 * buffers}, 51},
        {"starting: every stack, ten workers' buffers", taken(51, 10), {51, 51, 10 * buffers}, 51},
        // A test beside the burner took its room, which the cap keeps again.
        {"running at the cap, a test beside it",
         {kTwoGiB - 51 * (stack + buffers) - need, commit - 51 * buffers - need, stack},
         {51, 51, 51 * buffers}, 51},
        {"64-bit: the commit sets the cap",
         {1ull << 47, commit - 100 * buffers, stack}, {100, 100, 100 * buffers}, 648},
        {"sums past 64 bits do not wrap", {UINT64_MAX - 1, UINT64_MAX - 1, stack}, {7, INT_MAX, UINT64_MAX}, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cpuBurnerCountCap(c.memory, need, c.holding), c.cap);
    }
    // Without its workers' memory the running burner would be capped far
    // below what it runs, and beside a test even with it.
    EXPECT_EQ(cpuBurnerThreadCap(taken(51, 51), need), 1);
    EXPECT_LT(cpuBurnerThreadCap({kTwoGiB - need, commit, stack}, need), 51);
}

TEST(CpuBurnerCount, FirstOffersOneLessThanTheLogicalProcessors)
{
    const struct {
        int logical, offered;
    } cases[] = {{8, 7}, {16, 15}, {2, 1}, {1, 1}, {0, 1}, {-1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(firstCpuBurnerThreadCount(c.logical), c.offered) << c.logical;
}

std::string status(CpuBurnerPhase phase, int asked, int failed, bool controller_done)
{
    char text[kCpuBurnerStatusSize];
    formatCpuBurnerStatus({phase, asked, failed, controller_done}, text, sizeof(text));
    return text;
}

TEST(CpuBurnerStatus, SaysWhetherEveryWorkerBurns)
{
    EXPECT_EQ(status(CpuBurnerPhase_Stopped, 3, 0, true), "Status: [ stopped ]");
    EXPECT_EQ(status(CpuBurnerPhase_Stopped, 3, 3, true), "Status: [ stopped ]");
    EXPECT_EQ(status(CpuBurnerPhase_Running, 3, 0, false), "Status: [ running ]");
    EXPECT_EQ(status(CpuBurnerPhase_Starting, 3, 0, false), "Status: [ running ]");
    EXPECT_EQ(status(CpuBurnerPhase_Stopping, 3, 0, false), "Status: [ running ]");
    EXPECT_EQ(status(CpuBurnerPhase_Running, 7, 2, false), "Status: [ 5 of 7 ]");
    EXPECT_EQ(status(CpuBurnerPhase_Running, 3, 3, false), "Status: [ failed ]");
    EXPECT_EQ(status(CpuBurnerPhase_Running, 3, 0, true), "Status: [ failed ]");
}

} // namespace
