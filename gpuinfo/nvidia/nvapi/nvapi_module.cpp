/*
 * Connects the NVAPI layer to the Win32 loader. Three thin wrappers cast between void pointers and
 * HMODULE, nvapiWin32ModuleApi returns one function-local static table of them, and nvapiDllName
 * picks the DLL by pointer width.
 */
#include "nvapi_module.h"

#include <windows.h>

namespace {

void* win32LoadLibrary(const char* name) {
    return reinterpret_cast<void*>(LoadLibraryA(name));
}

void* win32GetProcAddress(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void win32FreeLibrary(void* module) {
    FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace

const NvapiModuleApi& nvapiWin32ModuleApi() {
    static const NvapiModuleApi api = {win32LoadLibrary, win32GetProcAddress, win32FreeLibrary};
    return api;
}

const char* nvapiDllName() {
    return sizeof(void*) == 8 ? "nvapi64.dll" : "nvapi.dll";
}
