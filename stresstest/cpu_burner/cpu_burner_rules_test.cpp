#include "cpu_burner_rules.h"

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
    // A 32-bit process with 2 GB free and 2 MB thread stacks: 256 MB stay
    // for the program, each worker takes 24,000,000 bytes and its stack.
    const int cap = cpuBurnerThreadCap(kTwoGiB, 2 * kMiB);
    EXPECT_EQ(cap, static_cast<int>((kTwoGiB - 256 * kMiB) / (24000000 + 2 * kMiB)));
    EXPECT_EQ(cap, 72);
    for (const char* text : {"1000", "99999999"})
        EXPECT_EQ(std::min(parseCpuBurnerThreadCount(text), cap), cap) << text;
    EXPECT_EQ(std::min(parseCpuBurnerThreadCount("7"), cap), 7);

    EXPECT_EQ(cpuBurnerThreadCap(0, 0), 1);
    EXPECT_EQ(cpuBurnerThreadCap(256 * kMiB, 0), 1);
    EXPECT_EQ(cpuBurnerThreadCap(256 * kMiB + 3 * 24000000, 0), 3);
    // A 64-bit process with 16 GB to commit.
    EXPECT_EQ(cpuBurnerThreadCap(16384 * kMiB, kMiB), static_cast<int>((16384 - 256) * kMiB / (24000000 + kMiB)));
    EXPECT_EQ(cpuBurnerThreadCap(UINT64_MAX, 0), INT_MAX);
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
    EXPECT_EQ(status(CpuBurnerPhase_Stopping, 3, 0, false), "Status: [ stopping ]");
    EXPECT_EQ(status(CpuBurnerPhase_Running, 7, 2, false), "Status: [ 5 of 7 ]");
    EXPECT_EQ(status(CpuBurnerPhase_Running, 3, 3, false), "Status: [ failed ]");
    EXPECT_EQ(status(CpuBurnerPhase_Running, 3, 0, true), "Status: [ failed ]");
}

} // namespace
