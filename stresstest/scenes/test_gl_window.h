// Test helper: a small hidden window with a legacy WGL context (Mesa gives a
// 4.5 compatibility context for it) and GLEW loaded.
#pragma once

#include <GL/glew.h>
#include <windows.h>

class TestGlWindow {
 public:
  TestGlWindow() = default;
  TestGlWindow(const TestGlWindow&) = delete;
  TestGlWindow& operator=(const TestGlWindow&) = delete;
  ~TestGlWindow();

  bool open(int width, int height);
  HWND window() const { return m_window; }

 private:
  HWND m_window = nullptr;
  HDC m_dc = nullptr;
  HGLRC m_context = nullptr;
};
