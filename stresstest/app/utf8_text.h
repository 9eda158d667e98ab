// Text files saved as UTF-8 with a byte-order mark (what Notepad's "UTF-8"
// encoding wrote before Windows 10 1903, and its "UTF-8 with BOM" since).
#pragma once

#include <string>

bool hasUtf8Mark(const std::string& bytes);

// The UTF-16 code units of the text (after the mark, when it has one). Only
// well-formed UTF-8 is decoded (no overlong forms, no surrogates, nothing
// past U+10FFFF); each byte that starts no such sequence gives one lone low
// surrogate, a unit that stands for no character, so that it reads as a
// character no code page holds.
std::u16string utf8Units(const std::string& bytes);
