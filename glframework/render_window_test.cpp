/*
 * Exercises Trelm_RenderWindow against a fake driver wired into the g_trelm_wgl seam. The fake
 * passes calls through unless a test sets a failing call, a faked version or refused attribute
 * contexts. Each fixture test clears the cached WGL extension entries, then resets and installs
 * the fake; afterwards it destroys the window and restores the real table. Parameterised suites
 * check each MSAA text against probe count, sample count and log lines, and each failing driver
 * call against the result of create and the removal of the probe window.
 */
#include "glframework/render_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "glframework/own_window.h"
#include "glframework/test_support.h"
#include "glframework/trelm_gl.h"
#include "glframework/trelm_wgl.h"

namespace {

// A driver played through the WGL seam: everything passes through to Wine
// except what a case changes. It records the calls a test counts.
struct FakeDriver {
  static const char* failing;           // seam call that fails, or null
  static const char* version;           // GL_VERSION to report, or null for the real one
  // Answered for GL_MAJOR_VERSION and GL_MINOR_VERSION only while version is set, so the integer
  // and text answers agree.
  static int reported_major, reported_minor;
  // When false, the extension string is swapped for one without WGL_ARB_create_context, though it
  // still lists pixel format and multisample.
  static bool offers_create_context;
  static int max_attribs_minor;          // 4.x contexts above this minor are refused
  // One entry per attribute-context request, such as "profile 4.1" or "4.0", in call order and
  // whether or not it was refused.
  static std::vector<std::string> attrib_requests;
  // Counts binds and unbinds alike.
  static int make_current_calls;
  // Counts registerClassW calls; in the code under test only the MSAA probe registers a class, so
  // this counts probes.
  static int probe_registrations;
  // The real attribute-context entry, captured at the moment the wrapper is handed out.
  static PFNWGLCREATECONTEXTATTRIBSARBPROC real_create_attribs;

  // Defaults: nothing fails, the real version is reported, create-context is offered and no minor
  // is refused.
  static void reset() {
    failing = nullptr;
    version = nullptr;
    reported_major = reported_minor = 0;
    offers_create_context = true;
    max_attribs_minor = 99;
    attrib_requests.clear();
    make_current_calls = 0;
    probe_registrations = 0;
  }
  static bool fails(const char* call) { return failing && std::strcmp(failing, call) == 0; }

