#include "utf8_text.h"

namespace {

constexpr char kMark[] = "\xEF\xBB\xBF";
constexpr size_t kMarkSize = sizeof(kMark) - 1;
constexpr char16_t kNoCharacter = 0xDC00;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The bounds of a well-formed sequence's second byte, by its first byte
// (the Unicode standard's table 3-7); the other continuation bytes take
// 0x80..0xBF.
struct SequenceShape {
    int length;                 // 0: the byte starts no sequence
    unsigned char second_low;
    unsigned char second_high;
};

SequenceShape shapeOf(unsigned char first)
{
    if (first >= 0xC2 && first <= 0xDF)
        return {2, 0x80, 0xBF};
    if (first == 0xE0)
        return {3, 0xA0, 0xBF};
    if (first == 0xED)
        return {3, 0x80, 0x9F};
    if (first >= 0xE1 && first <= 0xEF)
        return {3, 0x80, 0xBF};
    if (first == 0xF0)
        return {4, 0x90, 0xBF};
    if (first == 0xF4)
        return {4, 0x80, 0x8F};
    if (first >= 0xF1 && first <= 0xF3)
        return {4, 0x80, 0xBF};
    return {0, 0, 0};
}

// The length of the well-formed sequence at `at`, 0 when there is none.
int sequenceLength(const std::string& bytes, size_t at)
{
    const SequenceShape shape = shapeOf(static_cast<unsigned char>(bytes[at]));
    if (shape.length == 0 || bytes.size() - at < static_cast<size_t>(shape.length))
        return 0;
    const unsigned char second = static_cast<unsigned char>(bytes[at + 1]);
    if (second < shape.second_low || second > shape.second_high)
        return 0;
    for (int i = 2; i < shape.length; ++i) {
        if (!isContinuation(static_cast<unsigned char>(bytes[at + i])))
            return 0;
    }
    return shape.length;
}

void appendCodePoint(std::u16string& units, char32_t code_point)
{
    if (code_point < 0x10000) {
        units.push_back(static_cast<char16_t>(code_point));
        return;
    }
    code_point -= 0x10000;
    units.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
}

} // namespace

bool hasUtf8Mark(const std::string& bytes)
{
    return bytes.compare(0, kMarkSize, kMark) == 0;
}

bool readsAsUtf8(const std::string& bytes)
{
    if (hasUtf8Mark(bytes))
        return true;
    bool multi_byte = false;
    for (size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const int length = sequenceLength(bytes, at);
        if (length == 0)
            return false;
        multi_byte = true;
        at += static_cast<size_t>(length);
    }
    return multi_byte;
}

std::u16string utf8Units(const std::string& bytes)
{
    std::u16string units;
    units.reserve(bytes.size());
    for (size_t at = hasUtf8Mark(bytes) ? kMarkSize : 0; at < bytes.size();) {
        const unsigned char first = static_cast<unsigned char>(bytes[at]);
        if (first < 0x80) {
            units.push_back(first);
            ++at;
            continue;
        }
        const int length = sequenceLength(bytes, at);
        if (length == 0) {
            units.push_back(kNoCharacter);
            ++at;
            continue;
        }
        char32_t code_point = first & (0xFF >> (length + 1));
        for (int i = 1; i < length; ++i)
            code_point = code_point << 6 | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
        appendCodePoint(units, code_point);
        at += static_cast<size_t>(length);
    }
    return units;
}
