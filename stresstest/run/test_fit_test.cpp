/*
 * Checks how testAddressSpaceNeed sums the driver's reserve and the per-pixel buffers, clamping
 * huge sides, and how judgeTestFit tries the viewport limit before the address space.
 */
#include "test_fit.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

TEST(TestFit, NeedIsTheDriversReserveAndTheBuffersOfEachPixel)
{
    // 512 x 512 pixels at 32 bytes is 8 MiB, so the need comes to 520 MiB.
    EXPECT_EQ(testAddressSpaceNeed(512, 512), kTestDriverReserveBytes + 512ull * 512 * kTestBytesPerPixel);
    EXPECT_EQ(testAddressSpaceNeed(0, 600), kTestDriverReserveBytes);
    // A side of zero or less counts as zero pixels, leaving only the reserve.
    EXPECT_EQ(testAddressSpaceNeed(-5, 600), kTestDriverReserveBytes);
    // The largest sides neither wrap nor come out small.
    EXPECT_GT(testAddressSpaceNeed(INT_MAX, INT_MAX), 1ull << 62);
    // INT_MAX squared reaches the clamp, yet still comes out no smaller than a single INT_MAX row,
    // which does not.
    EXPECT_GE(testAddressSpaceNeed(INT_MAX, INT_MAX), testAddressSpaceNeed(INT_MAX, 1));
}

TEST(TestFit, SidesPastTheViewportAndBuffersPastTheAddressSpaceDoNotFit)
{
    const uint64_t two_gib = 2048 * kMiB;
    struct Case {
        int width, height, max_viewport;
        uint64_t available;
        TestFit fit;
    };
    // 16384 x 600 needs 300 MiB plus the 512 MiB reserve and fits in 2 GiB. The last two rows pin
    // the boundary: the check is strictly less-than, so exactly the need fits and one byte short
    // does not.
    const Case cases[] = {
        {512, 512, 16384, two_gib, TestFit_Fits},
        {16384, 16384, 16384, UINT64_MAX, TestFit_Fits},      // a 64-bit process
        {16384, 600, 16384, two_gib, TestFit_Fits},
        {1, 99999999, 16384, UINT64_MAX, TestFit_PastViewport},
        {99999999, 1, 16384, UINT64_MAX, TestFit_PastViewport},
        {2, 50000000, 16384, UINT64_MAX, TestFit_PastViewport},
        {1, 20000000, 16384, UINT64_MAX, TestFit_PastViewport},
        {16385, 1, 16384, UINT64_MAX, TestFit_PastViewport},
        {1, 99999999, 0, UINT64_MAX, TestFit_Fits},            // viewport unknown
        // The 32-bit build: 16384 x 16384 is 8 GiB of buffers.
        {16384, 16384, 16384, two_gib, TestFit_PastAddressSpace},
        // What a burner of 63 workers leaves a 32-bit process.
        {512, 512, 16384, 250 * kMiB, TestFit_PastAddressSpace},
        {512, 512, 16384, testAddressSpaceNeed(512, 512), TestFit_Fits},
        {512, 512, 16384, testAddressSpaceNeed(512, 512) - 1, TestFit_PastAddressSpace},
    };
    for (const Case& c : cases) {
        // The failure message shows the available space in whole MiB, rounded down.
        EXPECT_EQ(judgeTestFit(c.width, c.height, c.max_viewport, c.available), c.fit)
            << c.width << "x" << c.height << ", viewport " << c.max_viewport << ", " << c.available / kMiB
            << " MiB";
    }
}

} // namespace
