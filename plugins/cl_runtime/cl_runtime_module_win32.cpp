// The Win32 table of the runtime loading seam: the only Windows calls of
// the runtime module, apart so that the loading logic builds anywhere.
#include "cl_runtime_module.h"

#include <windows.h>

namespace kova_cl {

namespace {

void* win32_load_library(const wchar_t* name) { return LoadLibraryW(name); }

void* win32_get_proc_address(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void win32_free_library(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

const ClModuleApi kWin32ModuleApi = {win32_load_library, win32_get_proc_address,
                                     win32_free_library};

}  // namespace

const ClModuleApi& cl_win32_module_api() { return kWin32ModuleApi; }

}  // namespace kova_cl
