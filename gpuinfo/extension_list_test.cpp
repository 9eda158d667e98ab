/*
 * Checks the extension-list helpers: splitting blank-separated text, skipping names already
 * listed, and cutting long names to 127 characters. It also checks that appendGLExtensionNames
 * chooses between indexed names and the text and bounds the count at 8192. Each test builds its
 * own PtrList and releases the 128-byte name buffers through freeNames.
 */
#include "extension_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ptr_list.h"

namespace {

// Copies the names in list order, so a whole list can be compared in one EXPECT_EQ.
std::vector<std::string> namesOf(const PtrList& list) {
    std::vector<std::string> out;
    for (PtrListNode* node = list.head; node; node = node->next)
        out.push_back(static_cast<const char*>(node->data));
    return out;
}

// The names are buffers from new char[], so each is freed with delete[] before the nodes are
// cleared.
void freeNames(PtrList& list) {
    for (PtrListNode* node = list.head; node; node = node->next)
        delete[] static_cast<char*>(node->data);
    list.clear();
}

TEST(ExtensionText, KeepsTheLastNameWithoutATrailingBlank) {
    PtrList list;
    EXPECT_EQ(appendExtensionText(list, "A B C", false), 3);
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"A", "B", "C"}));
    freeNames(list);
}

// Leading, doubled and trailing blanks give no empty names. An empty text and a null text append
// nothing.
TEST(ExtensionText, BlanksAroundNamesGiveNoEmptyNames) {
    PtrList list;
    EXPECT_EQ(appendExtensionText(list, "  GL_A  GL_B ", false), 2);
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"GL_A", "GL_B"}));
    EXPECT_EQ(appendExtensionText(list, "", false), 0);
    EXPECT_EQ(appendExtensionText(list, nullptr, false), 0);
    freeNames(list);
}

// With skipKnown set, WGL_EXT_swap_control is already listed and is left out, so only one name is
// appended.
TEST(ExtensionText, KnownNamesAreNotAddedTwice) {
    PtrList list;
    appendExtensionText(list, "GL_A WGL_EXT_swap_control", false);
    EXPECT_EQ(appendExtensionText(list, "WGL_EXT_swap_control WGL_ARB_pixel_format", true), 1);
    EXPECT_EQ(namesOf(list),
              (std::vector<std::string>{"GL_A", "WGL_EXT_swap_control", "WGL_ARB_pixel_format"}));
    freeNames(list);
}

// A 200-character name is stored as its first 127 characters. extensionListHas still finds it by
// the full name, since it compares only 127.
TEST(ExtensionText, LongNamesAreCutTo127Characters) {
    PtrList list;
    const std::string longName(200, 'x');
    appendExtensionText(list, (longName + " GL_B").c_str(), false);
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{std::string(127, 'x'), "GL_B"}));
    EXPECT_TRUE(extensionListHas(list, longName.c_str()));
    freeNames(list);
}

}  // namespace

namespace {

// Index 2 gives no name and is skipped. The WGL name is appended but not counted in the result.
const char* const kIndexed[] = {"GL_ARB_one", "WGL_ARB_pixel_format", nullptr, "GL_ARB_two"};

const char* indexedName(unsigned index) { return index < 4 ? kIndexed[index] : "GL_past_the_list"; }
const char* driverText() { return "GL_EXT_a GL_EXT_b "; }
const char* noText() { return nullptr; }

TEST(GLExtensionNames, ByIndexWhenTheDriverCountsThem) {
    PtrList list;
    // Three names are appended and one of them is WGL-named, so 3 - 1 = 2 comes back.
    EXPECT_EQ(appendGLExtensionNames(list, 4, indexedName, driverText), 2);
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"GL_ARB_one", "WGL_ARB_pixel_format", "GL_ARB_two"}));
    freeNames(list);
}

// A driver that claims any count but knows only its first 8192 names; it
// notes the highest index asked for.
unsigned g_highest_index_asked = 0;
unsigned g_names_asked = 0;
const char* claimedName(unsigned index) {
  ++g_names_asked;
  if (index > g_highest_index_asked) g_highest_index_asked = index;
  return index < 8192 ? "GL_ARB_claimed" : nullptr;
}

// NOTE: a count of INT_MAX without the bound asks for two billion names and
// keeps 128 bytes for each it gets.
TEST(GLExtensionNames, AClaimedCountStopsAt8192Names) {
  const struct {
    int count;
    unsigned asked;
  } cases[] = {{INT_MAX, 8192}, {8193, 8192}, {8192, 8192}, {8191, 8191}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    g_highest_index_asked = 0;
    g_names_asked = 0;
    PtrList list;
    EXPECT_EQ(appendGLExtensionNames(list, c.count, claimedName, driverText), static_cast<int>(c.asked));
    EXPECT_EQ(g_names_asked, c.asked);
    EXPECT_EQ(g_highest_index_asked, c.asked - 1);
    EXPECT_EQ(namesOf(list).size(), c.asked);
    freeNames(list);
  }
}

TEST(GLExtensionNames, FromTheTextWhenTheDriverGivesNoCount) {
    struct Case {
        const char* what;
        int count;
        const char* (*nameAt)(unsigned);
        const char* (*text)();
        int expected;
        std::vector<std::string> names;
    };
    // A count of 0 or a missing nameAt falls back to the text, whose trailing blank adds no name.
    // With no text either, the result is -1 and the list stays empty.
    const Case cases[] = {
        {"an indexed query but a count of 0 (a context below 3.0)", 0, indexedName, driverText, 2,
         {"GL_EXT_a", "GL_EXT_b"}},
        {"no indexed query", 4, nullptr, driverText, 2, {"GL_EXT_a", "GL_EXT_b"}},
        {"neither a count nor a text", 0, indexedName, noText, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtrList list;
        EXPECT_EQ(appendGLExtensionNames(list, c.count, c.nameAt, c.text), c.expected);
        EXPECT_EQ(namesOf(list), c.names);
        freeNames(list);
    }
}

}  // namespace
