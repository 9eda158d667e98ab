// Helpers shared by the framework's tests: a small window with a legacy GL
// context, and a capture of the framework log.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A visible 64x64 (or given size) window of its own class with CS_OWNDC.
class TestWindow {
 public:
  TestWindow(int width = 64, int height = 64);
  ~TestWindow();
  HWND hwnd() const { return m_hwnd; }

 private:
  HWND m_hwnd = nullptr;
};

// A TestWindow with a plain legacy context made current.
class TestGlContext {
 public:
  TestGlContext(int width = 64, int height = 64);
  ~TestGlContext();
  bool ok() const { return m_rc != nullptr; }

 private:
  TestWindow m_window;
  HDC m_dc = nullptr;
  HGLRC m_rc = nullptr;
};

// A hidden window with a render window of the given level made current.
class TestRenderContext {
 public:
  TestRenderContext(int width = 64, int height = 64, int gl_level = 4);
  ~TestRenderContext();
  bool ok() const;
  HDC dc() const;

 private:
  TestWindow m_window;
  class Trelm_RenderWindow* m_render_window;
};

// RGBA bytes of one pixel of the current read buffer.
struct Pixel {
  int r, g, b, a;
};
Pixel ReadPixel(int x, int y);

// Opens g_trelm_log on a temporary file, verbose on, for the capture's life.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  // Every line written so far, prefixes cut off (text after " >> ").
  std::vector<std::string> messages() const;
  // Every line as written.
  std::vector<std::string> lines() const;
  bool contains(const std::string& message) const;

 private:
  std::string m_path;
};

// Puts a stingy allocator behind cTexture's pixel buffers for its life, as
// a process whose memory has run out: every block below `min_bytes` is
// served, then `served` blocks of that size or more, and the next ones are
// refused. Records the size of every block asked for.
class PixelMemoryLimit {
 public:
  PixelMemoryLimit(size_t min_bytes, int served);
  ~PixelMemoryLimit();
  PixelMemoryLimit(const PixelMemoryLimit&) = delete;
  PixelMemoryLimit& operator=(const PixelMemoryLimit&) = delete;
  int refused() const;
  std::vector<size_t> asked() const;
};

std::string TempFilePath(const char* stem);
std::vector<std::string> ReadLines(const std::string& path);

// Converts between function-pointer types (WGL hands out PROC) without
// -Wcast-function-type noise: void(*)() is the sanctioned intermediate.
template <class To, class From>
To FunctionCast(From function) {
  return reinterpret_cast<To>(reinterpret_cast<void (*)()>(function));
}

// An entry the framework's table does not hold, fetched for a test's checks.
template <class F>
F TestEntry(const char* name) {
  return FunctionCast<F>(wglGetProcAddress(name));
}
