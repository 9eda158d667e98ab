#include "app_platform.h"

namespace {

int win32MessageBox(HWND owner, const char* text, const char* title, UINT flags)
{
    return MessageBoxA(owner, text, title, flags);
}

void win32GetLocalTime(SYSTEMTIME* now)
{
    GetLocalTime(now);
}

DWORD win32GetModuleFileName(char* buffer, DWORD size)
{
    return GetModuleFileNameA(nullptr, buffer, size);
}

bool win32WriteNewFile(const char* path, const char* data, size_t size)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    while (ok && size > 0) {
        const DWORD chunk = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
        DWORD written = 0;
        ok = WriteFile(file, data, chunk, &written, nullptr) && written == chunk;
        data += written;
        size -= written;
    }
    // NOTE: flushed before the rename so a power cut cannot leave the renamed
    // file empty on file systems that reorder metadata and data writes.
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    if (!ok)
        DeleteFileA(path);
    return ok;
}

bool win32ReplaceFile(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool win32DeleteFile(const char* path)
{
    return DeleteFileA(path) != 0;
}

DWORD win32WaitForSingleObject(HANDLE object, DWORD ms)
{
    return WaitForSingleObject(object, ms);
}

} // namespace

constexpr AppPlatform kWin32AppPlatform = {
    win32MessageBox,
    win32GetLocalTime,
    win32GetModuleFileName,
    win32WriteNewFile,
    win32ReplaceFile,
    win32DeleteFile,
    win32WaitForSingleObject,
};

// NOTE: copied from a constant expression, so it is constant-initialised
// and valid before any static constructor runs.
AppPlatform g_app_platform = kWin32AppPlatform;
