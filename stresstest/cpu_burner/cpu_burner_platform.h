// The Windows facilities the CPU burner uses and its tests must vary: thread
// creation, the workers' memory, the memory the process can still allocate
// and the processor count. Filled once with the Win32 implementation; tests
// swap in fakes and restore it.
#pragma once

#include "cpu_burner_rules.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct CpuBurnerPlatform {
    // As CreateThread with the default stack; null on failure (GetLastError set).
    HANDLE (*createThread)(LPTHREAD_START_ROUTINE start, void* argument, DWORD flags, DWORD* id);
    void* (*allocate)(size_t bytes);   // null on failure
    void (*release)(void* block);      // null is allowed
    bool (*queryMemory)(CpuBurnerMemory* memory);
    int (*logicalProcessors)();        // 0 when unknown
};

// Constant-initialised, so it is usable from static constructors.
extern CpuBurnerPlatform g_cpu_burner_platform;
extern const CpuBurnerPlatform kWin32CpuBurnerPlatform;
