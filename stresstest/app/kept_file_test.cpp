#include "kept_file.h"

#include <gtest/gtest.h>

namespace {

// The number goes before the name's own extension, never into a folder's.
TEST(KeptFile, NamedBeforeTheExtensionOfTheFileItself)
{
    struct Case {
        const char* path;
        const char* kept;
    } const cases[] = {
        {"C:\\KOVA\\startup_options.xml", "C:\\KOVA\\startup_options_kept_7.xml"},
        {"C:\\KOVA 2.3\\startup_options", "C:\\KOVA 2.3\\startup_options_kept_7"},
        {"./v1.0/options", "./v1.0/options_kept_7"},
        {"C:\\KOVA\\.xml", "C:\\KOVA\\.xml_kept_7"},
        {"options.tar.xml", "options.tar_kept_7.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kept, keptFileName(c.path, 7)) << c.path;
}

} // namespace
