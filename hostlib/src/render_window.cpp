/*
 * Creates a Win32 window that owns an OpenGL context, and exposes its handles, size and context
 * version to the renderer. Creation registers a window class first. It then builds a throw-away
 * window and legacy context only to fetch the ARB pixel-format and context-creation entry points.
 * After that it makes the real window, picks a pixel format (multisampled when asked for and
 * available), and tries an attribute-based context before falling back to a legacy one. Closing
 * the window only sets a window property, which is_open reads, so the owner's loop decides when to
 * call destroy. All handles live in Impl, and destroy resets Impl to its defaults.
 */
#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "vexa3d/renderer.h"

namespace vexa3d {

namespace {

// WGL_ARB_create_context and WGL_ARB_pixel_format values.
const int kWglContextMajor = 0x2091;
const int kWglContextMinor = 0x2092;
const int kWglContextProfileMask = 0x9126;
const int kWglContextCoreBit = 0x0001;
const int kWglContextCompatibilityBit = 0x0002;
const int kWglDrawToWindow = 0x2001;
const int kWglSupportOpenGL = 0x2010;
const int kWglDoubleBuffer = 0x2011;
const int kWglPixelType = 0x2013;
const int kWglTypeRgba = 0x202B;
const int kWglColorBits = 0x2014;
const int kWglAlphaBits = 0x201B;
const int kWglDepthBits = 0x2022;
const int kWglStencilBits = 0x2023;
const int kWglSampleBuffers = 0x2041;
const int kWglSamples = 0x2042;

// Signatures used to call the two extension functions fetched by name through wglGetProcAddress.
typedef HGLRC(WINAPI* CreateContextAttribsFn)(HDC, HGLRC, const int*);
typedef BOOL(WINAPI* ChoosePixelFormatFn)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);

const wchar_t kWindowClass[] = L"vexa3d_render_window";

// Only WM_CLOSE is handled. Returning 0 without passing it to DefWindowProcW stops the default
// handling, which would destroy the window.
LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_CLOSE) {
    // The owner destroys the window; closing only marks it.
    SetPropW(hwnd, L"vexa3d_closed", reinterpret_cast<HANDLE>(1));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// A class that is already registered counts as success, so create can run more than once per
// process. CS_OWNDC gives each window a private device context, which the pixel format and GL
// context stay bound to.
bool register_class() {
  WNDCLASSW wc;
  std::memset(&wc, 0, sizeof(wc));
  wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Requests double-buffered RGBA with 32 colour, 24 depth and 8 stencil bits. It is used for the
// dummy window and as the non-multisampled fallback. It is also the descriptor passed to
// SetPixelFormat even when the format index came from the ARB chooser.
PIXELFORMATDESCRIPTOR basic_pixel_format() {
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof(pfd));
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// A pointer stays null when its extension is missing or the dummy context could not be made, and
// callers test each one before use.
struct WglExtensions {
  CreateContextAttribsFn create_context_attribs = nullptr;
  ChoosePixelFormatFn choose_pixel_format = nullptr;
};

// A throw-away window and legacy context, only to reach the WGL extension
// entry points (they need a current context).
WglExtensions load_wgl_extensions() {
  WglExtensions ext;
  HWND hwnd = CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  // If the dummy window cannot be made, both pointers stay null and create uses the legacy paths.
  if (hwnd == nullptr) return ext;
  HDC dc = GetDC(hwnd);
  PIXELFORMATDESCRIPTOR pfd = basic_pixel_format();
  const int format = ChoosePixelFormat(dc, &pfd);
  if (format != 0 && SetPixelFormat(dc, format, &pfd)) {
    HGLRC rc = wglCreateContext(dc);
    if (rc != nullptr && wglMakeCurrent(dc, rc)) {
      ext.create_context_attribs = reinterpret_cast<CreateContextAttribsFn>(
          reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
      ext.choose_pixel_format = reinterpret_cast<ChoosePixelFormatFn>(
          reinterpret_cast<void*>(wglGetProcAddress("wglChoosePixelFormatARB")));
      // Nothing is left current before the dummy context is deleted.
      wglMakeCurrent(nullptr, nullptr);
    }
    if (rc != nullptr) wglDeleteContext(rc);
  }
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
  return ext;
}

// The ARB chooser is used only when multisampling is requested. For example, samples 4 asks for
// one sample buffer with 4 samples and takes the first match. With no extension, samples 0 or
// less, or no match, ChoosePixelFormat is used without multisampling. A result of 0 means no
// format.
int choose_format(HDC dc, const WglExtensions& ext, int samples) {
  if (samples > 0 && ext.choose_pixel_format != nullptr) {
    const int attribs[] = {kWglDrawToWindow, 1, kWglSupportOpenGL, 1, kWglDoubleBuffer, 1,
                           kWglPixelType, kWglTypeRgba, kWglColorBits, 24, kWglAlphaBits, 8,
                           kWglDepthBits, 24, kWglStencilBits, 8, kWglSampleBuffers, 1,
                           kWglSamples, samples, 0};
    int format = 0;
    UINT count = 0;
    if (ext.choose_pixel_format(dc, attribs, nullptr, 1, &format, &count) && count > 0) {
      return format;
    }
  }
  PIXELFORMATDESCRIPTOR pfd = basic_pixel_format();
  return ChoosePixelFormat(dc, &pfd);
}

}  // namespace

// compatibility records whether the context was requested as, or assumed to be, a compatibility
// profile. width and height are the requested client size.
struct RenderWindow::Impl {
  HWND hwnd = nullptr;
  HDC dc = nullptr;
  HGLRC rc = nullptr;
  int width = 0;
  int height = 0;
  bool compatibility = false;
};

RenderWindow::RenderWindow() : m_impl(new Impl()), m_context() { m_error[0] = '\0'; }

RenderWindow::~RenderWindow() {
  destroy();
  delete m_impl;
}

// Any earlier window is destroyed first, so create can rebuild. The fail lambda writes the Win32
// error code into m_error and tears down whatever was built so far.
bool RenderWindow::create(const RenderWindowParams& params) {
  destroy();
  auto fail = [this](const char* what) {
    std::snprintf(m_error, sizeof(m_error), "%s (error %lu)", what, GetLastError());
    destroy();
    return false;
  };
  // Each side must be 1..16384. This check runs before anything is created, so there is nothing to
  // tear down and no Win32 error is reported.
  if (params.width <= 0 || params.height <= 0 || params.width > 16384 || params.height > 16384) {
    std::snprintf(m_error, sizeof(m_error), "bad window size %dx%d", params.width, params.height);
    return false;
  }
  if (!register_class()) return fail("RegisterClass failed");
  const WglExtensions ext = load_wgl_extensions();

  RECT rect = {0, 0, params.width, params.height};
  const DWORD style = WS_OVERLAPPEDWINDOW;
  // Grows the rectangle by the frame and title bar, so the client area, not the outer window, gets
  // the requested size.
  AdjustWindowRect(&rect, style, FALSE);
  wchar_t title[256];
  // Converts the UTF-8 title into at most 256 wide characters. The explicit terminator keeps the
  // buffer terminated whatever the conversion wrote.
  MultiByteToWideChar(CP_UTF8, 0, params.title ? params.title : "", -1, title, 256);
  title[255] = L'\0';
  m_impl->hwnd = CreateWindowExW(0, kWindowClass, title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                 rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (m_impl->hwnd == nullptr) return fail("CreateWindow failed");
  m_impl->dc = GetDC(m_impl->hwnd);
  // The format index may come from the ARB chooser, but SetPixelFormat still needs a descriptor,
  // so the basic one is passed.
  const int format = choose_format(m_impl->dc, ext, params.samples);
  PIXELFORMATDESCRIPTOR pfd = basic_pixel_format();
  if (format == 0 || !SetPixelFormat(m_impl->dc, format, &pfd)) return fail("no pixel format");

  if (ext.create_context_attribs != nullptr) {
    // Asks for the requested version with a core or compatibility profile mask, and the list ends
    // with 0.
    const int attribs[] = {kWglContextMajor, params.gl_major, kWglContextMinor, params.gl_minor,
                           kWglContextProfileMask,
                           params.compatibility_profile ? kWglContextCompatibilityBit
                                                        : kWglContextCoreBit,
                           0};
    m_impl->rc = ext.create_context_attribs(m_impl->dc, nullptr, attribs);
  }
  if (m_impl->rc == nullptr) {
    // NOTE: a driver without WGL_ARB_create_context gives a legacy context,
    // which is a compatibility context of whatever version it has.
    m_impl->rc = wglCreateContext(m_impl->dc);
  }
  if (m_impl->rc == nullptr) return fail("no OpenGL context");
  if (!wglMakeCurrent(m_impl->dc, m_impl->rc)) return fail("wglMakeCurrent failed");
  // The context is counted as compatibility when it was requested or when attribute-based creation
  // was unavailable.
  m_impl->compatibility = params.compatibility_profile || ext.create_context_attribs == nullptr;
  m_impl->width = params.width;
  m_impl->height = params.height;

  m_context.hglrc = m_impl->rc;
  m_context.hdc = m_impl->dc;
  m_context.major = 0;
  m_context.minor = 0;
  // Reads the version actually granted while the context is current. "4.6.0 ..." gives major 4 and
  // minor 6. A null string leaves both at 0.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (version != nullptr) std::sscanf(version, "%d.%d", &m_context.major, &m_context.minor);
  show(params.visible);
  // m_error is cleared only on success, so after a failure it keeps the reason.
  m_error[0] = '\0';
  return true;
}

// Works on a fully built, partly built or empty window. Each handle is released only if set, in
// reverse order of creation, and the context is made non-current first if it is current on this
// thread. After the reset, a repeated call releases nothing.
void RenderWindow::destroy() {
  if (m_impl->rc != nullptr) {
    if (wglGetCurrentContext() == m_impl->rc) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(m_impl->rc);
  }
  if (m_impl->dc != nullptr) ReleaseDC(m_impl->hwnd, m_impl->dc);
  if (m_impl->hwnd != nullptr) {
    // Removes the closed marker before the window is destroyed.
    RemovePropW(m_impl->hwnd, L"vexa3d_closed");
    DestroyWindow(m_impl->hwnd);
  }
  *m_impl = Impl();
  m_context = GLContextData();
}

// Drains every queued message for this thread without blocking, so WM_CLOSE reaches window_proc.
// It then reports whether the window is still open, which lets a loop stop when it returns false.
bool RenderWindow::process_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return is_open();
}

void RenderWindow::swap_buffers() {
  if (m_impl->dc != nullptr) SwapBuffers(m_impl->dc);
}

int RenderWindow::get_width() const { return m_impl->width; }
int RenderWindow::get_height() const { return m_impl->height; }
void* RenderWindow::get_hwnd() const { return m_impl->hwnd; }
void* RenderWindow::get_dc() const { return m_impl->dc; }

void RenderWindow::set_title(const char* title) {
  if (m_impl->hwnd == nullptr) return;
  wchar_t wide[256];
  MultiByteToWideChar(CP_UTF8, 0, title ? title : "", -1, wide, 256);
  wide[255] = L'\0';
  SetWindowTextW(m_impl->hwnd, wide);
}

bool RenderWindow::is_open() const {
  // Open means a window exists and WM_CLOSE has not set the marker on it.
  return m_impl->hwnd != nullptr && GetPropW(m_impl->hwnd, L"vexa3d_closed") == nullptr;
}

bool RenderWindow::make_current() {
  return m_impl->rc != nullptr && wglMakeCurrent(m_impl->dc, m_impl->rc);
}

void RenderWindow::show(bool visible) {
  if (m_impl->hwnd != nullptr) ShowWindow(m_impl->hwnd, visible ? SW_SHOW : SW_HIDE);
}

// Returns the version parsed at creation, not a fresh query. It fails only when no context exists.
bool RenderWindow::get_context_version(int* major, int* minor) {
  if (m_impl->rc == nullptr) return false;
  if (major != nullptr) *major = m_context.major;
  if (minor != nullptr) *minor = m_context.minor;
  return true;
}

bool RenderWindow::is_compatibility_profile() const { return m_impl->compatibility; }

const GLContextData* RenderWindow::get_gl_context_data() const { return &m_context; }

}  // namespace vexa3d
