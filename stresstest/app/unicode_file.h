// A text file saved in Unicode (UTF-16 in either byte order with its
// byte-order mark, or UTF-8 with or without one), read as the text the
// program's settings are in: the ANSI code page, as a file saved in it would
// read.
#pragma once

#include <string>

// Stands in, in the converted text, for each character the ANSI code page
// lacks and each unit or byte sequence that encodes no character. A control
// byte, so no text that is read as it is holds one (such texts are refused
// whole), and no character of a code page is taken for it.
constexpr char kLostCharacter = '\x02';

enum UnicodeFileResult {
    UnicodeFile_None,          // saved in the ANSI code page: the bytes are the text
    UnicodeFile_Converted,     // the text, with kLostCharacter where a character was lost
    UnicodeFile_OddUtf16,      // UTF-16 with a byte left over at the end
    UnicodeFile_NotXmlText,    // holds a control character XML does not allow
    UnicodeFile_Failed,        // the system could not convert it
};

// Replaces `text`, a file's bytes, with the file's text in the ANSI code
// page; leaves it as it is unless the result is UnicodeFile_Converted.
UnicodeFileResult ansiFromUnicodeFile(std::string* text);
