#include "test_gl_window.h"

namespace {
const char kClassName[] = "KovaScenesTestWindow";
}

bool TestGlWindow::open(int width, int height) {
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);  // NOTE: fails harmlessly when already registered
  RECT r = {0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  m_window = CreateWindowA(kClassName, "scenes test", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  if (!m_window) return false;
  m_dc = GetDC(m_window);
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 24;
  const int format = ChoosePixelFormat(m_dc, &pfd);
  if (!format || !SetPixelFormat(m_dc, format, &pfd)) return false;
  m_context = wglCreateContext(m_dc);
  if (!m_context || !wglMakeCurrent(m_dc, m_context)) return false;
  return glewInit() == GLEW_OK;
}

TestGlWindow::~TestGlWindow() {
  if (m_context) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(m_context);
  }
  if (m_dc) ReleaseDC(m_window, m_dc);
  if (m_window) DestroyWindow(m_window);
}
