/*
 * Loads the ADL module, binds its entry points into the global g_adl table from the ADL_ENTRY
 * list, and starts and stops the library under one shared mutex. The calls run in order:
 * loadModule, then bindRequired, which wipes the table unless every required entry resolves, then
 * bindOptional, then start. stopAndUnload destroys the library only if start succeeded, then
 * clears the table and frees the module.
 */
#include "adl/adl_library.h"

#include <cstdlib>

AdlEntryPoints g_adl = {};

namespace adl {
namespace {

bool g_started = false;

template <typename Fn>
Fn entryPoint(const ModuleCalls& calls, HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(calls.getProcAddress(module, name)));
}

}  // namespace

HMODULE loadModule(const ModuleCalls& calls) {
    HMODULE module = calls.loadLibrary("atiadlxx.dll");
    // NOTE: 32-bit programs on 64-bit Windows get only the "xy" build.
    if (!module)
        module = calls.loadLibrary("atiadlxy.dll");
    return module;
}

bool bindRequired(const ModuleCalls& calls, HMODULE module) {
    bool complete = true;
#define ADL_ENTRY(name, type, required)                               \
    if (required) {                                                   \
        g_adl.name##_I = entryPoint<adl::type>(calls, module, #name); \
        complete = complete && g_adl.name##_I != nullptr;             \
    }
#include "adl/adl_entry_points.inc"
#undef ADL_ENTRY
    // A partial set is cleared so that no caller finds some required entries bound and others
    // null.
    if (!complete)
        g_adl = AdlEntryPoints{};
    return complete;
}

void bindOptional(const ModuleCalls& calls, HMODULE module) {
#define ADL_ENTRY(name, type, required) \
    if (!(required))                    \
        g_adl.name##_I = entryPoint<adl::type>(calls, module, #name);
#include "adl/adl_entry_points.inc"
#undef ADL_ENTRY
}

bool start() {
    // Without a bound Create entry, from a failed bind or none at all, it returns false before
    // taking the lock.
    if (!g_adl.ADL_Main_Control_Create_I)
        return false;
    std::lock_guard<std::mutex> lock(callLock());
    g_started = g_adl.ADL_Main_Control_Create_I(AMD_Display_Library_MemoryAlloc, 1) == kOk;
    return g_started;
}

void stopAndUnload(const ModuleCalls& calls, HMODULE module) {
    std::lock_guard<std::mutex> lock(callLock());
    if (g_started && g_adl.ADL_Main_Control_Destroy_I)
        g_adl.ADL_Main_Control_Destroy_I();
    g_started = false;
    g_adl = AdlEntryPoints{};
    if (module)
        calls.freeLibrary(module);
}

std::mutex& callLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace adl

// This is the allocator handed to ADL on Create; sizes of zero or less give null without calling
// malloc.
void* __stdcall AMD_Display_Library_MemoryAlloc(int size) {
    return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
}
