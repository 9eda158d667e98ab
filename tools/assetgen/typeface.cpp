/*
 * Wraps one FreeType library and face at a fixed pixel size. render rasterises a character into
 * the face's single glyph slot, and textWidth and drawText read that slot straight away, because
 * each later render overwrites it.
 */
#include "typeface.h"

#include <stdexcept>

Typeface::Typeface(const std::string& path, int pixel_size) {
  if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType: cannot start");
  // The library is released here because a constructor that throws never reaches the destructor.
  if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
    FT_Done_FreeType(library_);
    throw std::runtime_error("FreeType: cannot open " + path);
  }
  FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixel_size));
}

Typeface::~Typeface() {
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

const FT_GlyphSlotRec& Typeface::render(unsigned long code) {
  if (FT_Load_Char(face_, code, FT_LOAD_RENDER) != 0)
    throw std::runtime_error("FreeType: cannot render character " + std::to_string(code));
  return *face_->glyph;
}

int Typeface::kerning(unsigned long left, unsigned long right) const {
  FT_Vector delta{0, 0};
  FT_Get_Kerning(face_, FT_Get_Char_Index(face_, left), FT_Get_Char_Index(face_, right), FT_KERNING_DEFAULT, &delta);
  return int(delta.x >> 6);
}

int Typeface::textWidth(const std::string& text) {
  int width = 0;
  for (unsigned char c : text) width += int(render(c).advance.x >> 6);
  return width;
}

void Typeface::drawText(Image& image, int x, int baseline, const std::string& text, Rgb colour) {
  for (unsigned char c : text) {
    const FT_GlyphSlotRec& glyph = render(c);
    const FT_Bitmap& bitmap = glyph.bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int px = x + glyph.bitmap_left + int(column), py = baseline - glyph.bitmap_top + int(row);
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
        // Bitmap rows are pitch bytes apart; the 0..255 coverage becomes the weight for blending
        // over the pixel already in the image, so text anti-aliases against any background.
        const double coverage = bitmap.buffer[row * bitmap.pitch + column] / 255.0;
        std::uint8_t* p = image.at(px, py);
        const Rgb under{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
        image.set(px, py, mix(under, colour, coverage));
      }
    }
    x += int(glyph.advance.x >> 6);
  }
}
