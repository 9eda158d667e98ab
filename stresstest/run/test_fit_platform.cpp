/*
 * Answers the test's fit questions on Windows: the GL's largest viewport as Probix reports it, and
 * the process's free virtual address space.
 */
#include "test_fit_platform.h"

#include "probix.h"

#include <windows.h>

namespace {

int probixMaxViewportSide()
{
    return Probix::getGLMaxViewportSize();
}

bool win32AvailableAddressSpace(uint64_t* bytes)
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    // On failure it returns false and leaves *bytes unchanged.
    if (!GlobalMemoryStatusEx(&status))
        return false;
    *bytes = status.ullAvailVirtual;
    return true;
}

} // namespace

constexpr TestFitPlatform kWin32TestFitPlatform = {probixMaxViewportSide, win32AvailableAddressSpace};

TestFitPlatform g_test_fit_platform = kWin32TestFitPlatform;
