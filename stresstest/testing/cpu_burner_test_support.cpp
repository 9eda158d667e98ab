#include "cpu_burner_test_support.h"

#include "cpu_burner/cpu_burner.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cstdio>
#include <map>
#include <set>

CpuBurnerGuard::CpuBurnerGuard()
{
    g_cpu_burner_platform = kWin32CpuBurnerPlatform;
}

CpuBurnerGuard::~CpuBurnerGuard()
{
    stopCpuBurner();
    g_cpu_burner_platform = kWin32CpuBurnerPlatform;
}

bool waitUntil(const std::function<bool()>& done, DWORD limit_ms)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= limit_ms)
            return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
    return true;
}

std::vector<std::string> burnerLines(const std::vector<std::string>& lines)
{
    const std::string start = "CPU burner - ";
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.compare(0, start.size(), start) == 0)
            found.push_back(line.substr(start.size()));
    }
    return found;
}

namespace {

// The thread id at the end of "<what> %lu<tail>", or 0.
unsigned long idOf(const std::string& line, const char* what, const char* tail)
{
    unsigned long id = 0;
    char rest[64] = {};
    const std::string format = std::string(what) + " %lu%63[^\n]";
    const int fields = sscanf(line.c_str(), format.c_str(), &id, rest);
    if (fields < 1 || std::string(fields == 2 ? rest : "") != tail)
        return 0;
    return id;
}

} // namespace

void expectOneCleanRun(const std::vector<std::string>& lines, int workers)
{
    ASSERT_GE(lines.size(), 2u);
    const unsigned long controller = idOf(lines.front(), "starting main thread", "");
    ASSERT_NE(controller, 0ul) << lines.front();
    EXPECT_EQ(lines.back(), "main thread " + std::to_string(controller) + " stopped");

    std::set<unsigned long> started;
    std::map<unsigned long, size_t> stopped_at;
    std::vector<unsigned long> killed;
    size_t first_killed = lines.size();
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        if (unsigned long id = idOf(lines[i], "starting worker thread", "")) {
            started.insert(id);
        } else if (unsigned long id = idOf(lines[i], "worker thread", " stopped")) {
            stopped_at[id] = i;
        } else if (unsigned long id = idOf(lines[i], "worker thread", " killed")) {
            killed.push_back(id);
            first_killed = std::min(first_killed, i);
        } else {
            ADD_FAILURE() << "unexpected line: " << lines[i];
        }
    }
    EXPECT_EQ(started.size(), static_cast<size_t>(workers));
    EXPECT_EQ(stopped_at.size(), started.size());
    EXPECT_EQ(std::set<unsigned long>(killed.begin(), killed.end()), started);
    EXPECT_EQ(killed.size(), started.size());
    for (const auto& stop : stopped_at)
        EXPECT_LT(stop.second, first_killed) << "worker " << stop.first << " stopped after a killed line";
}

int threadsOfThisProcess()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD self = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}
