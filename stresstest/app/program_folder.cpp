/*
 * Finds the folder the program's module lives in: findProgramFolder asks g_app_platform for the
 * module path and hands it to programFolderFromModulePath, which copies everything up to its last
 * '\\' or '/'. Also defines the program-wide g_app_dir and g_black_brush.
 */
#include "program_folder.h"

#include "app_platform.h"

#include <cstring>

char g_app_dir[kAppDirSize] = {};
HBRUSH g_black_brush = nullptr;

bool programFolderFromModulePath(const char* module_path, char* out, size_t out_size)
{
    if (!out || out_size == 0)
        return false;
    out[0] = '\0';
    if (!module_path)
        return false;
    const char* last_separator = nullptr;
    for (const char* p = module_path; *p; ++p) {
        if (*p == '\\' || *p == '/')
            last_separator = p;
    }
    if (!last_separator)
        return false;
    const size_t length = static_cast<size_t>(last_separator - module_path) + 1;
    // The length counts the separator and must leave a byte for the terminator, so a 1024-byte
    // buffer takes at most 1023 characters; otherwise out stays empty.
    if (length >= out_size)
        return false;
    memcpy(out, module_path, length);
    out[length] = '\0';
    return true;
}

bool findProgramFolder(char* out, size_t out_size)
{
    if (out && out_size > 0)
        out[0] = '\0';
    // NOTE: larger than MAX_PATH so long-path installs still resolve; a
    // result that fills the buffer was cut and is not used.
    char module_path[kAppDirSize];
    const DWORD length = g_app_platform.getModuleFileName(module_path, sizeof(module_path));
    if (length == 0 || length >= sizeof(module_path))
        return false;
    module_path[length] = '\0';
    return programFolderFromModulePath(module_path, out, out_size);
}
