// The data library's bitmap font: one 1024 x 1024 grey page of glyphs and
// its descriptor in the XML form of the AngelCode BMFont format.
#pragma once

#include <string>

#include "image.h"

struct FontPage {
  Image page;              // one channel
  std::string descriptor;  // XML text
};

// Renders the 191 characters 32-126 and 160-255 of the font file.
FontPage buildFontPage(const std::string& font_path);
