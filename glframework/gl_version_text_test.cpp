#include "glframework/gl_version_text.h"

#include <gtest/gtest.h>

namespace {

// Each text is followed by a stray digit past its end, as a driver's
// memory may be: a reading that goes past the end takes it as a version.
struct VersionTextCase {
  char text[20];
  bool pair_read;
  int pair_major, pair_minor;
  bool asks_integers;
  int leading_major, leading_minor;  // minor -1: left alone for the integers
};

TEST(VersionText, BothReadingsStopAtTheTextsEnd) {
  const VersionTextCase cases[] = {
      {"4.0.0\0" "7", true, 4, 0, true, 4, -1},
      {"4.5\0" "7", true, 4, 5, true, 4, -1},
      {"3.3\0" "7", true, 3, 3, true, 3, -1},
      {"2.1 Fake driver\0" "7", true, 2, 1, false, 2, 1},
      {"2\0" "7", false, 0, 0, false, 2, 0},
      {"2.\0" "7", false, 0, 0, false, 2, 0},
      {"Mesa\0" "7", false, 0, 0, true, 'M' - '0', -1},
  };
  for (const VersionTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    int major = 0, minor = 0;
    EXPECT_EQ(Trelm_ReadVersionPair(c.text, &major, &minor), c.pair_read);
    if (c.pair_read) {
      EXPECT_EQ(major, c.pair_major);
      EXPECT_EQ(minor, c.pair_minor);
    }
    major = 0;
    minor = -1;
    EXPECT_EQ(Trelm_ReadLeadingVersion(c.text, &major, &minor), c.asks_integers);
    EXPECT_EQ(major, c.leading_major);
    EXPECT_EQ(minor, c.leading_minor);
  }
  int major = 0, minor = 0;
  EXPECT_FALSE(Trelm_ReadVersionPair(nullptr, &major, &minor));
}

}  // namespace
