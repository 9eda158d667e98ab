/*
 * Turns a caller's window into an OpenGL drawing surface through the g_trelm_wgl seam. create maps
 * a level to a version. createOpenGLContext_Win32 then picks a pixel format: from a throwaway
 * probe window when MSAA is asked, otherwise from the legacy descriptor. It sets that format,
 * makes a legacy context current and, for version 3 and up when WGL_ARB_create_context is listed,
 * swaps it for an attribute context before checking the version and the multisample state. Entry
 * points are loaded only after the final context is current. makeCurrent, swapBuffers and destroy
 * then work on the stored DC, context and window, and destroy clears the created flag so later
 * makeCurrent calls fail.
 */
#include "glframework/render_window.h"

#include <cstring>

#include "glframework/gl_version_text.h"
#include "glframework/trelm_gl.h"
#include "glframework/trelm_log.h"
#include "glframework/trelm_wgl.h"

namespace {

// Class name and title of the probe window; the probe's destructor unregisters it, and the tests
// look for a window of this name to see that no probe was left behind.
const wchar_t kProbeClass[] = L"Trelm_DummyRW";
const DWORD kLegacyFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER |
                           PFD_SWAP_EXCHANGE;  // 0x225

// Exact MSAA option texts with their sample counts; lookups compare whole strings, so a different
// case or a trailing space does not match.
struct MsaaMode {
  const char* text;
  int samples;
};
const MsaaMode kMsaaModes[] = {
    {"Off", 0}, {"2X MSAA", 2}, {"4X MSAA", 4}, {"8X MSAA", 8}};

// True on NT-family systems with major version 6 or more; a failing GetVersionExA counts as no
// composition, so PFD_SUPPORT_COMPOSITION is then left out.
bool isCompositionSystem() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info)) return false;
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 6;
}

// GL_VERSION of whichever context is current on this thread, read through the seam; null when the
// driver gives no text.
const char* versionText() {
  return reinterpret_cast<const char*>(g_trelm_wgl.getString(GL_VERSION));
}

// Whole-word search in a space-separated extension list. A hit must start the list or follow a
// space, and must end the list or precede a space; otherwise the search resumes one character
// later. Example: for WGL_ARB_pixel_format in "WGL_ARB_pixel_format_float WGL_ARB_pixel_format",
// the first hit is followed by '_' and is skipped, while the second ends the list and matches. A
// null list gives false.
bool hasExtension(const char* extensions, const char* name) {
  if (!extensions) return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// Null when the extensions-string entry cannot be fetched, which hasExtension reads as no
// extensions; both callers have a context current on this DC at the time.
const char* extensionsOf(HDC dc) {
  if (!Trelm_FetchOpenGLFunc("wglGetExtensionsStringARB")) return nullptr;
  return wglGetExtensionsStringARB(dc);
}

// The probe window of _findMSAAPixelFormat and everything made on it,
// released in reverse order however far the probe got.
struct Probe {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Set only when RegisterClassW succeeded, so the destructor never unregisters a class it did not
  // register.
  bool registered = false;
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC context = nullptr;

  // Unbinds before deleting the context, and releases the DC before destroying the window it came
  // from.
  ~Probe() {
    if (context) {
      g_trelm_wgl.makeCurrent(nullptr, nullptr);
      g_trelm_wgl.deleteContext(context);
    }
    if (dc) g_trelm_wgl.releaseDC(window, dc);
    if (window) g_trelm_wgl.destroyWindow(window);
    if (registered) g_trelm_wgl.unregisterClassW(kProbeClass, instance);
  }

  // Each step stores its handle before the next step can fail, so an early false leaves the
  // destructor exactly the handles to release. A window's pixel format can be set only once, which
  // is why the probe uses its own window rather than the render window. Returns true only with the
  // probe's context current, which the extension lookups need.
  bool open() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Trelm_DummyWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kProbeClass;
    registered = g_trelm_wgl.registerClassW(&wc) != 0;
    if (!registered) return false;
    window = g_trelm_wgl.createWindowExW(0, kProbeClass, kProbeClass,
                                         WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 100,
                                         100, nullptr, nullptr, instance, nullptr);
    if (!window) return false;
    dc = g_trelm_wgl.getDC(window);
    if (!dc) return false;
    const PIXELFORMATDESCRIPTOR pfd = Trelm_ProbePixelFormat();
    const int format = g_trelm_wgl.choosePixelFormat(dc, &pfd);
    if (!format || !g_trelm_wgl.setPixelFormat(dc, format, &pfd)) return false;
    context = g_trelm_wgl.createContext(dc);
    return context && g_trelm_wgl.makeCurrent(dc, context);
  }
};

}  // namespace

