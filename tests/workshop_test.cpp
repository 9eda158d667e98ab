// Checks that the workshop gives what the product's tests stand on: a window
// station, a WGL context with a modern OpenGL, and the C runtime we expect.
#include <windows.h>
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

struct GlWindow {
  HWND hwnd = nullptr;
  HDC dc = nullptr;
  HGLRC rc = nullptr;

  bool open() {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KovaWorkshopTest";
    RegisterClassA(&wc);
    hwnd = CreateWindowA(wc.lpszClassName, "workshop", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                         nullptr, nullptr, wc.hInstance, nullptr);
    if (!hwnd) return false;
    dc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    int format = ChoosePixelFormat(dc, &pfd);
    if (!format || !SetPixelFormat(dc, format, &pfd)) return false;
    rc = wglCreateContext(dc);
    return rc && wglMakeCurrent(dc, rc);
  }

  ~GlWindow() {
    if (rc) {
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(rc);
    }
    if (dc) ReleaseDC(hwnd, dc);
    if (hwnd) DestroyWindow(hwnd);
  }
};

TEST(Workshop, LegacyContextReportsOpenGL4) {
  GlWindow w;
  ASSERT_TRUE(w.open());
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  EXPECT_GE(std::atoi(version), 4) << version;
}

TEST(Workshop, CRuntimeRandIsTheMicrosoftGenerator) {
  // Fur layer images are seeded with srand(1) and must match on every build.
  std::srand(1);
  EXPECT_EQ(std::rand(), 41);
  EXPECT_EQ(std::rand(), 18467);
}

}  // namespace
