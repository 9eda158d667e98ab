// Text files saved as UTF-16 with a byte-order mark (what Notepad's
// "Unicode" and "Unicode big endian" encodings write): their code units.
#pragma once

#include <string>

enum Utf16Mark {
    Utf16Mark_None,           // no UTF-16 byte-order mark
    Utf16Mark_LittleEndian,   // FF FE
    Utf16Mark_BigEndian,      // FE FF
};

Utf16Mark utf16MarkOf(const std::string& bytes);

// The code units after the mark, in the file's byte order; false when a
// byte is left over at the end.
bool utf16Units(const std::string& bytes, Utf16Mark mark, std::u16string* units);
