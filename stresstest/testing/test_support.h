// Shared helpers of the stress-test program's tests: scratch folders, file
// contents, a captured application log and a fake message box.
#pragma once

#include "app_platform.h"

#include <string>
#include <vector>

// A fresh folder under the temporary folder, removed with its files at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    // path of `name` inside the folder
    std::string file(const char* name) const;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A local time of the program's clock.
SYSTEMTIME makeTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second);

std::string readFileBytes(const std::string& path);   // empty when missing
void writeFileBytes(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// Points the application log at a scratch file while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string text() const;                 // raw bytes so far
    std::vector<std::string> lines() const;   // without prefix and CR LF
    bool contains(const std::string& fragment) const;

private:
    ScratchFolder m_folder;
    std::string m_path;
};

// Restores g_app_platform when the test ends.
class PlatformGuard {
public:
    PlatformGuard() : m_saved(g_app_platform) {}
    ~PlatformGuard() { g_app_platform = m_saved; }

private:
    AppPlatform m_saved;
};

// A message box that records its call and returns IDOK at once.
struct ShownBox {
    HWND owner;
    std::string text;
    std::string title;
    UINT flags;
    std::string log_at_call;   // the application log when the box appeared
};
extern std::vector<ShownBox> g_shown_boxes;
extern const LogCapture* g_box_log;   // log snapshot source, may be null
int fakeMessageBox(HWND owner, const char* text, const char* title, UINT flags);

constexpr size_t kLogPrefixLength = 25;   // for a four-digit year
