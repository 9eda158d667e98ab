#include "glframework/bitmap_font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "glframework/trelm_log.h"
#include "glframework/trelm_wgl.h"

namespace {

const int kListCount = 256;
const DWORD kGlyphCount = 255;  // codes 0..254; the 256th list stays empty
const int kAttempts = 11;
// The blanks of the ANSI set: space and no-break space.
const unsigned char kBlankCodes[] = {0x20, 0xA0};

// NOTE: a blank has no glyph bitmap, and the glyph lists Wine builds for an
// empty glyph leave the raster position where it was, so every space of a
// text vanished there. Each blank's list is built again as an empty bitmap
// that moves the pen by the font's own width for it, as on Windows.
void advanceBlanks(HDC dc, GLuint list_base) {
  static const GLubyte kNoPixels[4] = {0, 0, 0, 0};
  for (const unsigned char code : kBlankCodes) {
    const char text[1] = {static_cast<char>(code)};
    SIZE size = {0, 0};
    if (!GetTextExtentPoint32A(dc, text, 1, &size) || size.cx <= 0) continue;
    glNewList(list_base + code, GL_COMPILE);
    glBitmap(1, 1, 0, 0, static_cast<GLfloat>(size.cx), 0, kNoPixels);
    glEndList();
  }
}

}  // namespace

HFONT Trelm_CreateFont(int height, const char* face_name) {
  return CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     face_name);
}

void Trelm_BitmapTextOrigin(const cBitmapFont& font, int x, int y, int* window_x, int* window_y) {
  *window_x = font.m_viewport_x + x - 1;
  *window_y = font.m_viewport_y + font.m_viewport_height - font.m_font_height - y - 1;
}

cBitmapFont::cBitmapFont()
    : m_viewport_x(0),
      m_viewport_y(0),
      m_viewport_width(0),
      m_viewport_height(0),
      m_font_height(14),
      m_list_base(0),
      m_hfont(nullptr) {}

cBitmapFont::~cBitmapFont() { destroy(); }

void cBitmapFont::setViewport(int x, int y, int width, int height) {
  m_viewport_x = x;
  m_viewport_y = y;
  m_viewport_width = width;
  m_viewport_height = height;
}

bool cBitmapFont::create(HDC dc, int height, const char* face_name) {
  if (!face_name) return false;
  m_list_base = glGenLists(kListCount);
  m_font_height = height;
  m_hfont = Trelm_CreateFont(height, face_name);
  HGDIOBJ previous = SelectObject(dc, m_hfont);
  // HACK: some drivers fail the first glyph builds right after a context
  // is made; a few more attempts succeed.
  bool built = false;
  for (int attempt = 0; attempt < kAttempts && !built; ++attempt) {
    built = g_trelm_wgl.useFontBitmapsW(dc, 0, kGlyphCount, m_list_base) != FALSE;
  }
  if (built) {
    advanceBlanks(dc, m_list_base);
  } else {
    glDeleteLists(m_list_base, kListCount);
    m_list_base = 0;
    g_trelm_log.log("Unable to create a wgl font. Very strange...");
  }
  SelectObject(dc, previous);
  return built;
}

void cBitmapFont::print(int x, int y, float r, float g, float b, float a, const char* format,
                        ...) {
  if (!format) return;
  char text[4096] = {};
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);

  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glColor4f(r, g, b, a);
  glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  int window_x = 0;
  int window_y = 0;
  Trelm_BitmapTextOrigin(*this, x, y, &window_x, &window_y);
  // A zero-sized viewport at the pixel puts raster position (0, 0) on it.
  glViewport(window_x, window_y, 0, 0);
  glRasterPos4f(0, 0, 0, 1);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();

  if (m_list_base) {
    glListBase(m_list_base);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  }
  glColor4f(1, 1, 1, 1);
}

void cBitmapFont::destroy() {
  if (m_list_base) glDeleteLists(m_list_base, kListCount);
  m_list_base = 0;
  // The font was selected back out of the DC in create, so it can go.
  if (m_hfont) DeleteObject(m_hfont);
  m_hfont = nullptr;
}
