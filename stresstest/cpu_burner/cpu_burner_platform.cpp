/*
 * Win32 implementations of the burner's platform table. Threads come from CreateThread with the
 * default stack and memory from malloc and free. The memory figures come from GlobalMemoryStatusEx
 * plus the stack reserve in the executable's header, and the processor count comes from Probix.
 * g_cpu_burner_platform starts as a copy of the constant table, which tests overwrite and can copy
 * entries back from.
 */
#include "cpu_burner_platform.h"

#include "probix.h"

#include <cstdlib>

namespace {

HANDLE win32CreateThread(LPTHREAD_START_ROUTINE start, void* argument, DWORD flags, DWORD* id)
{
    return CreateThread(nullptr, 0, start, argument, flags, id);
}

void* win32Allocate(size_t bytes)
{
    return malloc(bytes);
}

void win32Release(void* block)
{
    free(block);
}

// A thread created with the default stack reserves what the program's own
// image header asks for.
uint64_t defaultStackReserve()
{
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // Headers that are not recognised give a stack of 0, and the cap then counts only the workers'
    // buffers.
    if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE)
        return 0;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return 0;
    return nt->OptionalHeader.SizeOfStackReserve;
}

bool win32QueryMemory(CpuBurnerMemory* memory)
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return false;
    // ullAvailVirtual is the process's unreserved address space, and ullAvailPageFile is what the
    // system can still commit.
    memory->available_address_space = status.ullAvailVirtual;
    memory->available_commit = status.ullAvailPageFile;
    memory->stack_reserve_bytes = defaultStackReserve();
    return true;
}

int probixLogicalProcessors()
{
    return Probix::getCPUNumLogicalCores();
}

} // namespace

constexpr CpuBurnerPlatform kWin32CpuBurnerPlatform = {
    win32CreateThread, win32Allocate, win32Release, win32QueryMemory, probixLogicalProcessors,
};

CpuBurnerPlatform g_cpu_burner_platform = kWin32CpuBurnerPlatform;
