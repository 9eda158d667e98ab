// The PCI ids in a device-id text: apart from the display-adapter queries
// so that it builds anywhere.

#include <cstring>

#include "hardware_caps.h"

namespace {

int hexDigitValue(char c) {
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9')
        return c - '0';
    return c - 55;
}

int fourDigitValue(const char digits[4]) {
    int value = 0;
    for (int k = 0; k < 4; ++k)
        value = value * 16 + hexDigitValue(digits[k]);
    return value;
}

// Reads the group at pos; characters past the end of the text read as 0
// digits rather than bytes beyond the terminator.
bool parseGroup(const char* text, unsigned pos, HardwareCaps::PciRawChars* raw, int* value) {
    if (!text)
        return false;
    char digits[4] = {'0', '0', '0', '0'};
    size_t length = std::strlen(text);
    for (unsigned k = 0; k < 4 && pos + k < length; ++k)
        digits[k] = text[pos + k];
    static_assert(sizeof *raw == sizeof digits, "the raw output holds the four characters");
    if (raw)
        std::memcpy(*raw, digits, sizeof digits);
    if (value)
        *value = fourDigitValue(digits);
    return true;
}

}  // namespace

bool HardwareCaps::parsePCIVendorId(const char* text, PciRawChars* raw, int* value) {
    return parseGroup(text, kPciVendorPos, raw, value);
}

bool HardwareCaps::parsePCIDeviceId(const char* text, PciRawChars* raw, int* value) {
    return parseGroup(text, kPciDevicePos, raw, value);
}

bool HardwareCaps::parsePCISubDeviceId(const char* text, PciRawChars* raw, int* value) {
    return parseGroup(text, kPciSubDevicePos, raw, value);
}

bool HardwareCaps::parsePCISubVendorId(const char* text, PciRawChars* raw, int* value) {
    return parseGroup(text, kPciSubVendorPos, raw, value);
}
