// Whether a test of the chosen size fits the GL and the process, decided
// before its window is made: a side the GL cannot draw, or buffers the
// address space cannot hold, would otherwise end the process inside the
// driver.
#pragma once

#include <cstdint>

// Address space the GL driver takes for its first test (compiled shaders,
// its threads), whatever the size. NOTE: a fur test took 158 MiB of it in
// the 32-bit build on llvmpipe with 8 threads (bench/test_memory); a driver
// runs more threads on larger machines, so three times that is kept.
constexpr uint64_t kTestDriverReserveBytes = 512ull * 1024 * 1024;
// Per pixel of the window: its colour and depth buffers, the render target's
// texture, depth and CPU copy, the scanner's two images. NOTE: measured at
// 25 to 28 bytes in the 32-bit build.
constexpr uint64_t kTestBytesPerPixel = 32;

// What a test of width x height needs of the address space.
uint64_t testAddressSpaceNeed(int width, int height);

enum TestFit {
    TestFit_Fits,
    TestFit_PastViewport,       // a side larger than the GL's largest viewport
    TestFit_PastAddressSpace,   // less address space left than the test needs
};

// `max_viewport_side` 0 or less: unknown, no limit.
TestFit judgeTestFit(int width, int height, int max_viewport_side, uint64_t available_address_space);
