/*
 * Splits a blank-separated extension list into fixed 128-byte name records and fills single
 * 128-byte text fields. Longer texts are cut to 127 characters, and a terminator is always left.
 */
#include "cl_extension_names.h"

#include <algorithm>
#include <cstring>

namespace kova_cl {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void copy_text128(char* field, const char* source) {
  std::memset(field, 0, kClTextSize);
  if (source != nullptr) std::strncpy(field, source, kClTextSize - 1);
}

void split_extension_names(const char* text, std::size_t min_length, std::vector<ClText>* names) {
  if (text == nullptr) return;
  const char* p = text;
  while (*p != '\0') {
    while (is_blank(*p)) ++p;
    const char* begin = p;
    while (*p != '\0' && !is_blank(*p)) ++p;
    const std::size_t length = static_cast<std::size_t>(p - begin);
    // After blanks are skipped, a zero length occurs only at the end of the text. With min_length
    // 3, "abc ab" keeps only "abc".
    if (length == 0 || length < min_length) continue;
    ClText name;
    std::memset(name.text, 0, kClTextSize);
    std::memcpy(name.text, begin, std::min(length, kClTextSize - 1));
    names->push_back(name);
  }
}

}  // namespace kova_cl
