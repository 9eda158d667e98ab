#include "unicode_file.h"

#include "app_platform.h"
#include "utf16_text.h"
#include "utf8_text.h"
#include "xml_text.h"

namespace {

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// False when a unit is a control character XML does not allow. Checked
// before the lost characters are marked, so that the mark, itself a control
// character, stands only for them.
bool holdsOnlyXmlCharacters(const std::u16string& units)
{
    for (const char16_t unit : units) {
        if (!isAllowedInXml(unit))
            return false;
    }
    return true;
}

// Each half of a surrogate pair without its other half encodes no
// character: it becomes the lost character's mark.
// NOTE: in the UTF-8 code page the system would write U+FFFD for it and not
// say so.
void markLoneSurrogates(std::u16string& units)
{
    for (size_t i = 0; i < units.size(); ++i) {
        if (isHighSurrogate(units[i]) && i + 1 < units.size() && isLowSurrogate(units[i + 1]))
            ++i;
        else if (isHighSurrogate(units[i]) || isLowSurrogate(units[i]))
            units[i] = static_cast<unsigned char>(kLostCharacter);
    }
}

} // namespace

UnicodeFileResult ansiFromUnicodeFile(std::string* text)
{
    std::u16string units;
    const Utf16Mark utf16_mark = utf16MarkOf(*text);
    if (utf16_mark != Utf16Mark_None) {
        if (!utf16Units(*text, utf16_mark, &units))
            return UnicodeFile_OddUtf16;
    } else if (readsAsUtf8(*text)) {
        units = utf8Units(*text);
    } else {
        return UnicodeFile_None;
    }
    if (!holdsOnlyXmlCharacters(units))
        return UnicodeFile_NotXmlText;
    markLoneSurrogates(units);
    std::string converted;
    if (!g_app_platform.ansiFromUtf16(units.data(), units.size(), kLostCharacter, &converted))
        return UnicodeFile_Failed;
    text->swap(converted);
    return UnicodeFile_Converted;
}
