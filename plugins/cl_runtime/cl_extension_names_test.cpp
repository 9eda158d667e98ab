/*
 * Tests for the extension-name splitter and the 128-byte copy. Results are compared as lists of
 * std::string, so each case reads as the names it expects.
 */
#include "cl_extension_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts each record to a string up to its terminator, so a cut name shows as exactly 127
// characters.
std::vector<std::string> split(const char* text, std::size_t min_length) {
  std::vector<kova_cl::ClText> names;
  kova_cl::split_extension_names(text, min_length, &names);
  std::vector<std::string> out;
  for (const auto& name : names) out.push_back(name.text);
  return out;
}

struct SplitCase {
  const char* text;
  std::size_t min_length;
  std::vector<std::string> names;
};

TEST(ExtensionNames, Split) {
  const std::string long_name(300, 'x');
  const SplitCase cases[] = {
      {"cl_a cl_b cl_c ", 0, {"cl_a", "cl_b", "cl_c"}},
      // The name after the last blank counts too.
      {"cl_a cl_b", 0, {"cl_a", "cl_b"}},
      // Three names, one of two characters: two kept where 3 is the least.
      {"cl_khr_fp64 ab cl_khr_icd ", 3, {"cl_khr_fp64", "cl_khr_icd"}},
      {"abc ab", 3, {"abc"}},
      // Runs of blanks make no empty names.
      {"  cl_a   cl_b  ", 0, {"cl_a", "cl_b"}},
      {"", 0, {}},
      {"   ", 3, {}},
      {"cl_a\tcl_b\ncl_c", 0, {"cl_a", "cl_b", "cl_c"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(split(c.text, c.min_length), c.names) << "'" << c.text << "'";
  }
}

TEST(ExtensionNames, LongNameCutTo127Characters) {
  const std::string text = std::string(300, 'x') + " cl_b";
  const std::vector<std::string> names = split(text.c_str(), 3);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], std::string(127, 'x'));
  EXPECT_EQ(names[1], "cl_b");
}

TEST(ExtensionNames, CopyText128CutsAndTerminates) {
  char field[128];
  // The field is filled with 'z' first, so the check proves that the copy itself writes the
  // terminator.
  std::memset(field, 'z', sizeof(field));
  kova_cl::copy_text128(field, std::string(200, 'a').c_str());
  EXPECT_EQ(std::string(field), std::string(127, 'a'));
  // A null source leaves the field cleared, overwriting the earlier 127-character text.
  kova_cl::copy_text128(field, nullptr);
  EXPECT_EQ(field[0], '\0');
}

}  // namespace
