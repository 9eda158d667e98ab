/*
 * Checks the OpenGL entry-point loader with a real context and a scripted wglGetProcAddress: the
 * lines it logs and their order, that missing or bogus answers never replace a loaded slot,
 * on-demand fetching of one entry, and that one error check logs one code.
 */
#include "glframework/trelm_gl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "glframework/test_support.h"
#include "glframework/trelm_wgl.h"

namespace {

// An address with bits set in every byte a pointer of this build has.
const uintptr_t kWideAddress =
    sizeof(void*) == 8 ? static_cast<uintptr_t>(0x7FF6A1B2C3D4E5F0ull) : 0x7A1B2C30u;

// Plays a driver that lacks some entries, one that answers an unknown name
// with a small non-null value, and one whose entry lies at kWideAddress.
struct ProcAddressFake {
  // When set, each name picks the one entry the fake answers with null, bogus_answer or
  // kWideAddress; every other name goes to the real Win32 lookup.
  static const char* missing;
  static const char* bogus;
  static const char* wide;
  // Starts at 2, and SmallOrMinusOneAnswersCountAsMissing sets it back to 2 after its loop, since
  // TearDown does not reset it.
  static intptr_t bogus_answer;
  static PROC WINAPI getProcAddress(LPCSTR name) {
    if (missing && std::strcmp(name, missing) == 0) return nullptr;
    if (bogus && std::strcmp(name, bogus) == 0) return reinterpret_cast<PROC>(bogus_answer);
    if (wide && std::strcmp(name, wide) == 0) return reinterpret_cast<PROC>(kWideAddress);
    return kTrelmWin32Wgl.getProcAddress(name);
  }
};
const char* ProcAddressFake::missing = nullptr;
const char* ProcAddressFake::bogus = nullptr;
const char* ProcAddressFake::wide = nullptr;
intptr_t ProcAddressFake::bogus_answer = 2;

class EntryPoints : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context.ok()); }
  // The lookup and the three names are process-wide statics, so each test must leave them as the
  // next one expects.
  void TearDown() override {
    g_trelm_wgl = kTrelmWin32Wgl;
    ProcAddressFake::missing = nullptr;
    ProcAddressFake::bogus = nullptr;
    ProcAddressFake::wide = nullptr;
  }
  TestGlContext context;
};

TEST_F(EntryPoints, LoaderLogsEveryEntryButUniform3fvInTableOrder) {
  // 95 entries give 95 lines: the opening line plus 94 entry lines, since glUniform3fv is never
  // logged.
  EXPECT_EQ(Trelm_OpenGLFuncCount(), 95);
  LogCapture capture;
  ASSERT_TRUE(Trelm_InitializeOpenGLFunc());
  const std::vector<std::string> messages = capture.messages();
  ASSERT_EQ(messages.size(), 95u);
  EXPECT_EQ(messages[0], "Trelm_InitializeOpenGLFunc() - Loading OpenGL fubnctions entry points...");
  // Index 1 names the first table entry and index 94 the last, so the lines follow table order.
  EXPECT_EQ(messages[1].rfind("- wglGetExtensionsStringARB INTIALIZED: 0x", 0), 0u) << messages[1];
  EXPECT_EQ(messages[94].rfind("- glBlendEquation INTIALIZED: 0x", 0), 0u) << messages[94];
  for (const std::string& m : messages) {
    EXPECT_EQ(m.find("glUniform3fv"), std::string::npos);
    EXPECT_EQ(m.find("ERROR"), std::string::npos) << m;
  }
  EXPECT_NE(glUniform3fv, nullptr);
  EXPECT_NE(glCreateProgram, nullptr);
  EXPECT_NE(wglSwapIntervalEXT, nullptr);
}

