// Glyph rendering with FreeType, for the bitmap-font page and the captions
// of the skin's buttons.
#pragma once

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "image.h"

class Typeface {
 public:
  Typeface(const std::string& path, int pixel_size);  // throws when the font cannot be opened
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  FT_Face face() const { return face_; }
  // Renders one character's grey coverage into the face's glyph slot.
  const FT_GlyphSlotRec& render(unsigned long code);
  int kerning(unsigned long left, unsigned long right) const;  // pixels
  int textWidth(const std::string& text);
  // Blends `text` in `colour` over `image` with its baseline at `baseline`.
  void drawText(Image& image, int x, int baseline, const std::string& text, Rgb colour);

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};
