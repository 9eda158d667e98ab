/*
 * Checks four things: a disabled LogFile creates no file, the prefix pads only the time fields,
 * each line is readable while the log is still open, and an overlong body is cut to fit its
 * buffer. Each file goes to the temp directory and is deleted first, so a file left by an earlier
 * run cannot pass a check.
 */
#include "log_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// GetTempPathA returns the directory with a trailing backslash, so the file name is appended
// directly.
std::string tempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + name;
}

// Binary mode keeps the \r\n line ends as written, and the tests look for those.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogFile, DisabledLogCreatesNoFile) {
    const std::string path = tempPath("gpuinfo_disabled.log");
    DeleteFileA(path.c_str());
    {
        LogFile log(path.c_str(), false, false);
        log.write("line %d", 1);
    }
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    LogFile quiet;
    quiet.write("nothing");
    EXPECT_FALSE(quiet.isEnabled());
}

TEST(LogFile, PrefixHasNoLeadingZeroesInTheDate) {
    char prefix[128];
    formatLogPrefix(prefix, sizeof prefix, 2014, 9, 5, 8, 3, 7);
    EXPECT_STREQ(prefix, "2014/9/5 @ 08:03:07 >> ");
}

TEST(LogFile, EachLineIsOnDiskWhenWriteReturns) {
    const std::string path = tempPath("gpuinfo_enabled.log");
    DeleteFileA(path.c_str());
    LogFile log(path.c_str(), false, true);
    log.write("first %s", "line");
    log.write("second");
    // Read while the log is still open: the file is shared and flushed.
    const std::string text = readAll(path);
    // NOTE: the stream is a text stream: Windows line ends.
    const size_t first = text.find(" >> first line\r\n");
    const size_t second = text.find(" >> second\r\n");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
}

TEST(LogFile, OverlongBodyIsCut) {
    const std::string path = tempPath("gpuinfo_long.log");
    DeleteFileA(path.c_str());
    {
        LogFile log(path.c_str(), false, true);
        log.write("%s", std::string(5000, 'y').c_str());
    }
    const std::string text = readAll(path);
    // The body buffer holds 4096 bytes, so vsnprintf keeps 4095 of the 5000 characters plus its
    // terminator, and the line end follows at once.
    EXPECT_NE(text.find(std::string(4095, 'y') + "\r\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string(4096, 'y')), std::string::npos);
    DeleteFileA(path.c_str());
}

}  // namespace