  static HDC WINAPI getDC(HWND w) { return fails("getDC") ? nullptr : kTrelmWin32Wgl.getDC(w); }
  static int WINAPI choosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
    return fails("choosePixelFormat") ? 0 : kTrelmWin32Wgl.choosePixelFormat(dc, pfd);
  }
  static BOOL WINAPI setPixelFormat(HDC dc, int f, const PIXELFORMATDESCRIPTOR* pfd) {
    return fails("setPixelFormat") ? FALSE : kTrelmWin32Wgl.setPixelFormat(dc, f, pfd);
  }
  static HGLRC WINAPI createContext(HDC dc) {
    return fails("createContext") ? nullptr : kTrelmWin32Wgl.createContext(dc);
  }
  static BOOL WINAPI makeCurrent(HDC dc, HGLRC rc) {
    ++make_current_calls;
    // Only binding a context fails, so unbinding during cleanup still goes through.
    if (rc && fails("makeCurrent")) return FALSE;
    return kTrelmWin32Wgl.makeCurrent(dc, rc);
  }
  static ATOM WINAPI registerClassW(const WNDCLASSW* wc) {
    ++probe_registrations;
    return fails("registerClassW") ? 0 : kTrelmWin32Wgl.registerClassW(wc);
  }
  static const GLubyte* WINAPI getString(GLenum name) {
    if (name == GL_VERSION && version) return reinterpret_cast<const GLubyte*>(version);
    return kTrelmWin32Wgl.getString(name);
  }
  static void WINAPI getIntegerv(GLenum name, GLint* value) {
    if (version && name == GL_MAJOR_VERSION) *value = reported_major;
    else if (version && name == GL_MINOR_VERSION) *value = reported_minor;
    else kTrelmWin32Wgl.getIntegerv(name, value);
  }
  static const char* WINAPI extensionsString(HDC) {
    return "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_multisample";
  }
  static HGLRC WINAPI createContextAttribs(HDC dc, HGLRC share, const int* attribs) {
    std::string request;
    int major = 0, minor = 0;
    // Attribute lists are key/value pairs ended by a zero key. The profile key only adds the
    // prefix, so "profile 4.1" and "4.1" tell the two countdown loops apart.
    for (const int* a = attribs; *a; a += 2) {
      if (a[0] == WGL_CONTEXT_MAJOR_VERSION_ARB) major = a[1];
      if (a[0] == WGL_CONTEXT_MINOR_VERSION_ARB) minor = a[1];
      if (a[0] == WGL_CONTEXT_PROFILE_MASK_ARB) request += "profile ";
    }
    attrib_requests.push_back(request + std::to_string(major) + "." + std::to_string(minor));
    // Example: with max_attribs_minor 0, a 4.1 request is recorded and refused, then 4.0 reaches
    // the real entry.
    if (fails("wglCreateContextAttribsARB") || (major == 4 && minor > max_attribs_minor)) {
      return nullptr;
    }
    return real_create_attribs ? real_create_attribs(dc, share, attribs) : nullptr;
  }
  static PROC WINAPI getProcAddress(LPCSTR name) {
    if (std::strcmp(name, "wglCreateContextAttribsARB") == 0) {
      // Taken now: once the legacy context is deleted nothing is current.
      real_create_attribs = FunctionCast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
          kTrelmWin32Wgl.getProcAddress(name));
      return FunctionCast<PROC>(createContextAttribs);
    }
    // Only the extension string is swapped; every other entry still comes from the real table.
    if (!offers_create_context && std::strcmp(name, "wglGetExtensionsStringARB") == 0) {
      return FunctionCast<PROC>(extensionsString);
    }
    return kTrelmWin32Wgl.getProcAddress(name);
  }

  // Replaces only these slots; release, delete and destroy calls stay real.
  static void install() {
    g_trelm_wgl.getDC = getDC;
    g_trelm_wgl.choosePixelFormat = choosePixelFormat;
    g_trelm_wgl.setPixelFormat = setPixelFormat;
    g_trelm_wgl.createContext = createContext;
    g_trelm_wgl.makeCurrent = makeCurrent;
    g_trelm_wgl.registerClassW = registerClassW;
    g_trelm_wgl.getString = getString;
    g_trelm_wgl.getIntegerv = getIntegerv;
    g_trelm_wgl.getProcAddress = getProcAddress;
  }
};
// Static storage; reset gives each field its per-test value.
const char* FakeDriver::failing;
const char* FakeDriver::version;
int FakeDriver::reported_major, FakeDriver::reported_minor;
bool FakeDriver::offers_create_context;
int FakeDriver::max_attribs_minor;
std::vector<std::string> FakeDriver::attrib_requests;
int FakeDriver::make_current_calls;
int FakeDriver::probe_registrations;
PFNWGLCREATECONTEXTATTRIBSARBPROC FakeDriver::real_create_attribs;

// Clears the context-creation slots so that the driver under test fills
// them, and hands the real ones back afterwards.
class RenderWindowTest : public ::testing::Test {
 protected:
  // The slots are cleared before install so every extension entry is fetched again through the
  // fake getProcAddress.
  void SetUp() override {
    clearWglSlots();
    FakeDriver::reset();
    FakeDriver::install();
  }
  void TearDown() override {
    // destroy runs while the fake is still installed and returns false when create never got a DC.
    // The real table is restored before the slots are cleared, so later tests fetch afresh.
    rw.destroy();
    g_trelm_wgl = kTrelmWin32Wgl;
    clearWglSlots();
  }
  static void clearWglSlots() {
    wglGetExtensionsStringARB_I = nullptr;
    wglChoosePixelFormatARB_I = nullptr;
    wglCreateContextAttribsARB_I = nullptr;
    wglGetPixelFormatAttribivARB_I = nullptr;
  }
  // Starts at -1 so a query that writes nothing shows up.
  GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
  }

  TestWindow window{32, 32};
  Trelm_RenderWindow rw;
  LogCapture log;
};

const char kMinorWarning[] =
    "Render window creation - WARNING: minor OpenGL version (%d) is different than the requested "
    "one (%d).";

