// What the test's start asks of the machine before it makes the window: the
// GL's largest viewport and the address space the process has left. Filled
// once with the Win32 implementation; tests swap in fakes and restore it.
#pragma once

#include <cstdint>

struct TestFitPlatform {
    int (*maxViewportSide)();   // as the program logs it at start; 0 when unknown
    bool (*availableAddressSpace)(uint64_t* bytes);
};

extern TestFitPlatform g_test_fit_platform;
extern const TestFitPlatform kWin32TestFitPlatform;
