#include "xml_text.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlText, EscapesTheFiveMarkupCharacters)
{
    EXPECT_EQ("a&amp;b&lt;c&gt;d&quot;e&apos;f", escapeXmlAttribute("a&b<c>d\"e'f"));
    EXPECT_EQ("", escapeXmlAttribute(nullptr));
}

// A control byte in a path (found by fuzzing) was written raw, and the next
// start refused the whole file: every setting fell back to its default.
TEST(XmlText, ControlBytesAreWrittenAsReferencesThatReadBack)
{
    const std::string escaped = escapeXmlAttribute("a\x06" "b\x1F\tc");
    EXPECT_EQ("a&#x6;b&#x1F;\tc", escaped);
    EXPECT_TRUE(isXmlText(escaped));
    EXPECT_EQ("a\x06" "b\x1F\tc", decodeXmlEntities(escaped.c_str()));
}

TEST(XmlText, DecodesNamedAndNumericReferencesAndKeepsTheRest)
{
    struct Case {
        const char* text;
        const char* decoded;
    } const cases[] = {
        {"R&amp;D", "R&D"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#0; &#256; &#; &#xZZ; &nbsp; & alone &amp", "&#0; &#256; &#; &#xZZ; &nbsp; & alone &amp"},
        {"&amp;amp;", "&amp;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.decoded, decodeXmlEntities(c.text)) << c.text;
}

TEST(XmlText, AcceptsTextButNotControlBytes)
{
    EXPECT_TRUE(isXmlText("<a b=\"1\">\t\r\n\xE9</a>"));
    EXPECT_FALSE(isXmlText(std::string("<a>\0</a>", 8)));
    EXPECT_FALSE(isXmlText("<a>\x1B</a>"));
    // irrXML would read these as UTF-16, which holds no NUL here.
    EXPECT_FALSE(isXmlText("\xFE\xFF<a/>"));
    EXPECT_FALSE(isXmlText("\xFF\xFE<a/>"));
    EXPECT_TRUE(isXmlText("\xEF\xBB\xBF<a/>"));
}

TEST(XmlText, SafeLengthStopsBeforeANodeCutOffByTheEnd)
{
    struct Case {
        std::string text;
        size_t safe_length;
    } const cases[] = {
        {"<a b=\"1\"/>", 10},
        {"<a b=\"1\"/><c d=\"2", 10},
        {"<a b=\"1\"/><c d", 10},
        {"<a b=\"1\"/><cdef", 10},
        {"<a b=\"1\"/><", 10},
        {"<a>text</a", 7},
        {"<?xml version", 0},
        {"<!-- a -->tail", 14},
        {"<!-- <a> ", 0},
        {"<!>", 0},
        {"<![CDATA[ <a", 12},
        {"<![CDATA[x]]>tail", 17},
        {"<a/><![CDATA]]>x", 4},
        {"plain text", 10},
        {"<a b='x\"y'/>", 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.safe_length, irrXmlSafeLength(c.text)) << c.text;
}

} // namespace
