/*
 * Launches a program stored as a raw-data resource of this module. It finds the resource's bytes
 * and writes them to a new numbered file vantix_N.exe in the temporary folder. It then starts that
 * file as a process. The file counter is shared across launches and only grows, and a name that
 * already exists is skipped for the next number. Any failure returns false, and a file whose write
 * or close fails is deleted.
 */
#include "extras/monitor_launcher.h"

#include "app_log.h"
#include "app_state.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kTempFolderSize = 1024;
// RT_RCDATA in its ANSI form.
const char* const kRawDataType = MAKEINTRESOURCEA(10);
// Names tried by one launch before it gives up: enough for any number of
// earlier runs' files, few enough to end at once in a folder that refuses
// every file.
constexpr int kMaxNamesTried = 1000;

// Numbers the written utility files; grows with every launch attempt.
int g_utility_file_counter = 1;

bool writeAll(HANDLE file, const EmbeddedProgram& program)
{
    const char* bytes = static_cast<const char*>(program.bytes);
    DWORD left = program.size;
    while (left > 0) {
        DWORD written = 0;
        // WriteFile may write less than asked, so the loop continues from where it stopped. A call
        // that writes nothing ends it with false instead of looping forever.
        if (!WriteFile(file, bytes, left, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        left -= written;
    }
    return true;
}

// The temporary folder without its closing separator, so that the name
// reads folder/vantix_N.exe.
bool temporaryFolder(char* folder, DWORD size)
{
    // GetTempPathA returns 0 on failure, or the size it needs when the buffer is too small, so
    // length >= size means the path did not fit.
    const DWORD length = GetTempPathA(size, folder);
    if (length == 0 || length >= size)
        return false;
    size_t end = strlen(folder);
    // Trailing separators are stripped, so a folder ending in '\' loses it and the '/' added later
    // is the only separator.
    while (end > 0 && (folder[end - 1] == '\\' || folder[end - 1] == '/'))
        folder[--end] = '\0';
    return true;
}

} // namespace

bool findEmbeddedProgram(HMODULE module, int id, EmbeddedProgram* program)
{
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), kRawDataType);
    if (!resource)
        return false;
    HGLOBAL loaded = LoadResource(module, resource);
    const DWORD size = SizeofResource(module, resource);
    // The bytes point into the loaded module image. Nothing is copied or freed, and they stay
    // valid while the module is loaded.
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0)
        return false;
    program->bytes = bytes;
    program->size = size;
    return true;
}

bool writeProgramFile(const char* folder, const EmbeddedProgram& program, int* counter, char* path,
                      size_t path_size)
{
    for (int tried = 0; tried < kMaxNamesTried; ++tried) {
        // The counter advances on every attempt, whether it succeeds or not. Starting from 1 with
        // vantix_1.exe already present, vantix_2.exe is written and the counter is left at 3.
        const int number = (*counter)++;
        const int length = snprintf(path, path_size, "%s/vantix_%d.exe", folder, number);
        if (length <= 0 || static_cast<size_t>(length) >= path_size) {
            writeLog("Vantix - the temporary folder name is too long.");
            return false;
        }
        // CREATE_NEW fails on an existing file instead of overwriting it, and that failure is how
        // a taken name is detected.
        HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            writeLog("Vantix - unable to create %s (error %lu).", path, error);
            return false;
        }
        const bool written = writeAll(file, program);
        // The write error is read before CloseHandle, which may change the last error. When only
        // the close fails, its error is read instead.
        DWORD error = written ? 0 : GetLastError();
        const bool closed = CloseHandle(file) != 0;
        if (written && closed)
            return true;
        if (written)
            error = GetLastError();
        DeleteFileA(path);
        writeLog("Vantix - unable to write %s (error %lu); the file was removed.", path, error);
        return false;
    }
    writeLog("Vantix - no free file name in %s.", folder);
    return false;
}

bool startProgramFile(const char* path)
{
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof(process));
    // CreateProcessA may modify its command line, so it is given a writable empty buffer rather
    // than a literal.
    char command_line[1] = {'\0'};
    if (!CreateProcessA(path, command_line, nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Both handles are closed at once, so the launcher neither waits for nor tracks the started
    // program.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool launchMonitoringUtility()
{
    HMODULE module = g_app.hinstance ? g_app.hinstance : GetModuleHandleA(nullptr);
    EmbeddedProgram program;
    if (!findEmbeddedProgram(module, kMonitorUtilityResource, &program))
        return false;
    char folder[kTempFolderSize];
    if (!temporaryFolder(folder, sizeof(folder)))
        return false;
    char path[kTempFolderSize + 32];
    if (!writeProgramFile(folder, program, &g_utility_file_counter, path, sizeof(path)))
        return false;
    return startProgramFile(path);
}
