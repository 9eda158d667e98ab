/*
 * Implements the test helpers: Win32 windows with a GL context, pixel readback, temporary files,
 * capture of g_trelm_log, and a counting allocator swapped into g_texture_memory. The window
 * classes build on TestWindow, whose window class is registered once per process. PixelMemoryLimit
 * and stingyAllocate share mutex-guarded globals, which the constructor resets and refused and
 * asked read; a second limit overwrites the first one's counters.
 */
#include "glframework/test_support.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include "glframework/render_window.h"
#include "glframework/texture.h"
#include "glframework/trelm_log.h"

namespace {

// The stingy allocator's state; blocks may be asked for on a render thread.
std::mutex g_pixel_limit_lock;
size_t g_pixel_limit_min_bytes = 0;
int g_pixel_limit_served = 0;
int g_pixel_limit_refused = 0;
std::vector<size_t> g_pixel_limit_asked;

unsigned char* stingyAllocate(size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(g_pixel_limit_lock);
    g_pixel_limit_asked.push_back(bytes);
    // Blocks below min_bytes always pass, and larger ones use up served: with min_bytes 1000 and
    // served 1, requests of 10, 3000 and 3000 bytes give two blocks and one refusal, and asked
    // holds all three sizes.
    if (bytes >= g_pixel_limit_min_bytes) {
      if (g_pixel_limit_served == 0) {
        ++g_pixel_limit_refused;
        return nullptr;
      }
      --g_pixel_limit_served;
    }
  }
  // The allocation itself runs outside the lock, through the plain heap allocator.
  return kTextureHeapMemory.allocate(bytes);
}

const char kTestClass[] = "KovaGlframeworkTest";

void registerTestClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc = {};
  // CS_OWNDC keeps one device context per window, so the DC whose pixel format is set stays the
  // one the GL context draws to.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kTestClass;
  RegisterClassA(&wc);
  registered = true;
}

}  // namespace

TestWindow::TestWindow(int width, int height) {
  registerTestClass();
  RECT rect = {0, 0, width, height};
  // Grows the rectangle by the frame so that the client area, not the whole window, is width x
  // height.
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  m_hwnd = CreateWindowA(kTestClass, "glframework test", WS_OVERLAPPEDWINDOW, 0, 0,
                         rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

TestWindow::~TestWindow() {
  if (m_hwnd) DestroyWindow(m_hwnd);
}

TestGlContext::TestGlContext(int width, int height) : m_window(width, height) {
  if (!m_window.hwnd()) return;
  m_dc = GetDC(m_window.hwnd());
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 24;
  const int format = ChoosePixelFormat(m_dc, &pfd);
  // Each failing step returns with m_rc still null, so ok() reports false.
  if (!format || !SetPixelFormat(m_dc, format, &pfd)) return;
  m_rc = wglCreateContext(m_dc);
  if (m_rc && !wglMakeCurrent(m_dc, m_rc)) {
    wglDeleteContext(m_rc);
    m_rc = nullptr;
  }
}

TestGlContext::~TestGlContext() {
  if (m_rc) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(m_rc);
  }
  // Runs before m_window is destroyed, since members outlive the destructor body, so the DC is
  // released while its window still exists.
  if (m_dc) ReleaseDC(m_window.hwnd(), m_dc);
}

TestRenderContext::TestRenderContext(int width, int height, int gl_level)
    : m_window(width, height), m_render_window(new Trelm_RenderWindow) {
  m_render_window->create(m_window.hwnd(), width, height, gl_level, "Off", false);
  glViewport(0, 0, width, height);
}

TestRenderContext::~TestRenderContext() {
  m_render_window->destroy();
  delete m_render_window;
}

bool TestRenderContext::ok() const { return m_render_window->isCreated(); }

HDC TestRenderContext::dc() const { return m_render_window->getDC(); }

Pixel ReadPixel(int x, int y) {
  unsigned char rgba[4] = {};
  // Alignment 1 packs the single RGBA pixel without row padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

std::string TempFilePath(const char* stem) {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  char path[MAX_PATH] = {};
  // With 0 as the unique number the call creates an empty file under a new name, so each returned
  // path is distinct.
  GetTempFileNameA(dir, stem, 0, path);
  return path;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Drops the carriage return of CRLF endings; a missing file gives an empty vector.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

LogCapture::LogCapture() : m_path(TempFilePath("glf")) {
  g_trelm_log.open(m_path.c_str());
  g_trelm_log.m_verbose = true;
}

LogCapture::~LogCapture() {
  g_trelm_log.close();
  g_trelm_log.m_verbose = false;
  DeleteFileA(m_path.c_str());
}

std::vector<std::string> LogCapture::lines() const { return ReadLines(m_path); }

std::vector<std::string> LogCapture::messages() const {
  std::vector<std::string> out;
  for (const std::string& line : lines()) {
    const size_t mark = line.find(" >> ");
    // A line such as "prefix >> hello" gives "hello"; lines without the marker are kept whole.
    out.push_back(mark == std::string::npos ? line : line.substr(mark + 4));
  }
  return out;
}

bool LogCapture::contains(const std::string& message) const {
  const std::vector<std::string> all = messages();
  return std::find(all.begin(), all.end(), message) != all.end();
}

PixelMemoryLimit::PixelMemoryLimit(size_t min_bytes, int served) {
  std::lock_guard<std::mutex> lock(g_pixel_limit_lock);
  g_pixel_limit_min_bytes = min_bytes;
  g_pixel_limit_served = served;
  g_pixel_limit_refused = 0;
  g_pixel_limit_asked.clear();
  // Only allocate is replaced; the destructor puts the whole table back to the heap allocator.
  g_texture_memory.allocate = stingyAllocate;
}

PixelMemoryLimit::~PixelMemoryLimit() { g_texture_memory = kTextureHeapMemory; }

int PixelMemoryLimit::refused() const {
  std::lock_guard<std::mutex> lock(g_pixel_limit_lock);
  return g_pixel_limit_refused;
}

std::vector<size_t> PixelMemoryLimit::asked() const {
  std::lock_guard<std::mutex> lock(g_pixel_limit_lock);
  return g_pixel_limit_asked;
}
