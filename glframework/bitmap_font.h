// Flat bitmap text at a pixel position of the window: one display list per
// character code, built with wglUseFontBitmapsW.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <cstdio>  // __MINGW_PRINTF_FORMAT

class cBitmapFont {
 public:
  cBitmapFont();
  ~cBitmapFont();

  void setViewport(int x, int y, int width, int height);
  bool create(HDC dc, int height, const char* face_name);
  // Text with its top-left near (x, y) from the placement rectangle's
  // top-left corner, y downwards. A null format draws nothing.
  void print(int x, int y, float r, float g, float b, float a, const char* format, ...)
      __attribute__((format(__MINGW_PRINTF_FORMAT, 8, 9)));
  void destroy();

  int m_viewport_x;
  int m_viewport_y;
  int m_viewport_width;
  int m_viewport_height;
  int m_font_height;
  GLuint m_list_base;
  HFONT m_hfont;
};

// Window pixel where print places the raster position (window y upwards).
void Trelm_BitmapTextOrigin(const cBitmapFont& font, int x, int y, int* window_x, int* window_y);

// The GDI font both font classes ask for: bold, ANSI, TrueType, antialiased.
HFONT Trelm_CreateFont(int height, const char* face_name);
