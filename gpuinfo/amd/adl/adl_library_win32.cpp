// The Win32 loader of the AMD Display Library: the only Windows calls of the
// library's loading, apart so that binding and start-up build anywhere.
#include "adl/adl_library.h"

namespace adl {
namespace {

HMODULE win32LoadLibrary(const char* name) { return LoadLibraryA(name); }
FARPROC win32GetProcAddress(HMODULE module, const char* name) {
    return GetProcAddress(module, name);
}
BOOL win32FreeLibrary(HMODULE module) { return FreeLibrary(module); }

}  // namespace

const ModuleCalls kWin32ModuleCalls = {win32LoadLibrary, win32GetProcAddress, win32FreeLibrary};

}  // namespace adl
