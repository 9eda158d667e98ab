// Extruded polygon text in 3D, in model units, with text widths from the
// glyph metrics: one display list per character code (wglUseFontOutlinesW).
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <cstdio>  // __MINGW_PRINTF_FORMAT

class cOutlineFont {
 public:
  cOutlineFont();
  ~cOutlineFont();

  bool create(HDC dc, const char* face_name, float extrusion);
  void print(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
  float getTextWidth(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
  void destroy();

  GLuint m_list_base;
  HDC m_dc;
  HFONT m_hfont;
  HGDIOBJ m_previous_font;
  GLYPHMETRICSFLOAT m_glyph_metrics[256];
};
