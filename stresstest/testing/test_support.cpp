#include "test_support.h"

#include "app_log.h"

#include <windows.h>

#include <cstdio>

ScratchFolder::ScratchFolder()
{
    static int counter = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    char name[MAX_PATH + 64];
    snprintf(name, sizeof(name), "%skova_test_%lu_%d", temp, GetCurrentProcessId(), ++counter);
    CreateDirectoryA(name, nullptr);
    m_path = name;
}

ScratchFolder::~ScratchFolder()
{
    WIN32_FIND_DATAA found;
    const std::string pattern = m_path + "\\*";
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA(file(found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(m_path.c_str());
}

std::string ScratchFolder::file(const char* name) const
{
    return m_path + "\\" + name;
}

SYSTEMTIME makeTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

std::string readFileBytes(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

void writeFileBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

LogCapture::LogCapture() : m_path(m_folder.file("log.txt"))
{
    g_app_log.open(m_path.c_str());
}

LogCapture::~LogCapture()
{
    g_app_log.close();
}

std::string LogCapture::text() const
{
    return readFileBytes(m_path);
}

std::vector<std::string> LogCapture::lines() const
{
    std::vector<std::string> lines;
    const std::string all = text();
    size_t start = 0;
    for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = all.substr(start, end - start);
        lines.push_back(line.size() >= kLogPrefixLength ? line.substr(kLogPrefixLength) : line);
    }
    return lines;
}

bool LogCapture::contains(const std::string& fragment) const
{
    return text().find(fragment) != std::string::npos;
}

int LogCapture::countLines(const std::string& line) const
{
    int count = 0;
    for (const std::string& logged : lines())
        count += logged == line;
    return count;
}

std::vector<ShownBox> g_shown_boxes;
const LogCapture* g_box_log = nullptr;

int fakeMessageBox(HWND owner, const char* text, const char* title, UINT flags)
{
    g_shown_boxes.push_back(
        ShownBox{owner, text ? text : "", title ? title : "", flags, g_box_log ? g_box_log->text() : ""});
    return IDOK;
}

bool dispatchMessagesUntil(const std::function<bool()>& done, DWORD limit_ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return done();
            }
            DispatchMessageA(&message);
        }
        if (done())
            return true;
        if (GetTickCount() - start >= limit_ms)
            return false;
        Sleep(5);
    }
}

void dispatchMessagesFor(DWORD ms)
{
    dispatchMessagesUntil([] { return false; }, ms);
}

DWORD g_box_open_ms = 0;

int pumpingMessageBox(HWND owner, const char* text, const char* title, UINT flags)
{
    static bool open = false;
    fakeMessageBox(owner, text, title, flags);
    if (open)
        return IDOK;
    open = true;
    dispatchMessagesFor(g_box_open_ms);
    open = false;
    return IDOK;
}
