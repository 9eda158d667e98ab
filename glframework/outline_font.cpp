/*
 * Builds extruded polygon glyph display lists for codes 0..254 from a GDI font selected into the
 * caller's DC, and keeps each glyph's metrics. create must run before print or getTextWidth. print
 * formats the text and calls one list per byte; getTextWidth sums the cell advances. destroy
 * reselects the earlier font before deleting its own.
 */
#include "glframework/outline_font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "glframework/bitmap_font.h"
#include "glframework/trelm_wgl.h"

namespace {

const int kListCount = 256;
const DWORD kGlyphCount = 255;  // codes 0..254; the 256th list stays empty
const int kOutlineHeight = -10;  // a character height of 10 logical units

}  // namespace

cOutlineFont::cOutlineFont()
    : m_list_base(0), m_dc(nullptr), m_hfont(nullptr), m_previous_font(nullptr),
      m_glyph_metrics() {}

cOutlineFont::~cOutlineFont() { destroy(); }

bool cOutlineFont::create(HDC dc, const char* face_name, float extrusion) {
  // A null face name fails before the DC or any GL lists are touched.
  if (!face_name) return false;
  m_dc = dc;
  m_hfont = Trelm_CreateFont(kOutlineHeight, face_name);
  // The font that was selected before is kept so destroy can put it back.
  m_previous_font = SelectObject(dc, m_hfont);
  m_list_base = glGenLists(kListCount);
  return g_trelm_wgl.useFontOutlinesW(dc, 0, kGlyphCount, m_list_base, 0.0f, extrusion,
                                      WGL_FONT_POLYGONS, m_glyph_metrics) != FALSE;
}

void cOutlineFont::print(const char* format, ...) {
  if (!format) return;
  char text[1024] = {};
  va_list args;
  va_start(args, format);
  // Output longer than 1023 characters is cut off, and the buffer stays terminated.
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (m_dc && m_hfont) SelectObject(m_dc, m_hfont);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  if (m_list_base) {
    glListBase(m_list_base);
    // Byte c calls list m_list_base + c; byte 255 hits the empty 256th list and draws nothing.
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  }
  glPopAttrib();
}

float cOutlineFont::getTextWidth(const char* format, ...) {
  if (!format) return 0.0f;
  char text[1024] = {};
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  float width = 0.0f;
  for (const char* c = text; *c; ++c) {
    // The unsigned cast sends bytes above 127 to entries 128..255. Entry 255 stays zeroed by the
    // constructor, so it adds no width.
    width += m_glyph_metrics[static_cast<unsigned char>(*c)].gmfCellIncX;
  }
  return width;
}

void cOutlineFont::destroy() {
  if (m_list_base) glDeleteLists(m_list_base, kListCount);
  m_list_base = 0;
  if (m_dc && m_previous_font) SelectObject(m_dc, m_previous_font);
  m_previous_font = nullptr;
  // Deleted only once it is no longer selected into the DC.
  if (m_hfont) DeleteObject(m_hfont);
  m_hfont = nullptr;
}
