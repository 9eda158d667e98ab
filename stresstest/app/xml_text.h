// XML text helpers around the irrXML reader, which has no bounds checks of
// its own on malformed input and decodes only some entities.
#pragma once

#include <cstddef>
#include <string>

// `text` with & < > " ' written as entities, for an attribute value.
std::string escapeXmlAttribute(const char* text);

// Decodes &amp; &lt; &gt; &quot; &apos; and numeric references below 256;
// anything else is kept as written.
std::string decodeXmlEntities(const char* text);

// False for the control characters XML does not allow: those below 0x20
// other than tab, CR and LF (so NUL too).
bool isAllowedInXml(unsigned character);

// True when `text` holds only characters XML allows and does not start with
// a UTF-16 byte-order mark.
bool isXmlText(const std::string& text);

// The length of the longest start of `text` that irrXML parses without
// running past its end: a tag, comment or declaration cut off by the end of
// the file is dropped with everything after it.
size_t irrXmlSafeLength(const std::string& text);
