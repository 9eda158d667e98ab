#include "app_platform.h"

#include <climits>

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

RenameResult win32RenameFile(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH))
        return Rename_Done;
    switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return Rename_TargetExists;
    case ERROR_FILE_NOT_FOUND:
        return Rename_SourceMissing;
    default:
        return Rename_Failed;
    }
}

bool win32AnsiFromUtf16(const char16_t* units, size_t count, char lost_character, std::string* text)
{
    text->clear();
    if (count == 0)
        return true;
    if (count > static_cast<size_t>(INT_MAX / 2))
        return false;
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(units);
    const int length = static_cast<int>(count);
    // NOTE: a best fit would turn a character into another one unseen ("ā"
    // into "a"). The UTF-8 code page holds every character and takes
    // neither the flag nor a character of its own for the lost ones.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char lost[2] = {lost_character, '\0'};
    const char* lost_form = utf8 ? nullptr : lost;
    const int size = WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, lost_form, nullptr);
    if (size <= 0)
        return false;
    text->resize(static_cast<size_t>(size));
    return WideCharToMultiByte(CP_ACP, flags, wide, length, &(*text)[0], size, lost_form, nullptr) == size;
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
    win32RenameFile,
    win32AnsiFromUtf16,
    win32WaitForSingleObject,
};

// NOTE: copied from a constant expression, so it is constant-initialised
// and valid before any static constructor runs.
AppPlatform g_app_platform = kWin32AppPlatform;
