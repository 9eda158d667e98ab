// Platform seam of the NVAPI layer: how the driver DLL is found. The product
// fills it with the Win32 loader; tests swap in fakes (a missing DLL, a DLL
// without the query export).
#pragma once

struct NvapiModuleApi {
    void* (*loadLibrary)(const char* name);
    void* (*getProcAddress)(void* module, const char* name);
    void (*freeLibrary)(void* module);
};

// LoadLibraryA, GetProcAddress and FreeLibrary.
const NvapiModuleApi& nvapiWin32ModuleApi();

// "nvapi64.dll" in 64-bit builds, "nvapi.dll" in 32-bit ones.
const char* nvapiDllName();
