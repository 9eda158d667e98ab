// Turns a caller-owned window into an OpenGL surface: pixel format (with
// MSAA when asked and offered), a context of the requested level, the entry
// points, then current/not current, swap interval and buffer swaps.
#pragma once

#include <windows.h>
#include <GL/gl.h>

// Sample count of an MSAA text ("Off", "2X MSAA", "4X MSAA", "8X MSAA",
// compared exactly); 0 for null or any other text.
int Trelm_MsaaSampleCount(const char* msaa_mode);

// OpenGL version asked for a level (2 → 2.0, 3 → 3.3, 4 → 4.1); false for
// any other level.
bool Trelm_GLLevelVersion(int gl_level, int* major, int* minor);

// Pixel format descriptors of the render window and of the MSAA probe.
// NT 6 and later (composition) add PFD_SUPPORT_COMPOSITION to the window's.
PIXELFORMATDESCRIPTOR Trelm_WindowPixelFormat(bool composition);
PIXELFORMATDESCRIPTOR Trelm_ProbePixelFormat();

// Whether the driver gave `window` a drawable over its whole client area:
// the current context's default viewport, which the driver sets to the
// drawable's size when the context is first made current, against the
// client size. Call it before anything sets a viewport.
// NOTE: llvmpipe in a 32-bit process answers a window whose buffers it
// cannot have (16384 x 16384) with a 0 x 0 drawable, draws nothing into it
// and raises no error at all.
bool Trelm_DrawableCoversWindow(HWND window);

class Trelm_RenderWindow {
 public:
  Trelm_RenderWindow();
  ~Trelm_RenderWindow() {}

  bool create(HWND window, int width, int height, int gl_level, const char* msaa_mode,
              bool core_profile);
  bool createOpenGLContext(HWND window, const char* msaa_mode, int gl_version_major,
                           int gl_version_minor, bool core_profile);
  bool createOpenGLContext_Win32(HWND window, const char* msaa_mode, int gl_version_major,
                                 int gl_version_minor, bool core_profile);
  int _findMSAAPixelFormat(int samples);
  bool initMSAA(HDC dc, int* format, int samples);

  bool makeCurrent(bool current);
  void setVSync(bool on);
  bool swapBuffers();
  bool destroy();

  bool isOpenGLVersionSupported(int major, int minor);
  bool getOpenGLVersion(int* major, int* minor);

  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  bool isCreated() const { return m_created; }
  int getGLLevel() const { return m_gl_level; }
  HGLRC getContext() const { return m_context; }
  HDC getDC() const { return m_dc; }
  HWND getWindow() const { return m_window; }

 private:
  bool replaceWithAttribsContext(int gl_version_major, int gl_version_minor, bool core_profile);
  bool supportsCreateContext();

  int m_width;
  int m_height;
  bool m_created;
  int m_gl_level;
  bool m_current;  // as far as makeCurrent knows, on the creating thread
  HGLRC m_context;
  HDC m_dc;
  HWND m_window;
};

LRESULT CALLBACK Trelm_DummyWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
