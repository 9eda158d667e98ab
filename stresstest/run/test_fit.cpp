#include "test_fit.h"

uint64_t testAddressSpaceNeed(int width, int height)
{
    const uint64_t w = width > 0 ? static_cast<uint64_t>(width) : 0;
    const uint64_t h = height > 0 ? static_cast<uint64_t>(height) : 0;
    // Two sides below 2^31 make fewer than 2^62 pixels, whose bytes could
    // still wrap: the pixels are held where the sum stays in range.
    const uint64_t pixels = w * h;
    const uint64_t limit = (UINT64_MAX - kTestDriverReserveBytes) / kTestBytesPerPixel;
    return kTestDriverReserveBytes + (pixels < limit ? pixels : limit) * kTestBytesPerPixel;
}

TestFit judgeTestFit(int width, int height, int max_viewport_side, uint64_t available_address_space)
{
    if (max_viewport_side > 0 && (width > max_viewport_side || height > max_viewport_side))
        return TestFit_PastViewport;
    if (available_address_space < testAddressSpaceNeed(width, height))
        return TestFit_PastAddressSpace;
    return TestFit_Fits;
}