// Builds an expected log line from a two-integer pattern, such as the minor warning with its
// numbers.
std::string format(const char* pattern, int a, int b) {
  char text[256];
  snprintf(text, sizeof(text), pattern, a, b);
  return text;
}

// The probe checks below look for the probe among this process's windows;
// they must see a window of this process at all.
TEST(OwnWindows, FindsAWindowOfThisProcess) {
  TestWindow window;
  EXPECT_EQ(FindOwnWindow(nullptr, "glframework test"), window.hwnd());
  EXPECT_EQ(FindOwnWindow(nullptr, "no such window title"), nullptr);
}

// Level 2 maps to 2.0, below 3, so no attribute request is made and the legacy context stays;
// under this driver it still reports at least 4.0. With Off there is no probe.
TEST_F(RenderWindowTest, Level2KeepsTheLegacyContext) {
  ASSERT_TRUE(rw.create(window.hwnd(), 32, 32, 2, "Off", false));
  EXPECT_TRUE(rw.isCreated());
  EXPECT_EQ(wglGetCurrentContext(), rw.getContext());
  EXPECT_TRUE(FakeDriver::attrib_requests.empty());
  EXPECT_NE(glCreateProgram, nullptr);  // entry points were loaded
  EXPECT_TRUE(log.contains("Trelm_RenderWindow::createOpenGLContext_Win32 - wglMakeCurrent OK."));
  EXPECT_TRUE(log.contains(
      "Trelm_RenderWindow::createOpenGLContext_Win32 - gl_version_major: 2 - gl_version_minor: 0"));
  EXPECT_TRUE(rw.isOpenGLVersionSupported(4, 0));
  EXPECT_EQ(FakeDriver::probe_registrations, 0);
}

