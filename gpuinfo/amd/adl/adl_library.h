// Loading, binding and starting the AMD Display Library, and the lock that
// serialises every call into it.
#pragma once

#include <windows.h>

#include <mutex>

#include "adl/adl_types.h"

// The library's entry points, resolved by name; null when not bound.
struct AdlEntryPoints {
#define ADL_ENTRY(name, type, required) adl::type name##_I;
#include "adl/adl_entry_points.inc"
#undef ADL_ENTRY
};

extern AdlEntryPoints g_adl;

namespace adl {

// How the library is found and bound; tests put their own loader here.
struct ModuleCalls {
    HMODULE (*loadLibrary)(const char* name);
    FARPROC (*getProcAddress)(HMODULE module, const char* name);
    BOOL (*freeLibrary)(HMODULE module);
};

extern const ModuleCalls kWin32ModuleCalls;

// "atiadlxx.dll", else "atiadlxy.dll"; null when neither loads.
HMODULE loadModule(const ModuleCalls& calls);

// Binds the required entry points into g_adl. When one is missing, g_adl is
// cleared and false is returned; the module stays loaded for the caller to
// release.
bool bindRequired(const ModuleCalls& calls, HMODULE module);

// Binds the optional entry points; a missing one stays null.
void bindOptional(const ModuleCalls& calls, HMODULE module);

// ADL_Main_Control_Create with our allocator; true when the library started.
bool start();

// ADL_Main_Control_Destroy when the library was started, then unloads the
// module and clears g_adl. The driver's cleanup must run while its code is
// still mapped.
void stopAndUnload(const ModuleCalls& calls, HMODULE module);

// NOTE: the library is not thread-safe, and the UI and monitoring threads
// both read sensors: hold this lock for every call into it.
std::mutex& callLock();

}  // namespace adl

// The allocation callback handed to the library: a C heap block, freed by
// whoever receives it with free().
void* __stdcall AMD_Display_Library_MemoryAlloc(int size);
