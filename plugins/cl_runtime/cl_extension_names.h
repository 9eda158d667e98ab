// Extension lists as the plug-ins keep them: one 128-byte text per name.
#pragma once

#include <cstddef>
#include <vector>

namespace kova_cl {

const std::size_t kClTextSize = 128;  // 127 characters and the terminator

struct ClText {
  char text[kClTextSize];
};

// Copies at most 127 characters of source into a cleared 128-byte field.
void copy_text128(char* field, const char* source);

// Appends each blank-separated name of text to names, cut to 127
// characters. Names shorter than min_length are skipped, and so is every
// empty one; the name after the last blank is kept.
void split_extension_names(const char* text, std::size_t min_length, std::vector<ClText>* names);

}  // namespace kova_cl
