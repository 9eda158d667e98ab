#include "utf16_text.h"

namespace {

constexpr size_t kMarkSize = 2;

} // namespace

Utf16Mark utf16MarkOf(const std::string& bytes)
{
    if (bytes.size() < kMarkSize)
        return Utf16Mark_None;
    if (bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return Utf16Mark_LittleEndian;
    if (bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return Utf16Mark_BigEndian;
    return Utf16Mark_None;
}

bool utf16Units(const std::string& bytes, Utf16Mark mark, std::u16string* units)
{
    units->clear();
    if (mark == Utf16Mark_None || bytes.size() < kMarkSize || (bytes.size() - kMarkSize) % 2 != 0)
        return false;
    const size_t low = mark == Utf16Mark_LittleEndian ? 0 : 1;
    units->reserve((bytes.size() - kMarkSize) / 2);
    for (size_t i = kMarkSize; i < bytes.size(); i += 2) {
        const unsigned lo = static_cast<unsigned char>(bytes[i + low]);
        const unsigned hi = static_cast<unsigned char>(bytes[i + 1 - low]);
        units->push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    return true;
}
