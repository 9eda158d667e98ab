#include "xml_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string escapeXmlAttribute(const char* text)
{
    std::string escaped;
    if (!text)
        return escaped;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default:
            // NOTE: a raw control byte would make the whole file unreadable
            // next time (the reader refuses such texts), so it goes as a
            // reference, which the reader decodes.
            if (static_cast<unsigned char>(*p) < 0x20 && *p != '\t' && *p != '\r' && *p != '\n') {
                char reference[8];
                snprintf(reference, sizeof(reference), "&#x%X;", static_cast<unsigned>(static_cast<unsigned char>(*p)));
                escaped += reference;
            } else {
                escaped += *p;
            }
            break;
        }
    }
    return escaped;
}

namespace {

struct NamedEntity {
    const char* name;   // between '&' and ';'
    char character;
};

const NamedEntity kNamedEntities[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
};

// Decodes the reference starting at `p` (just after '&'); returns the number
// of characters consumed after '&', or 0 when it is not one we decode.
size_t decodeReference(const char* p, char* decoded)
{
    const char* semicolon = strchr(p, ';');
    if (!semicolon || semicolon - p > 8)
        return 0;
    const size_t length = static_cast<size_t>(semicolon - p);
    for (const NamedEntity& entity : kNamedEntities) {
        if (strlen(entity.name) == length && strncmp(p, entity.name, length) == 0) {
            *decoded = entity.character;
            return length + 1;
        }
    }
    if (*p != '#' || length < 2)
        return 0;
    const bool hex = p[1] == 'x' || p[1] == 'X';
    const char* digits = p + (hex ? 2 : 1);
    if (digits == semicolon)
        return 0;
    char* end = nullptr;
    const unsigned long code = strtoul(digits, &end, hex ? 16 : 10);
    if (end != semicolon || code == 0 || code > 255)
        return 0;
    *decoded = static_cast<char>(code);
    return length + 1;
}

} // namespace

std::string decodeXmlEntities(const char* text)
{
    std::string decoded;
    if (!text)
        return decoded;
    for (const char* p = text; *p; ++p) {
        char character = 0;
        const size_t consumed = *p == '&' ? decodeReference(p + 1, &character) : 0;
        if (consumed > 0) {
            decoded += character;
            p += consumed;
        } else {
            decoded += *p;
        }
    }
    return decoded;
}

bool isAllowedInXml(unsigned character)
{
    return character >= 0x20 || character == '\t' || character == '\r' || character == '\n';
}

bool isXmlText(const std::string& text)
{
    // NOTE: irrXML reads a text that starts with a UTF-16 byte-order mark
    // as 16-bit characters, so none of our checks of the bytes would hold
    // for what it parses.
    const bool utf16_mark = text.size() >= 2 && ((text[0] == '\xFE' && text[1] == '\xFF') ||
                                                 (text[0] == '\xFF' && text[1] == '\xFE'));
    if (utf16_mark)
        return false;
    for (const char c : text) {
        if (!isAllowedInXml(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

namespace {

bool isXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Walks `text` with the same steps as irrXML's node parser; each step
// returns the position after its node, or npos when irrXML would read past
// the end of the text.
class IrrXmlWalk {
public:
    explicit IrrXmlWalk(const std::string& text) : m_text(text) {}

    size_t safeLength() const
    {
        size_t p = 0;
        for (;;) {
            const size_t node = m_text.find('<', p);
            if (node == std::string::npos)
                return m_text.size();
            const size_t next = parseNode(node + 1);
            if (next == std::string::npos)
                return node;
            if (next >= m_text.size())
                return m_text.size();
            p = next;
        }
    }

private:
    char at(size_t p) const { return p < m_text.size() ? m_text[p] : '\0'; }

    size_t parseNode(size_t p) const
    {
        switch (at(p)) {
        case '/':
        case '?':
            return afterChar(p, '>');
        case '!':
            return at(p + 1) == '[' ? parseCData(p) : parseComment(p);
        default:
            return parseElement(p);
        }
    }

    size_t afterChar(size_t p, char wanted) const
    {
        const size_t found = m_text.find(wanted, p);
        return found == std::string::npos ? std::string::npos : found + 1;
    }

    size_t parseCData(size_t p) const
    {
        // irrXML skips "![CDATA[" (8 characters from p), then looks for the
        // first '>' preceded by "]]", checking for the end of the text. The
        // "]]" may lie inside the skipped characters, which gives it a
        // negative length to copy.
        const size_t begin = p + 8;
        if (begin >= m_text.size())
            return m_text.size();
        const size_t end = m_text.find("]]>", begin - 2);
        if (end == std::string::npos)
            return m_text.size();
        return end < begin ? std::string::npos : end + 3;
    }

    size_t parseComment(size_t p) const
    {
        // irrXML counts nested angle brackets until they balance, and takes
        // the comment text as the span from 2 after its start to 3 before its
        // end, which must not be negative.
        const size_t begin = p + 1;
        int depth = 1;
        size_t q = begin;
        while (depth > 0) {
            if (q >= m_text.size())
                return std::string::npos;
            if (m_text[q] == '>')
                --depth;
            else if (m_text[q] == '<')
                ++depth;
            ++q;
        }
        return q - begin >= 5 ? q : std::string::npos;
    }

    size_t parseElement(size_t p) const
    {
        while (at(p) != '>' && !isXmlBlank(at(p))) {
            if (p >= m_text.size())
                return std::string::npos;
            ++p;
        }
        while (at(p) != '>') {
            if (p >= m_text.size())
                return std::string::npos;
            if (isXmlBlank(at(p))) {
                ++p;
            } else if (at(p) == '/') {
                return p + 2;
            } else {
                while (!isXmlBlank(at(p)) && at(p) != '=') {
                    if (p >= m_text.size())
                        return std::string::npos;
                    ++p;
                }
                ++p;
                while (at(p) != '"' && at(p) != '\'') {
                    if (p >= m_text.size())
                        return std::string::npos;
                    ++p;
                }
                const size_t close = m_text.find(at(p), p + 1);
                if (close == std::string::npos)
                    return std::string::npos;
                p = close + 1;
            }
        }
        return p + 1;
    }

    const std::string& m_text;
};

} // namespace

size_t irrXmlSafeLength(const std::string& text)
{
    return IrrXmlWalk(text).safeLength();
}
