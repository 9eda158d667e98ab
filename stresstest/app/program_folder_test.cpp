/*
 * Tests the program folder lookup: the path split against a table of paths with either separator,
 * a network share, a folder longer than MAX_PATH and names with no separator, then
 * findProgramFolder given a cut module path and given the real running module.
 */
#include "program_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramFolder, IsTheModulePathUpToItsLastSeparator)
{
    struct Case {
        std::string module_path;
        bool found;
        std::string folder;
    } const cases[] = {
        {"C:\\Program Files\\KOVA\\kova_torvane.exe", true, "C:\\Program Files\\KOVA\\"},
        {"Z:\\tmp/run/kova_torvane.exe", true, "Z:\\tmp/run/"},
        {"\\\\server\\share\\kova_torvane.exe", true, "\\\\server\\share\\"},
        {"C:\\" + std::string(300, 'd') + "\\kova_torvane.exe", true, "C:\\" + std::string(300, 'd') + "\\"},
        {"kova_torvane.exe", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        char folder[kAppDirSize];
        EXPECT_EQ(c.found, programFolderFromModulePath(c.module_path.c_str(), folder, sizeof(folder)))
            << c.module_path;
        EXPECT_EQ(c.folder, folder);
    }
}

TEST(ProgramFolder, AFolderLongerThanTheBufferLeavesItEmptyAndUntouchedBeyond)
{
    const std::string module_path = "C:\\" + std::string(2000, 'd') + "\\kova_torvane.exe";
    // The 16 bytes past kAppDirSize are filled with '#' so the test can see that a refused copy
    // writes nothing beyond the size it was given.
    char buffer[kAppDirSize + 16];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_FALSE(programFolderFromModulePath(module_path.c_str(), buffer, kAppDirSize));
    EXPECT_EQ('\0', buffer[0]);
    for (size_t i = kAppDirSize; i < sizeof(buffer); ++i)
        ASSERT_EQ('#', buffer[i]);
}

// Replaces getModuleFileName for the test: it returns the full buffer size with the last byte
// zeroed, which findProgramFolder must take as cut, returning false with an empty folder.
DWORD cutModulePath(char* buffer, DWORD size)
{
    // What GetModuleFileNameA does when the path does not fit.
    memset(buffer, 'p', size);
    buffer[size - 1] = '\0';
    return size;
}

TEST(ProgramFolder, ACutModulePathIsNotUsed)
{
    PlatformGuard guard;
    g_app_platform.getModuleFileName = cutModulePath;
    char folder[kAppDirSize] = "old";
    EXPECT_FALSE(findProgramFolder(folder, sizeof(folder)));
    EXPECT_STREQ("", folder);
}

TEST(ProgramFolder, FindsTheFolderOfTheRunningProgram)
{
    char folder[kAppDirSize];
    ASSERT_TRUE(findProgramFolder(folder, sizeof(folder)));
    // Expects the found folder to hold the test executable under the name stresstest_test.exe, so
    // this test depends on that file name.
    const std::string self = std::string(folder) + "stresstest_test.exe";
    EXPECT_TRUE(fileExists(self)) << self;
}

} // namespace