// Level 4 asks for 4.1 first, with the compatibility profile because core_profile is false; the
// minor warning is expected only when the driver gives another minor.
TEST_F(RenderWindowTest, Level4AsksFor41WithACompatibilityProfile) {
  ASSERT_TRUE(rw.create(window.hwnd(), 32, 32, 4, nullptr, false));
  ASSERT_GE(FakeDriver::attrib_requests.size(), 1u);
  EXPECT_EQ(FakeDriver::attrib_requests[0], "profile 4.1");
  int major = 0, minor = 0;
  ASSERT_TRUE(rw.getOpenGLVersion(&major, &minor));
  EXPECT_GE(major, 4);
  EXPECT_EQ(integer(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT,
            GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
  if (minor != 1) {
    EXPECT_TRUE(log.contains(format(kMinorWarning, minor, 1)));
  }
}

// With minors above 0 refused, the countdown stops at profile 4.0. The faked 4.0 passes the major
// check and warns about the minor.
TEST_F(RenderWindowTest, DriverOfferingOnly40CountsDownAndWarns) {
  FakeDriver::max_attribs_minor = 0;
  FakeDriver::version = "4.0.0 fake";
  FakeDriver::reported_major = 4;
  FakeDriver::reported_minor = 0;
  ASSERT_TRUE(rw.create(window.hwnd(), 32, 32, 4, "Off", false));
  const std::vector<std::string> expected = {"profile 4.1", "profile 4.0"};
  EXPECT_EQ(FakeDriver::attrib_requests, expected);
  EXPECT_TRUE(log.contains(format(kMinorWarning, 0, 1)));
  EXPECT_TRUE(rw.isOpenGLVersionSupported(4, 0));
  EXPECT_FALSE(rw.isOpenGLVersionSupported(4, 1));
}

// No create-context extension, so the legacy context, faked at 3.3, meets the version check alone.
// Since 3 < 4, creation fails, m_created stays false and makeCurrent refuses.
TEST_F(RenderWindowTest, DriverWithoutCreateContextKeepsLegacyAndRefusesLevel4) {
  FakeDriver::offers_create_context = false;
  FakeDriver::version = "3.3.0 fake";
  FakeDriver::reported_major = 3;
  FakeDriver::reported_minor = 3;
  EXPECT_FALSE(rw.create(window.hwnd(), 32, 32, 4, "Off", false));
  EXPECT_TRUE(FakeDriver::attrib_requests.empty());
  EXPECT_TRUE(log.contains(
      "Render window creation - ERROR: major OpenGL version (3) is smaller than the requested one "
      "(4)."));
  EXPECT_FALSE(rw.makeCurrent(true));
  EXPECT_FALSE(rw.isOpenGLVersionSupported(4, 0));
}

// Level 5 has no version, so nothing is made, not even the probe for 4X MSAA, yet the window
// handle is still recorded.
TEST_F(RenderWindowTest, UnknownLevelCreatesNothing) {
  EXPECT_FALSE(rw.create(window.hwnd(), 32, 32, 5, "4X MSAA", false));
  EXPECT_EQ(rw.getWindow(), window.hwnd());
  EXPECT_EQ(rw.getContext(), nullptr);
  EXPECT_EQ(FakeDriver::make_current_calls, 0);
  EXPECT_EQ(FakeDriver::probe_registrations, 0);
}

// Trace: after create the state is current, so makeCurrent(true) calls nothing. false adds one
// call and true adds another, while the repeated true adds none, giving after_create + 2. After
// destroy the DC is gone and m_created is false, so the last three calls fail.
TEST_F(RenderWindowTest, MakeCurrentCallsWglOnlyOnChange) {
  EXPECT_FALSE(rw.makeCurrent(true));
  ASSERT_TRUE(rw.create(window.hwnd(), 32, 32, 2, "Off", false));
  const int after_create = FakeDriver::make_current_calls;
  EXPECT_TRUE(rw.makeCurrent(true));
  EXPECT_EQ(FakeDriver::make_current_calls, after_create);
  EXPECT_TRUE(rw.makeCurrent(false));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_TRUE(rw.makeCurrent(true));
  EXPECT_TRUE(rw.makeCurrent(true));
  EXPECT_EQ(FakeDriver::make_current_calls, after_create + 2);
  EXPECT_EQ(wglGetCurrentContext(), rw.getContext());
  EXPECT_TRUE(rw.swapBuffers());
  EXPECT_TRUE(rw.destroy());
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_FALSE(rw.makeCurrent(true));
  EXPECT_FALSE(rw.destroy());
  EXPECT_FALSE(rw.swapBuffers());
}

TEST_F(RenderWindowTest, VSyncUsesTheSwapIntervalEntryWhenLoaded) {
  ASSERT_TRUE(rw.create(window.hwnd(), 32, 32, 2, "Off", false));
  ASSERT_NE(wglSwapIntervalEXT, nullptr);
  // Reads the interval back through the matching get entry.
  auto get_interval = FunctionCast<int(WINAPI*)()>(wglGetProcAddress("wglGetSwapIntervalEXT"));
  ASSERT_NE(get_interval, nullptr);
  rw.setVSync(true);
  EXPECT_EQ(get_interval(), 1);
  rw.setVSync(false);
  EXPECT_EQ(get_interval(), 0);
  const PFNWGLSWAPINTERVALEXTPROC saved = wglSwapIntervalEXT;
  // With the slot cleared, setVSync skips the call and the interval stays 0; the slot is restored
  // for later tests.
  wglSwapIntervalEXT_I = nullptr;
  rw.setVSync(true);  // nothing to call: left alone
  EXPECT_EQ(get_interval(), 0);
  wglSwapIntervalEXT_I = saved;
}

struct MsaaCase {
  const char* text;
  // Whether a probe window is expected to be registered.
  bool probes;
  // Expected GL_SAMPLES of the created context.
  GLint samples;
  const char* log_line;  // expected initMSAA line, or null for none
};

class MsaaModes : public RenderWindowTest, public ::testing::WithParamInterface<MsaaCase> {};

TEST_P(MsaaModes, PickThePixelFormat) {
  const MsaaCase& c = GetParam();
  ASSERT_TRUE(rw.create(window.hwnd(), 32, 32, 2, c.text, false));
  EXPECT_EQ(FakeDriver::probe_registrations, c.probes ? 1 : 0);
  EXPECT_EQ(integer(GL_SAMPLES), c.samples);
  EXPECT_EQ(glIsEnabled(GL_MULTISAMPLE), c.samples ? GL_TRUE : GL_FALSE);
  bool any_msaa_line = false;
  for (const std::string& m : log.messages()) {
    if (m.find("initMSAA") == std::string::npos) continue;
    any_msaa_line = true;
    ASSERT_NE(c.log_line, nullptr) << m;
    // Each initMSAA log line must start with the expected prefix; rfind at position 0 checks only
    // a prefix.
    EXPECT_EQ(m.rfind(c.log_line, 0), 0u) << m;
  }
  EXPECT_EQ(any_msaa_line, c.log_line != nullptr);
  EXPECT_EQ(FindOwnWindow("Trelm_DummyRW", nullptr), nullptr);  // probe cleaned up
}

// "4x msaa" differs in case and "16X MSAA" is not in the table, so neither probes. 8X MSAA probes,
// but this driver offers no 8-sample format, which leaves 0 samples and the error line.
INSTANTIATE_TEST_SUITE_P(
    Texts, MsaaModes,
    ::testing::Values(MsaaCase{"4X MSAA", true, 4, "OpenGL - initMSAA: 4X MSAA supported (format="},
                      MsaaCase{"4x msaa", false, 0, nullptr},
                      MsaaCase{"16X MSAA", false, 0, nullptr},
                      MsaaCase{"8X MSAA", true, 0, "ERROR - OpenGL - initMSAA: 8X MSAA NOT supported!"}));

struct FailingCall {
  const char* call;
  int gl_level;
  const char* msaa;
  bool created;
};

class FailingCalls : public RenderWindowTest, public ::testing::WithParamInterface<FailingCall> {};

// Makes one named seam call fail. Whatever the outcome, the probe window must be gone, and a
// successful create must leave its context current.
TEST_P(FailingCalls, EndCreationCleanly) {
  const FailingCall& c = GetParam();
  FakeDriver::failing = c.call;
  EXPECT_EQ(rw.create(window.hwnd(), 32, 32, c.gl_level, c.msaa, false), c.created);
  EXPECT_EQ(FindOwnWindow("Trelm_DummyRW", nullptr), nullptr);
  if (c.created) {
    EXPECT_EQ(wglGetCurrentContext(), rw.getContext());
  }
}

// With 4X MSAA the makeCurrent failure hits the probe first, which only drops back to the legacy
// format, and then fails the main path too.
INSTANTIATE_TEST_SUITE_P(
    Driver, FailingCalls,
    ::testing::Values(FailingCall{"getDC", 2, "Off", false},
                      FailingCall{"choosePixelFormat", 2, "Off", false},
                      FailingCall{"setPixelFormat", 2, "Off", false},
                      FailingCall{"createContext", 2, "Off", false},
                      FailingCall{"makeCurrent", 2, "Off", false},
                      FailingCall{"makeCurrent", 2, "4X MSAA", false},
                      // Without attribute contexts the legacy context serves.
                      FailingCall{"wglCreateContextAttribsARB", 4, "Off", true},
                      // Without a probe the legacy pixel format serves.
                      FailingCall{"registerClassW", 2, "4X MSAA", true}),
    [](const ::testing::TestParamInfo<FailingCall>& info) {
      // Example: {"makeCurrent", 2, "4X MSAA"} is named makeCurrent_level2_msaa; an Off case gets
      // no suffix.
      return std::string(info.param.call) + "_level" + std::to_string(info.param.gl_level) +
             (std::strcmp(info.param.msaa, "Off") ? "_msaa" : "");
    });

// "4X MSAA " with a trailing space gives 0 because the comparison is exact; the two window
// descriptors differ only by the composition flag.
TEST(RenderWindowTables, MsaaTextsAndLevels) {
  EXPECT_EQ(Trelm_MsaaSampleCount("Off"), 0);
  EXPECT_EQ(Trelm_MsaaSampleCount("2X MSAA"), 2);
  EXPECT_EQ(Trelm_MsaaSampleCount("8X MSAA"), 8);
  EXPECT_EQ(Trelm_MsaaSampleCount(nullptr), 0);
  EXPECT_EQ(Trelm_MsaaSampleCount("4X MSAA "), 0);
  EXPECT_EQ(Trelm_WindowPixelFormat(true).dwFlags, 0x8225u);
  EXPECT_EQ(Trelm_WindowPixelFormat(false).dwFlags, 0x225u);
  EXPECT_EQ(Trelm_ProbePixelFormat().cAlphaBits, 1);
}

}  // namespace
