// The Windows facilities the application frame needs and tests must vary:
// message boxes, the clock, waiting, the module path, file replacement and
// renaming, and text in the ANSI code page. Filled once with the Win32
// implementation; tests swap in fakes and restore it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

enum RenameResult {
    Rename_Done,
    Rename_TargetExists,    // a file already has the new name
    Rename_SourceMissing,   // no file has the old name
    Rename_Failed,
};

struct AppPlatform {
    int (*messageBox)(HWND owner, const char* text, const char* title, UINT flags);
    void (*getLocalTime)(SYSTEMTIME* now);
    // Writes the module path of the program; returns its length, or `size`
    // when the buffer was too small (as GetModuleFileNameA does).
    DWORD (*getModuleFileName)(char* buffer, DWORD size);
    // Creates or truncates `path` and writes all of `data`; false on any
    // short write, in which case the partial file is removed.
    bool (*writeNewFile)(const char* path, const char* data, size_t size);
    // Renames `from` over `to`, replacing it in one step.
    bool (*replaceFile)(const char* from, const char* to);
    bool (*deleteFile)(const char* path);
    // Renames `from` to `to`; never replaces a file named `to`.
    RenameResult (*renameFile)(const char* from, const char* to);
    // UTF-16 text in the ANSI code page, the one the program's texts are
    // in; each character that has no form there becomes `lost_character`.
    // False when the text cannot be converted at all.
    bool (*ansiFromUtf16)(const char16_t* units, size_t count, char lost_character, std::string* text);
    // Waits at most `ms` milliseconds for `object`, as WaitForSingleObject.
    DWORD (*waitForSingleObject)(HANDLE object, DWORD ms);
};

// Constant-initialised, so it is usable from static constructors of any
// priority.
extern AppPlatform g_app_platform;

// The Win32 implementation, for tests that restore or wrap single members.
extern const AppPlatform kWin32AppPlatform;
