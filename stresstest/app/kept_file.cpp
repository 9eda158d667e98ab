/*
 * Moves a file aside under the first unused numbered name, giving up after kMaxKeptFiles tries.
 */
#include "kept_file.h"

#include "app_platform.h"

// For folder\options.xml and 2 this gives folder\options_kept_2.xml; a name with no dot past its
// first character gets the suffix at its end.
std::string keptFileName(const std::string& path, int number)
{
    const size_t folder_end = path.find_last_of("\\/");
    const size_t name_start = folder_end == std::string::npos ? 0 : folder_end + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= name_start)
        dot = path.size();
    return path.substr(0, dot) + "_kept_" + std::to_string(number) + path.substr(dot);
}

KeepResult keepFileAside(const std::string& path, std::string* kept_path)
{
    // A taken name moves on to the next number; kept_path is written only on a successful rename.
    for (int number = 1; number <= kMaxKeptFiles; ++number) {
        const std::string name = keptFileName(path, number);
        switch (g_app_platform.renameFile(path.c_str(), name.c_str())) {
        case Rename_Done:
            *kept_path = name;
            return Keep_Kept;
        case Rename_TargetExists:
            break;
        case Rename_SourceMissing:
            return Keep_Gone;
        case Rename_Failed:
            return Keep_Failed;
        }
    }
    return Keep_Failed;
}
