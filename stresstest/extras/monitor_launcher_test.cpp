// The monitoring-utility launcher with the program this build embeds as
// resource 154 (a fixture that writes "<name>.ran" beside itself).
#include "extras/monitor_launcher.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string embeddedBytes()
{
    EmbeddedProgram program;
    if (!findEmbeddedProgram(GetModuleHandleA(nullptr), kMonitorUtilityResource, &program))
        return std::string();
    return std::string(static_cast<const char*>(program.bytes), program.size);
}

// Waits up to 60 s (a loaded machine starts programs slowly) for a file.
bool appears(const std::string& path)
{
    for (int i = 0; i < 600; ++i) {
        if (fileExists(path))
            return true;
        Sleep(100);
    }
    return false;
}

TEST(MonitorLauncher, EmbeddedProgramIsAWindowsExecutable)
{
    const std::string bytes = embeddedBytes();
    ASSERT_GT(bytes.size(), 1024u);
    EXPECT_EQ("MZ", bytes.substr(0, 2));
    EmbeddedProgram none;
    EXPECT_FALSE(findEmbeddedProgram(GetModuleHandleA(nullptr), 9999, &none));
}

TEST(MonitorLauncher, WritesTheResourceByteForByteAndStartsIt)
{
    ScratchFolder folder;
    EmbeddedProgram program;
    ASSERT_TRUE(findEmbeddedProgram(GetModuleHandleA(nullptr), kMonitorUtilityResource, &program));
    int counter = 1;
    char path[1200];
    ASSERT_TRUE(writeProgramFile(folder.path().c_str(), program, &counter, path, sizeof(path)));
    EXPECT_EQ(folder.path() + "/vantix_1.exe", path);
    EXPECT_EQ(2, counter);
    EXPECT_TRUE(readFileBytes(path) == embeddedBytes()) << "the written file differs from resource 154";

    ASSERT_TRUE(startProgramFile(path));
    EXPECT_TRUE(appears(folder.file("vantix_1.ran")));

    // The next launch of the same run takes the next number.
    ASSERT_TRUE(writeProgramFile(folder.path().c_str(), program, &counter, path, sizeof(path)));
    EXPECT_EQ(folder.path() + "/vantix_2.exe", path);
    EXPECT_EQ(3, counter);
}

// A second program run counts from 1 again while the first one's files (and
// perhaps its process) are still there; a file planted under the next name
// is skipped, never overwritten or run.
TEST(MonitorLauncher, TakesTheFirstUnusedNameAndNeverRunsAPlantedFile)
{
    ScratchFolder folder;
    const std::string bytes = embeddedBytes();
    writeFileBytes(folder.file("vantix_1.exe"), bytes);             // an earlier run's file
    writeFileBytes(folder.file("vantix_2.exe"), "planted program");  // someone else's
    EmbeddedProgram program = {bytes.data(), static_cast<DWORD>(bytes.size())};
    int counter = 1;
    char path[1200];
    ASSERT_TRUE(writeProgramFile(folder.path().c_str(), program, &counter, path, sizeof(path)));
    EXPECT_EQ(folder.path() + "/vantix_3.exe", path);
    EXPECT_EQ(4, counter);
    EXPECT_EQ("planted program", readFileBytes(folder.file("vantix_2.exe")));

    ASSERT_TRUE(startProgramFile(path));
    EXPECT_TRUE(appears(folder.file("vantix_3.ran")));
    EXPECT_FALSE(fileExists(folder.file("vantix_1.ran")));
    EXPECT_FALSE(fileExists(folder.file("vantix_2.ran")));
}

TEST(MonitorLauncher, MissingFolderIsReportedAndNothingIsStarted)
{
    ScratchFolder folder;
    LogCapture log;
    const std::string bytes = embeddedBytes();
    EmbeddedProgram program = {bytes.data(), static_cast<DWORD>(bytes.size())};
    int counter = 1;
    char path[1200];
    const std::string missing = folder.path() + "\\gone";
    EXPECT_FALSE(writeProgramFile(missing.c_str(), program, &counter, path, sizeof(path)));
    EXPECT_EQ(2, counter) << "one name tried";
    EXPECT_TRUE(log.contains("Vantix - unable to create")) << log.text();
    EXPECT_FALSE(startProgramFile((missing + "/vantix_1.exe").c_str()));
}

// A write that fails part-way leaves no file that could be started later.
TEST(MonitorLauncher, FailedWriteRemovesThePartialFile)
{
    ScratchFolder folder;
    LogCapture log;
    // NOTE: WriteFile fails on a source range that is not readable memory.
    void* unreadable = VirtualAlloc(nullptr, 1 << 16, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(nullptr, unreadable);
    EmbeddedProgram program = {unreadable, 1 << 16};
    int counter = 1;
    char path[1200];
    EXPECT_FALSE(writeProgramFile(folder.path().c_str(), program, &counter, path, sizeof(path)));
    EXPECT_FALSE(fileExists(folder.file("vantix_1.exe")));
    EXPECT_TRUE(log.contains("Vantix - unable to write")) << log.text();
    VirtualFree(unreadable, 0, MEM_RELEASE);
}

std::set<std::string> utilityFiles(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "vantix_*.exe").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

TEST(MonitorLauncher, LaunchWritesANewFileToTheTemporaryFolderAndRunsIt)
{
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof(temp), temp), 0u);
    const std::set<std::string> before = utilityFiles(temp);
    ASSERT_TRUE(launchMonitoringUtility());
    std::set<std::string> added;
    for (const std::string& name : utilityFiles(temp))
        if (!before.count(name))
            added.insert(name);
    // NOTE: an end-to-end run may launch the same program into this folder
    // at the same time; every new file must be a whole copy that ran.
    ASSERT_GE(added.size(), 1u);
    for (const std::string& name : added) {
        const std::string exe = std::string(temp) + name;
        EXPECT_TRUE(appears(exe.substr(0, exe.size() - 4) + ".ran")) << name;
        EXPECT_TRUE(readFileBytes(exe) == embeddedBytes()) << name;
    }
}

} // namespace
