// Shared helpers of the stress-test program's tests: scratch folders, file
// contents, a captured application log and a fake message box.
#pragma once

#include "app_platform.h"

#include <functional>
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
    int countLines(const std::string& line) const;   // lines equal to `line`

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

// Dispatches this thread's messages (timers included) until `done` holds
// or `limit_ms` has passed; true when `done` held. A quit message ends it
// and stays in the queue, as it does for a modal loop.
bool dispatchMessagesUntil(const std::function<bool()>& done, DWORD limit_ms);
void dispatchMessagesFor(DWORD ms);

// A message box as the user leaves it open: it records its call as
// fakeMessageBox does, then, as a real box's modal loop, dispatches this
// thread's messages (timers included) for g_box_open_ms before it answers
// IDOK. A box opened from inside that loop is recorded and answered at once,
// so a box that opens again and again shows as several boxes, not as an
// endless nesting.
extern DWORD g_box_open_ms;
int pumpingMessageBox(HWND owner, const char* text, const char* title, UINT flags);

constexpr size_t kLogPrefixLength = 25;   // for a four-digit year
