#include "font_page.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "typeface.h"

namespace {

// The descriptor keeps the metrics the host's scenes were laid out with;
// the pixel size is the one at which the typeface's line height matches.
constexpr const char kFaceName[] = "Trebuchet MS";
constexpr int kNominalSize = 128;
constexpr int kLineHeight = 127;
constexpr int kBase = 99;
constexpr int kPixelSize = 110;
constexpr int kPageSize = 1024;
constexpr int kSpacing = 2;
constexpr int kKerningPairs = 106;

struct Glyph {
  unsigned long code;
  int x, y, width, height, xoffset, yoffset, xadvance;
};

std::vector<unsigned long> characters() {
  std::vector<unsigned long> codes;
  for (unsigned long c = 32; c <= 126; ++c) codes.push_back(c);
  for (unsigned long c = 160; c <= 255; ++c) codes.push_back(c);
  return codes;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

}  // namespace

FontPage buildFontPage(const std::string& font_path) {
  Typeface typeface(font_path, kPixelSize);
  FontPage result{Image(kPageSize, kPageSize, 1), {}};
  std::vector<Glyph> glyphs;

  // Render every glyph first, then shelf-pack them tallest first: in
  // character order the rows waste too much height to fit on one page.
  struct Rendered {
    Glyph glyph;
    std::vector<std::uint8_t> coverage;
  };
  std::vector<Rendered> rendered;
  for (unsigned long code : characters()) {
    const FT_GlyphSlotRec& slot = typeface.render(code);
    const int w = int(slot.bitmap.width), h = int(slot.bitmap.rows);
    Rendered r{Glyph{code, 0, 0, w, h, slot.bitmap_left, kBase - slot.bitmap_top, int(slot.advance.x >> 6)}, {}};
    for (int row = 0; row < h; ++row)
      r.coverage.insert(r.coverage.end(), slot.bitmap.buffer + row * slot.bitmap.pitch,
                        slot.bitmap.buffer + row * slot.bitmap.pitch + w);
    rendered.push_back(std::move(r));
  }
  std::vector<std::size_t> order(rendered.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rendered[a].glyph.height > rendered[b].glyph.height; });
  int pen_x = kSpacing, pen_y = kSpacing, shelf = 0;
  for (std::size_t index : order) {
    Glyph& g = rendered[index].glyph;
    if (pen_x + g.width + kSpacing > kPageSize) {
      pen_x = kSpacing;
      pen_y += shelf + kSpacing;
      shelf = 0;
    }
    if (pen_y + g.height + kSpacing > kPageSize) throw std::runtime_error("font page: glyphs do not fit on one page");
    g.x = pen_x;
    g.y = pen_y;
    for (int row = 0; row < g.height; ++row)
      for (int column = 0; column < g.width; ++column)
        *result.page.at(g.x + column, g.y + row) = rendered[index].coverage[std::size_t(row) * g.width + column];
    pen_x += g.width + kSpacing;
    if (g.height > shelf) shelf = g.height;
  }
  for (const Rendered& r : rendered) glyphs.push_back(r.glyph);

  std::vector<std::string> kernings;
  for (const Glyph& first : glyphs) {
    for (const Glyph& second : glyphs) {
      if (int(kernings.size()) == kKerningPairs) break;
      const int amount = typeface.kerning(first.code, second.code);
      if (amount != 0)
        kernings.push_back(format("    <kerning first=\"%lu\" second=\"%lu\" amount=\"%d\" />\n", first.code,
                                  second.code, amount));
    }
  }
  if (int(kernings.size()) != kKerningPairs) throw std::runtime_error("font page: too few kerning pairs");

  std::string& xml = result.descriptor;
  xml += "<?xml version=\"1.0\"?>\n<font>\n";
  xml += format("  <info face=\"%s\" size=\"%d\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" "
                "smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" spacing=\"%d,%d\" outline=\"0\"/>\n",
                kFaceName, kNominalSize, kSpacing, kSpacing);
  xml += format("  <common lineHeight=\"%d\" base=\"%d\" scaleW=\"%d\" scaleH=\"%d\" pages=\"1\" packed=\"0\" "
                "alphaChnl=\"0\" redChnl=\"4\" greenChnl=\"4\" blueChnl=\"4\"/>\n",
                kLineHeight, kBase, kPageSize, kPageSize);
  xml += "  <pages>\n    <page id=\"0\" file=\"trebuchet_0.jpg\" />\n  </pages>\n";
  xml += format("  <chars count=\"%zu\">\n", glyphs.size());
  for (const Glyph& g : glyphs)
    xml += format("    <char id=\"%lu\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%d\" yoffset=\"%d\" "
                  "xadvance=\"%d\" page=\"0\" chnl=\"15\" />\n",
                  g.code, g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance);
  xml += "  </chars>\n";
  xml += format("  <kernings count=\"%zu\">\n", kernings.size());
  for (const std::string& k : kernings) xml += k;
  xml += "  </kernings>\n</font>\n";
  return result;
}
