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

std::string TempFilePath(const char* stem);
std::vector<std::string> ReadLines(const std::string& path);