TEST_F(EntryPoints, MissingEntryIsLoggedAndNeverReplacesALoadedOne) {
  ASSERT_TRUE(Trelm_InitializeOpenGLFunc());
  const PFNWGLSWAPINTERVALEXTPROC loaded = wglSwapIntervalEXT;
  ASSERT_NE(loaded, nullptr);

  // Now the fake answers null for wglSwapIntervalEXT and 2 for glBlendEquation; both are logged as
  // errors while the slot loaded above stays.
  g_trelm_wgl.getProcAddress = ProcAddressFake::getProcAddress;
  ProcAddressFake::missing = "wglSwapIntervalEXT";
  ProcAddressFake::bogus = "glBlendEquation";
  LogCapture capture;
  ASSERT_TRUE(Trelm_InitializeOpenGLFunc());
  EXPECT_TRUE(capture.contains("ERROR: wglSwapIntervalEXT  NOT INTIALIZED (NULL)"));
  EXPECT_TRUE(capture.contains("ERROR: glBlendEquation  NOT INTIALIZED (NULL)"));
  EXPECT_EQ(wglSwapIntervalEXT, loaded);

  // A slot that was never loaded stays empty.
  wglSwapIntervalEXT_I = nullptr;
  // With the slot cleared by hand, a missing answer leaves it null and the fetch fails; once the
  // real lookup is back, the fetch fills it.
  Trelm_InitializeOpenGLFunc();
  EXPECT_EQ(wglSwapIntervalEXT, nullptr);
  EXPECT_FALSE(Trelm_FetchOpenGLFunc("wglSwapIntervalEXT"));

  g_trelm_wgl = kTrelmWin32Wgl;
  EXPECT_TRUE(Trelm_FetchOpenGLFunc("wglSwapIntervalEXT"));
  EXPECT_NE(wglSwapIntervalEXT, nullptr);
  // A name outside the table finds no slot and returns false.
  EXPECT_FALSE(Trelm_FetchOpenGLFunc("glNoSuchEntry"));
}

// Some drivers answer an entry they lack with a small number or -1 instead
// of null; calling through one would crash the render thread.
TEST_F(EntryPoints, SmallOrMinusOneAnswersCountAsMissing) {
  ASSERT_TRUE(Trelm_InitializeOpenGLFunc());
  const PFNGLBLENDEQUATIONPROC loaded = glBlendEquation;
  g_trelm_wgl.getProcAddress = ProcAddressFake::getProcAddress;
  ProcAddressFake::bogus = "glBlendEquation";
  for (const intptr_t answer : {intptr_t(1), intptr_t(2), intptr_t(3), intptr_t(-1)}) {
    ProcAddressFake::bogus_answer = answer;
    LogCapture capture;
    Trelm_InitializeOpenGLFunc();
    EXPECT_TRUE(capture.contains("ERROR: glBlendEquation  NOT INTIALIZED (NULL)")) << answer;
    EXPECT_EQ(glBlendEquation, loaded) << answer;
  }
  ProcAddressFake::bogus_answer = 2;
}

TEST_F(EntryPoints, LoggedAddressIsTheWholePointer) {
  g_trelm_wgl.getProcAddress = ProcAddressFake::getProcAddress;
  ProcAddressFake::wide = "glBlendEquation";
  LogCapture capture;
  ASSERT_TRUE(Trelm_InitializeOpenGLFunc());
  // A 64-bit build logs all 16 hex digits, a 32-bit build 8.
  EXPECT_TRUE(capture.contains(sizeof(void*) == 8 ? "- glBlendEquation INTIALIZED: 0x7FF6A1B2C3D4E5F0"
                                                  : "- glBlendEquation INTIALIZED: 0x7A1B2C30"))
      << capture.messages().back();

  // The made-up address must not stay in the slot.
  g_trelm_wgl = kTrelmWin32Wgl;
  // Reloading through the real lookup overwrites the fake address before anything calls through
  // it.
  ASSERT_TRUE(Trelm_InitializeOpenGLFunc());
  EXPECT_NE(reinterpret_cast<uintptr_t>(glBlendEquation), kWideAddress);
}

TEST_F(EntryPoints, ErrorCheckLogsOneCode) {
  LogCapture capture;
  Trelm_CheckOpenGLError();
  glEnable(0x7FFF);  // not a capability: GL_INVALID_ENUM
  Trelm_CheckOpenGLError();
  // The middle check takes the one queued GL_INVALID_ENUM, 1280, so the last finds the queue empty
  // again.
  Trelm_CheckOpenGLError();
  const std::vector<std::string> expected = {"(Trelm) OpenGL error: 0 (no error)",
                                             "(Trelm) OpenGL error: 1280",
                                             "(Trelm) OpenGL error: 0 (no error)"};
  EXPECT_EQ(capture.messages(), expected);
}

}  // namespace
