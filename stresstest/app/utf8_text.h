// Text files saved as UTF-8: with a byte-order mark (what Notepad's "UTF-8"
// encoding wrote before Windows 10 1903, and its "UTF-8 with BOM" since), or
// without one (its "UTF-8" since, and its default).
#pragma once

#include <string>

bool hasUtf8Mark(const std::string& bytes);

// True for a file with the mark, and for one without it whose bytes are all
// well-formed UTF-8 and hold at least one multi-byte sequence. A file of
// ASCII alone reads the same in either encoding, and one with any other byte
// past ASCII was saved in a code page.
bool readsAsUtf8(const std::string& bytes);

// The UTF-16 code units of the text (after the mark, when it has one). Only
// well-formed UTF-8 is decoded (no overlong forms, no surrogates, nothing
// past U+10FFFF); each byte that starts no such sequence gives one lone low
// surrogate, a unit that stands for no character, so that it reads as a
// character no code page holds.
std::u16string utf8Units(const std::string& bytes);
