// A file the program must not write over, moved aside under a free name
// beside itself, so that nothing the user wrote is lost.
#pragma once

#include <string>

enum KeepResult {
    Keep_Kept,     // renamed; the kept name is given
    Keep_Gone,     // no file has the name any more
    Keep_Failed,   // the file is still there under its name
};

constexpr int kMaxKeptFiles = 99;

// `path` with "_kept_N" before its extension: "startup_options_kept_2.xml".
std::string keptFileName(const std::string& path, int number);

// Renames `path` to the first keptFileName, N from 1 to kMaxKeptFiles, that
// no file has.
KeepResult keepFileAside(const std::string& path, std::string* kept_path);
