#include "utf8_text.h"

#include <gtest/gtest.h>

namespace {

// Well-formed UTF-8 gives its characters; every byte that starts no
// well-formed sequence gives one unit that is no character (a lone low
// surrogate), so that nothing of another encoding passes as a character.
TEST(Utf8Text, DecodesWellFormedSequencesAndMarksEveryOtherByte)
{
    const char16_t none = 0xDC00;
    const struct {
        const char* name;
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"ASCII after the mark", "\xEF\xBB\xBF" "a=\"1\"", u"a=\"1\""},
        {"no mark", "caf\xC3\xA9", u"caf\u00E9"},
        {"ends of the lengths", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         u"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF"},
        {"a character past the basic plane", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a byte of another code page", "caf\xE9!", std::u16string(u"caf") + none + u"!"},
        {"overlong forms", "\xC0\xAF\xC1\xBF\xE0\x9F\xBF\xF0\x8F\xBF\xBF",
         std::u16string(11, none)},
        {"a surrogate", "\xED\xA0\x80", std::u16string(3, none)},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", std::u16string(6, none)},
        {"cut off by the end", "a\xE2\x82", std::u16string(u"a") + none + none},
        {"a lone continuation byte", "\x80x", std::u16string(1, none) + u"x"},
        {"only part of a mark", "\xEF\xBB", std::u16string(2, none)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.units == utf8Units(c.bytes)) << c.name;
}

// Without the mark only a file that cannot have been saved in a code page
// reads as UTF-8: every byte past ASCII in a well-formed sequence, and at
// least one such byte.
TEST(Utf8Text, ReadsAsUtf8WithTheMarkOrWhenWellFormedWithACharacterPastAscii)
{
    const struct {
        const char* name;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"the mark alone", "\xEF\xBB\xBF", true},
        {"the mark and a byte of a code page", "\xEF\xBB\xBF" "caf\xE9", true},
        {"no bytes", "", false},
        {"ASCII", "<r a=\"1\"/>", false},
        {"a character of two bytes", "D:\\R\xC3\xA9sultats", true},
        {"characters of three and four bytes", "\xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"a byte of a code page", "D:\\R\xE9sultats", false},
        {"a character, then a byte of a code page", "\xC3\xA9 \xE9", false},
        {"a byte of a code page, then a character", "\xE9 \xC3\xA9", false},
        {"an overlong form", "\xC3\xA9 \xC0\xAF", false},
        {"a surrogate", "\xC3\xA9 \xED\xA0\x80", false},
        {"past U+10FFFF", "\xC3\xA9 \xF4\x90\x80\x80", false},
        {"cut off by the end", "\xC3\xA9 \xE2\x82", false},
        {"only part of a mark", "\xEF\xBB", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.utf8, readsAsUtf8(c.bytes)) << c.name;
}

} // namespace
