#include "app_log.h"

#include "app_identity.h"
#include "app_platform.h"
#include "program_folder.h"

#include <cstdarg>
#include <string>

void formatLogPrefix(const SYSTEMTIME& now, char* prefix, size_t size)
{
    snprintf(prefix, size, "%i/%.2i/%.2i @ %.2i:%.2i:%.2i >> ", now.wYear, now.wMonth,
             now.wDay, now.wHour, now.wMinute, now.wSecond);
}

cAppLog::cAppLog() : m_file(nullptr)
{
    // NOTE: runs before WinMain has set g_app_dir, so the folder is found
    // here the same way.
    char folder[kAppDirSize];
    findProgramFolder(folder, sizeof(folder));
    std::string path = folder;
    path += kLogFileName;
    open(path.c_str());
}

cAppLog::~cAppLog()
{
    close();
}

bool cAppLog::open(const char* path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        fclose(m_file);
    // Text mode: every line feed reaches the file as CR LF. fopen shares the
    // file for reading, so the log can be watched while the program runs.
    m_file = path ? fopen(path, "w") : nullptr;
    return m_file != nullptr;
}

void cAppLog::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
}

bool cAppLog::isOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

void cAppLog::writeLine(const char* prefix, const char* message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return;
    fputs(prefix, m_file);
    fputs(message, m_file);
    fputc('\n', m_file);
    fflush(m_file);
}

// NOTE: constructed last of the program's globals (after g_app at 400) and
// therefore destroyed first, as the log closes before g_app is freed.
cAppLog g_app_log __attribute__((init_priority(500)));

void writeLog(const char* format, ...)
{
    if (!format)
        return;
    SYSTEMTIME now;
    g_app_platform.getLocalTime(&now);
    char prefix[kLogPrefixSize];
    formatLogPrefix(now, prefix, sizeof(prefix));

    char message[kLogMessageSize];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (needed >= static_cast<int>(sizeof(message))) {
        // NOTE: long lines (a shader log quoted in an error box) are kept
        // whole rather than cut at the line buffer.
        std::string long_message(static_cast<size_t>(needed) + 1, '\0');
        vsnprintf(&long_message[0], long_message.size(), format, again);
        va_end(again);
        g_app_log.writeLine(prefix, long_message.c_str());
        return;
    }
    va_end(again);
    g_app_log.writeLine(prefix, needed < 0 ? "" : message);
}