// Example: "4X MSAA" gives 4; "4x msaa" or "4X MSAA " give 0, so no MSAA probe is made for them.
int Trelm_MsaaSampleCount(const char* msaa_mode) {
  if (!msaa_mode) return 0;
  for (const MsaaMode& mode : kMsaaModes) {
    if (std::strcmp(mode.text, msaa_mode) == 0) return mode.samples;
  }
  return 0;
}

bool Trelm_GLLevelVersion(int gl_level, int* major, int* minor) {
  switch (gl_level) {
    case 2: *major = 2; *minor = 0; return true;
    case 3: *major = 3; *minor = 3; return true;
    case 4: *major = 4; *minor = 1; return true;
    default: return false;
  }
}

// Render window descriptor: RGBA with 32 colour and 32 depth bits and no stencil; only the
// composition flag depends on the argument.
PIXELFORMATDESCRIPTOR Trelm_WindowPixelFormat(bool composition) {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = kLegacyFlags | (composition ? PFD_SUPPORT_COMPOSITION : 0);
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 32;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// Probe descriptor: unlike the window one it asks for 24 depth bits, 8 stencil bits and an alpha
// bit, and never asks for composition; it only has to give the probe a context.
PIXELFORMATDESCRIPTOR Trelm_ProbePixelFormat() {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = kLegacyFlags;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 1;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// Default handling only; the probe window just has to exist long enough to host a context.
LRESULT CALLBACK Trelm_DummyWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

Trelm_RenderWindow::Trelm_RenderWindow()
    : m_width(0),
      m_height(0),
      m_created(false),
      m_gl_level(2),
      m_current(false),
      m_context(nullptr),
      m_dc(nullptr),
      m_window(nullptr) {}

bool Trelm_DrawableCoversWindow(HWND window) {
  RECT client = {};
  if (!GetClientRect(window, &client)) return false;
  GLint viewport[4] = {0, 0, 0, 0};
  g_trelm_wgl.getIntegerv(GL_VIEWPORT, viewport);
  // Example: a 32 x 32 client area against a 0 x 0 default viewport gives 0 >= 32, false; a
  // failing GetClientRect also gives false.
  return viewport[2] >= client.right - client.left && viewport[3] >= client.bottom - client.top;
}

// Size, level and window are recorded even when creation fails. m_created is assigned only when
// the level maps to a version, so an unknown level leaves its previous value.
bool Trelm_RenderWindow::create(HWND window, int width, int height, int gl_level,
                                const char* msaa_mode, bool core_profile) {
  m_width = width;
  m_height = height;
  m_gl_level = gl_level;
  int major = 0;
  int minor = 0;
  if (Trelm_GLLevelVersion(gl_level, &major, &minor)) {
    m_created = createOpenGLContext(window, msaa_mode, major, minor, core_profile);
  }
  m_window = window;
  return m_created;
}

bool Trelm_RenderWindow::createOpenGLContext(HWND window, const char* msaa_mode,
                                             int gl_version_major, int gl_version_minor,
                                             bool core_profile) {
  // Entry points are loaded only once the final context is current, with an error check before and
  // after the load.
  if (!createOpenGLContext_Win32(window, msaa_mode, gl_version_major, gl_version_minor,
                                 core_profile)) {
    return false;
  }
  Trelm_CheckOpenGLError();
  Trelm_InitializeOpenGLFunc();
  Trelm_CheckOpenGLError();
  return true;
}

// Fetches wglCreateContextAttribsARB while the legacy context is still current, before
// replaceWithAttribsContext deletes it. It then reports whether the DC's extension list names
// WGL_ARB_create_context as a whole word.
bool Trelm_RenderWindow::supportsCreateContext() {
  Trelm_FetchOpenGLFunc("wglCreateContextAttribsARB");
  return hasExtension(extensionsOf(m_dc), "WGL_ARB_create_context");
}

bool Trelm_RenderWindow::replaceWithAttribsContext(int gl_version_major, int gl_version_minor,
                                                   bool core_profile) {
  // The legacy context is unbound and deleted first and m_current cleared, so a failure below
  // leaves no context current.
  g_trelm_wgl.makeCurrent(nullptr, nullptr);
  g_trelm_wgl.deleteContext(m_context);
  m_context = nullptr;
  m_current = false;
  // Count the minor version down, first naming a profile, then without one
  // (drivers before WGL_ARB_create_context_profile refuse the profile key).
  if (Trelm_FetchOpenGLFunc("wglCreateContextAttribsARB")) {
    const int profile = core_profile ? WGL_CONTEXT_CORE_PROFILE_BIT_ARB
                                     : WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB;
    for (int with_profile = 1; with_profile >= 0 && !m_context; --with_profile) {
      // Example for 4.1: profile 4.1, profile 4.0, then 4.1 and 4.0 without a profile; the first
      // non-null context ends both loops.
      for (int minor = gl_version_minor; minor >= 0 && !m_context; --minor) {
        const int with[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, gl_version_major,
                            WGL_CONTEXT_MINOR_VERSION_ARB, minor,
                            WGL_CONTEXT_PROFILE_MASK_ARB,  profile,
                            0};
        const int without[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, gl_version_major,
                               WGL_CONTEXT_MINOR_VERSION_ARB, minor, 0};
        m_context = wglCreateContextAttribsARB(m_dc, nullptr, with_profile ? with : without);
      }
    }
  }
  // When every attribute request failed, or the entry could not be fetched, a fresh legacy context
  // on the same DC stands in, so a driver refusing all attribute contexts still ends with one.
  if (!m_context) m_context = g_trelm_wgl.createContext(m_dc);
  if (!m_context || !g_trelm_wgl.makeCurrent(m_dc, m_context)) return false;
  m_current = true;
  return true;
}

bool Trelm_RenderWindow::createOpenGLContext_Win32(HWND window, const char* msaa_mode,
                                                   int gl_version_major, int gl_version_minor,
                                                   bool core_profile) {
  g_trelm_log.logVerbose("Trelm_RenderWindow::createOpenGLContext_Win32 - entering...");
  // Only counts above 1 start the probe; Off, null or unknown text use the legacy choice directly.
  // A failed probe also leaves format 0 and falls back the same way.
  const int samples = Trelm_MsaaSampleCount(msaa_mode);
  int format = samples > 1 ? _findMSAAPixelFormat(samples) : 0;
  const PIXELFORMATDESCRIPTOR pfd = Trelm_WindowPixelFormat(isCompositionSystem());

  // The DC is stored before any later check, so destroy can still release it after a failure
  // further on.
  m_dc = g_trelm_wgl.getDC(window);
  if (!m_dc) return false;
  if (!format) format = g_trelm_wgl.choosePixelFormat(m_dc, &pfd);
  if (!format) return false;
  g_trelm_log.logVerbose("Trelm_RenderWindow::createOpenGLContext_Win32 - ChoosePixelFormat OK.");
  // The legacy descriptor is passed even when the format number came from the probe.
  if (!g_trelm_wgl.setPixelFormat(m_dc, format, &pfd)) return false;
  g_trelm_log.logVerbose("Trelm_RenderWindow::createOpenGLContext_Win32 - SetPixelFormat OK.");
  m_context = g_trelm_wgl.createContext(m_dc);
  if (!m_context) return false;
  g_trelm_log.logVerbose("Trelm_RenderWindow::createOpenGLContext_Win32 - wglCreateContext OK.");
  if (!g_trelm_wgl.makeCurrent(m_dc, m_context)) return false;
  g_trelm_log.logVerbose("Trelm_RenderWindow::createOpenGLContext_Win32 - wglMakeCurrent OK.");
  m_current = true;

  // Levels 3 and 4 try an attribute context. A driver without WGL_ARB_create_context keeps the
  // legacy context, which must then pass the version check below on its own.
  if (gl_version_major >= 3 && supportsCreateContext() &&
      !replaceWithAttribsContext(gl_version_major, gl_version_minor, core_profile)) {
    return false;
  }

  int major = 1;
  int minor = 0;
  getOpenGLVersion(&major, &minor);
  const char* version = versionText();
  g_trelm_log.logVerbose("Trelm_RenderWindow::createOpenGLContext_Win32 - getOpenGLVersion: %d.%d",
                         major, minor);
  g_trelm_log.logVerbose("Trelm_RenderWindow::createOpenGLContext_Win32 - GL_VERSION: %s",
                         version ? version : "(null)");
  g_trelm_log.logVerbose(
      "Trelm_RenderWindow::createOpenGLContext_Win32 - gl_version_major: %d - gl_version_minor: %d",
      gl_version_major, gl_version_minor);
  // Only a lower major version fails creation; a different minor, higher or lower, is just logged.
  // Example: asking 4.1 and getting 4.0 warns and succeeds, while getting 3.3 fails.
  if (major < gl_version_major) {
    g_trelm_log.logVerbose(
        "Render window creation - ERROR: major OpenGL version (%d) is smaller than the requested "
        "one (%d).",
        major, gl_version_major);
    return false;
  }
  if (minor != gl_version_minor) {
    g_trelm_log.logVerbose(
        "Render window creation - WARNING: minor OpenGL version (%d) is different than the "
        "requested one (%d).",
        minor, gl_version_minor);
  }

  // The chosen pixel format decides whether the drawable has samples; GL_MULTISAMPLE follows it
  // and is on for any nonzero count.
  GLint sample_count = 0;
  g_trelm_wgl.getIntegerv(GL_SAMPLES, &sample_count);
  if (sample_count != 0) {
    glEnable(GL_MULTISAMPLE);
  } else {
    glDisable(GL_MULTISAMPLE);
  }
  return true;
}

// Opens a probe and fetches the pixel-format entry while the probe's context is current. It asks
// for a multisample format only when both WGL_ARB_pixel_format and WGL_ARB_multisample are listed.
// The probe and its context are released on every return, so the render window's own DC is set up
// afterwards; 0 means use the legacy choice.
int Trelm_RenderWindow::_findMSAAPixelFormat(int samples) {
  Probe probe;
  if (!probe.open()) return 0;
  Trelm_FetchOpenGLFunc("wglGetPixelFormatAttribivARB");
  const char* extensions = extensionsOf(probe.dc);
  int format = 0;
  if (hasExtension(extensions, "WGL_ARB_pixel_format") &&
      hasExtension(extensions, "WGL_ARB_multisample")) {
    initMSAA(probe.dc, &format, samples);
  }
  return format;
}

// Asks for one fully accelerated, double-buffered, window-capable format with 24 colour, 8 alpha,
// 24 depth and 8 stencil bits, one sample buffer and exactly the given sample count; the float
// list is empty. *format stays 0 on every failure.
bool Trelm_RenderWindow::initMSAA(HDC dc, int* format, int samples) {
  *format = 0;
  if (!Trelm_FetchOpenGLFunc("wglChoosePixelFormatARB")) return false;
  const int int_attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1,
                                WGL_SUPPORT_OPENGL_ARB, 1,
                                WGL_ACCELERATION_ARB,   WGL_FULL_ACCELERATION_ARB,
                                WGL_COLOR_BITS_ARB,     24,
                                WGL_ALPHA_BITS_ARB,     8,
                                WGL_DEPTH_BITS_ARB,     24,
                                WGL_STENCIL_BITS_ARB,   8,
                                WGL_DOUBLE_BUFFER_ARB,  1,
                                WGL_SAMPLE_BUFFERS_ARB, 1,
                                WGL_SAMPLES_ARB,        samples,
                                0,                      0};
  const float float_attributes[] = {0, 0};
  int found = 0;
  UINT count = 0;
  const BOOL ok = wglChoosePixelFormatARB(dc, int_attributes, float_attributes, 1, &found, &count);
  // A zero count or zero format counts as a failed call, so the caller falls back to the legacy
  // format.
  if (!ok || count == 0 || found == 0) {
    g_trelm_log.log("ERROR - OpenGL - initMSAA: %dX MSAA NOT supported!", samples);
    return false;
  }
  g_trelm_log.log("OpenGL - initMSAA: %dX MSAA supported (format=%d).", samples, found);
  *format = found;
  return true;
}

// Calls wgl only when the wanted state differs from m_current, so repeated calls cost nothing.
// Returns false before create succeeds and after destroy.
bool Trelm_RenderWindow::makeCurrent(bool current) {
  if (!m_created) return false;
  if (current == m_current) return true;
  m_current = current;
  g_trelm_wgl.makeCurrent(m_dc, current ? m_context : nullptr);
  return true;
}

void Trelm_RenderWindow::setVSync(bool on) {
  // The entry is null when the swap-control extension was not loaded; the interval is then left as
  // it is.
  if (wglSwapIntervalEXT) wglSwapIntervalEXT(on ? 1 : 0);
}

bool Trelm_RenderWindow::swapBuffers() {
  // False before creation got a DC and after destroy has cleared it.
  if (!m_dc) return false;
  g_trelm_wgl.swapBuffers(m_dc);
  return true;
}

bool Trelm_RenderWindow::destroy() {
  // Without a DC there is nothing to release, so a second destroy returns false and does nothing.
  if (!m_dc) return false;
  g_trelm_wgl.makeCurrent(m_dc, nullptr);
  if (m_context) {
    g_trelm_wgl.deleteContext(m_context);
    m_context = nullptr;
  }
  // NOTE: the device context was taken with GetDC at creation; handing it
  // back is harmless for CS_OWNDC windows and needed for the others.
  g_trelm_wgl.releaseDC(m_window, m_dc);
  m_dc = nullptr;
  m_current = false;
  // A destroyed window has no context left to make current.
  m_created = false;
  return true;
}

// Parses the current context's GL_VERSION text and returns false when there is no text or it does
// not parse. Example: a 4.0 context against (4, 1) fails because 4 == 4 but 0 < 1; against (3, 3)
// it passes because 4 > 3.
bool Trelm_RenderWindow::isOpenGLVersionSupported(int major, int minor) {
  int context_major = 0;
  int context_minor = 0;
  if (!Trelm_ReadVersionPair(versionText(), &context_major, &context_minor)) return false;
  return context_major > major || (context_major == major && context_minor >= minor);
}

// Returns false only when GL_VERSION is null. When Trelm_ReadLeadingVersion succeeds on the text,
// the integer queries then overwrite both values; when it does not, the function still returns
// true.
bool Trelm_RenderWindow::getOpenGLVersion(int* major, int* minor) {
  const char* version = versionText();
  if (!version) return false;
  if (Trelm_ReadLeadingVersion(version, major, minor)) {
    g_trelm_wgl.getIntegerv(GL_MAJOR_VERSION, major);
    g_trelm_wgl.getIntegerv(GL_MINOR_VERSION, minor);
  }
  return true;
}
