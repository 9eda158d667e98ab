// The scene base class on a real context: what reaches the render target,
// what the post passes make of it, where the overlay lands and what the
// scanner sees.
#include "kova_demo.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app_state.h"
#include "glframework/artifact_scanner.h"
#include "glframework/mesh.h"
#include "glframework/render_target.h"
#include "glframework/test_support.h"
#include "glframework/texture.h"
#include "glframework/trelm_wgl.h"
#include "glframework/trelm_gl.h"
#include "glframework/trelm_timer.h"
#include "logo_mesh.h"
#include "scene_test_support.h"

namespace {

const int kSize = 64;

// Rectangle [8, 24) x [40, 56) in red, straight from scissored clears, and
// a green triangle whose slanted edge gives FXAA something to smooth.
class PatternScene : public cKOVADemo {
 public:
  bool renderScene(double) override {
    glEnable(GL_SCISSOR_TEST);
    glScissor(8, 40, 16, 16);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLES);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(-0.1f, -0.9f);
    glVertex2f(0.9f, -0.9f);
    glVertex2f(0.9f, 0.3f);
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
    ++frames;
    return true;
  }
  int frames = 0;
};

// The same scene on a driver where the render target could not be made:
// the frame goes straight to the window and the scanner reads the back
// buffer.
class WindowOnlyPatternScene : public PatternScene {
 public:
  bool initScene() override {
    deleteGpuShader(m_post_shader);
    if (m_render_target) {
      m_render_target->destroy();
      delete m_render_target;
      m_render_target = nullptr;
    }
    m_scanner->setRenderTarget(nullptr);
    return true;
  }
};

bool inRectangle(int x, int y) { return x >= 8 && x < 24 && y >= 40 && y < 56; }

// Colour texture 0 of the render target, read from the texture object.
RgbImage readRenderTarget(cKOVADemo& scene) {
  RgbImage image;
  if (!scene.m_render_target || !scene.m_render_target->readBack(0, true)) return image;
  cTexture* texture = scene.m_render_target->getColorTexture(0);
  image.width = static_cast<int>(texture->m_width);
  image.height = static_cast<int>(texture->m_height);
  const unsigned char* data = texture->getRGBData();
  image.bytes.assign(data, data + image.width * image.height * 3);
  return image;
}

// Every pixel whose 3 x 3 neighbourhood is one colour.
bool flatAround(const RgbImage& image, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) return false;
      if (std::memcmp(image.at(nx, ny), image.at(x, y), 3) != 0) return false;
    }
  return true;
}

struct Frames {
  bool init_ok = false;
  RgbImage target;
  RgbImage window;
  int artifacts = -1;
  long long total_artifacts = -1;
  float projection[16] = {};
  float view[16] = {};
};

// Initialises `scene` on a test window, renders `frames` frames (the timer
// advancing past the scan interval each time), reads the render target and
// the back buffer after the last one, terminates and deletes the scene.
Frames renderFrames(cKOVADemo* scene, int frames) {
  Frames out;
  SceneTestWindow window(kSize, kSize);
  runOnRenderThread([&] {
    out.init_ok = scene->init(window.hwnd(), kSize, kSize);
    if (out.init_ok) {
      for (int i = 0; i < frames; ++i) {
        g_app.elapsed_time += 2000;
        scene->frame(0.016);
      }
      out.window = readBackBuffer(kSize, kSize);
      out.target = readRenderTarget(*scene);
      out.artifacts = scene->m_scanner->getCurrentCount();
      out.total_artifacts = scene->m_scanner->getTotalCount();
      std::memcpy(out.projection, scene->m_projection_matrix, sizeof(out.projection));
      std::memcpy(out.view, scene->m_view_matrix, sizeof(out.view));
    }
    scene->terminate();
    delete scene;
  });
  return out;
}

class KovaDemo : public testing::Test {
 protected:
  SceneTestState m_state;
};

TEST_F(KovaDemo, RenderTargetHoldsTheSceneAndTheCopyPassReproducesIt) {
  PatternScene* scene = new PatternScene;
  const Frames f = renderFrames(scene, 1);
  ASSERT_TRUE(f.init_ok);
  ASSERT_EQ(f.target.width, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (inRectangle(x, y)) {
        ASSERT_TRUE(f.target.isColour(x, y, 255, 0, 0)) << x << "," << y;
      } else if (x < 24) {
        ASSERT_TRUE(f.target.isColour(x, y, 0, 0, 0)) << x << "," << y;
      }
    }
  EXPECT_TRUE(f.target.isColour(56, 8, 0, 255, 0)) << "inside the triangle";
  EXPECT_EQ(f.window.bytes, f.target.bytes) << "the copy pass changes nothing";
  EXPECT_EQ(m_state.shownBoxes(), 0);
  // 60 degrees, near 1, far 500; camera at z = 105 looking at the origin.
  EXPECT_NEAR(f.projection[0], 1.7320508f, 1e-5f);
  EXPECT_NEAR(f.projection[10], -1.004008f, 1e-5f);
  EXPECT_NEAR(f.projection[14], -2.004008f, 1e-5f);
  EXPECT_EQ(f.projection[11], -1.0f);
  EXPECT_EQ(f.view[0], 1.0f);
  EXPECT_EQ(f.view[5], 1.0f);
  EXPECT_EQ(f.view[10], 1.0f);
  EXPECT_EQ(f.view[14], -105.0f);
}

TEST_F(KovaDemo, FxaaChangesOnlyEdgePixels) {
  PatternScene* scene = new PatternScene;
  scene->m_gl_level = 4;
  const Frames f = renderFrames(scene, 1);
  ASSERT_TRUE(f.init_ok);
  ASSERT_EQ(f.target.width, kSize);
  int changed = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool same = std::memcmp(f.window.at(x, y), f.target.at(x, y), 3) == 0;
      if (flatAround(f.target, x, y)) {
        ASSERT_TRUE(same) << "flat pixel " << x << "," << y << " changed";
      } else if (!same) {
        ++changed;
      }
    }
  EXPECT_GT(changed, 0) << "the slanted edge is smoothed";
}

// Draws a square in the window's top-left corner, white on odd frames and
// blue on even ones, so the scanner would count it if it saw it.
int g_painted = 0;
void paintCorner(cKOVADemo& demo) {
  ++g_painted;
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, demo.m_height - 8, 8, 8);
  if (g_painted % 2) {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  } else {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  }
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

TEST_F(KovaDemo, OverlayLandsInTheWindowAndNeverReachesTheScanner) {
  for (bool render_target : {true, false}) {
    SCOPED_TRACE(render_target ? "with a render target" : "without a render target");
    g_app.scanner_enabled = true;
    g_app.post_processing = false;
    g_app.enable_osi = true;
    g_painted = 0;
    setOnScreenInfoPainter(paintCorner);
    PatternScene* scene = render_target ? new PatternScene : new WindowOnlyPatternScene;
    const Frames f = renderFrames(scene, 3);
    setOnScreenInfoPainter(nullptr);
    ASSERT_TRUE(f.init_ok);
    EXPECT_EQ(g_painted, 3);
    EXPECT_TRUE(f.window.isColour(2, kSize - 2, 255, 255, 255)) << "overlay in the window";
    if (render_target) {
      EXPECT_TRUE(f.target.isColour(2, kSize - 2, 0, 0, 0)) << "overlay in the render target";
    }
    EXPECT_EQ(f.artifacts, 0);
    EXPECT_EQ(f.total_artifacts, 0);
  }
}

TEST_F(KovaDemo, BenchmarkShowsNoOverlayAndScansNothing) {
  g_app.benchmark_mode = true;
  g_app.benchmark_measuring = true;
  g_app.benchmark_duration_ms = 4000;
  g_app.scanner_enabled = true;
  g_app.enable_osi = true;
  g_painted = 0;
  setOnScreenInfoPainter(paintCorner);
  PatternScene* scene = new PatternScene;
  // One frame: 2 s of a 4 s benchmark, so the bar reaches half the width.
  const Frames f = renderFrames(scene, 1);
  setOnScreenInfoPainter(nullptr);
  ASSERT_TRUE(f.init_ok);
  EXPECT_EQ(g_painted, 0);
  EXPECT_EQ(f.total_artifacts, 0);
  // The bar: 10 pixels high around kSize / 2 - 10 above the centre, from the
  // left edge to half the width; red at its left end.
  const int row = kSize - 10;
  const unsigned char* left = f.window.at(1, row);
  EXPECT_GT(left[0], 200);
  EXPECT_LT(left[1], 30);
  EXPECT_TRUE(f.window.isColour(kSize / 2 + 4, row, 0, 0, 0)) << "bar ends at half the width";
  EXPECT_TRUE(f.target.isColour(1, row, 0, 0, 0)) << "bar in the render target";
}

TEST_F(KovaDemo, WarmUpFramesShowOnlyTheBar) {
  g_app.benchmark_mode = true;
  g_app.benchmark_measuring = false;
  g_app.benchmark_warmup_sec = 4.0f;
  PatternScene* scene = new PatternScene;
  const Frames f = renderFrames(scene, 1);
  ASSERT_TRUE(f.init_ok);
  EXPECT_TRUE(f.window.isColour(12, 48, 0, 0, 0)) << "the scene is discarded";
  const unsigned char* bar = f.window.at(1, kSize / 2);
  EXPECT_GT(bar[0], 200) << "the warm-up bar crosses the centre";
}

// Red on the first frame, blue after: every scan after a reference taken
// from the first frame counts the whole frame.
class BlinkingScene : public cKOVADemo {
 public:
  bool renderScene(double) override {
    if (frames++ > 0) {
      glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    } else {
      glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    return true;
  }
  int frames = 0;
};

TEST_F(KovaDemo, ScansOnlyWhenMoreThanTheIntervalHasPassed) {
  g_app.scanner_enabled = true;
  std::vector<int> counts;
  SceneTestWindow window(kSize, kSize);
  runOnRenderThread([&] {
    BlinkingScene* scene = new BlinkingScene;
    if (scene->init(window.hwnd(), kSize, kSize)) {
      scene->m_scan_interval = 100;
      // Elapsed times: 101 (reference), 201 (exactly the interval: no scan,
      // the count stays), 302 (scan of a blue frame against the red one).
      for (unsigned int elapsed : {101u, 201u, 302u}) {
        g_app.elapsed_time = elapsed;
        scene->frame(0.016);
        counts.push_back(scene->m_scanner->getCurrentCount());
      }
    }
    scene->terminate();
    delete scene;
  });
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], kSize * kSize);
}

TEST_F(KovaDemo, LoadLimiterHoldsTheFrameForItsDelay) {
  g_app.gpu_load_limiter = true;
  g_app.gpu_load_limiter_delay_us = 30000;
  long long held_us = 0;
  SceneTestWindow window(kSize, kSize);
  runOnRenderThread([&] {
    PatternScene* scene = new PatternScene;
    if (scene->init(window.hwnd(), kSize, kSize)) {
      cTimer timer;
      scene->frame(0.016);
      held_us = timer.getElapsedTimeUs();
    }
    scene->terminate();
    delete scene;
  });
  EXPECT_GE(held_us, 30000);
}

TEST_F(KovaDemo, EmbeddedBackgroundAndLogoMesh) {
  g_scene_assets = kProgramSceneAssets;
  unsigned int vertex_count = 0, face_count = 0;
  const LogoMeshVertex* vertices = kProgramSceneAssets.logoVertices(&vertex_count);
  const LogoMeshFace* faces = kProgramSceneAssets.logoFaces(&face_count);
  ASSERT_TRUE(vertices && faces);
  // An empty name and an unreadable file both fall back to the embedded image.
  for (const char* path : {"", "Z:\\no\\such\\background.jpg"}) {
    SCOPED_TRACE(path);
    std::strcpy(g_app.custom_bkg_img, path);
    g_app.custom_bkg_img_changed = true;
    unsigned int background_width = 0, background_height = 0;
    bool mesh_ok = false;
    SceneTestWindow window(kSize, kSize);
    runOnRenderThread([&] {
      PatternScene* scene = new PatternScene;
      if (scene->init(window.hwnd(), kSize, kSize)) {
        if (scene->m_background_texture) {
          background_width = scene->m_background_texture->m_width;
          background_height = scene->m_background_texture->m_height;
        }
        const cMesh* mesh = scene->m_logo_mesh;
        mesh_ok = mesh && mesh->m_vertex_count == vertex_count &&
                  mesh->m_triangle_count == face_count && mesh->m_index_kind == 1;
        for (unsigned int f = 0; mesh_ok && f < face_count; ++f) {
          mesh_ok = mesh->index(f, 0) == faces[f].first && mesh->index(f, 1) == faces[f].second &&
                    mesh->index(f, 2) == faces[f].third;
        }
        float position[4], normal[4], texcoord[4];
        for (unsigned int v = 0; mesh_ok && v < vertex_count; v += 997) {
          transformLogoVertex(vertices[v], position, normal, texcoord);
          const vec4& p = mesh->m_positions[v];
          const vec4& n = mesh->m_normals[v];
          const vec4& c = mesh->m_colors[v];
          mesh_ok = p.x == position[0] && p.y == position[1] && p.z == position[2] &&
                    n.y == normal[1] && mesh->m_texcoords[v].x == texcoord[0] && c.x == 1.0f &&
                    c.w == 1.0f;
        }
      }
      scene->terminate();
      delete scene;
    });
    EXPECT_EQ(background_width, 1024u);
    EXPECT_EQ(background_height, 1024u);
    EXPECT_FALSE(g_app.custom_bkg_img_changed);
    EXPECT_TRUE(mesh_ok);
  }
}

TEST_F(KovaDemo, ScanIntervalFollowsTheTimerUnit) {
  PatternScene scene;
  g_current_demo = &scene;
  g_app.microsecond_timer = true;
  setScanInterval(250.0f);
  EXPECT_EQ(scene.m_scan_interval, 250000);
  g_app.microsecond_timer = false;
  setScanInterval(250.0f);
  EXPECT_EQ(scene.m_scan_interval, 250);
  g_current_demo = nullptr;
  setScanInterval(10.0f);  // no live scene: nothing happens
  EXPECT_EQ(scene.m_scan_interval, 250);
}

TEST_F(KovaDemo, InitOnAWindowThatIsGoneFailsWithAnErrorBox) {
  HWND gone = nullptr;
  {
    SceneTestWindow window(kSize, kSize);
    gone = window.hwnd();
  }
  bool init_ok = true, rendered = true;
  runOnRenderThread([&] {
    cKOVADemo* scene = new PatternScene;
    init_ok = scene->init(gone, kSize, kSize);
    rendered = scene->frame(0.016);
    scene->terminate();  // the render thread terminates after a failed init
    delete scene;
  });
  EXPECT_FALSE(init_ok);
  EXPECT_FALSE(rendered);
  EXPECT_EQ(m_state.shownBoxes(), 1);
}

GLenum APIENTRY incompleteFramebufferStatus(GLenum) {
  return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT;
}

// The pattern scene on a driver that may call every frame buffer
// incomplete. NOTE: each new context fills the entry table anew, so the
// status entry is replaced once the context exists, and the next context
// brings the driver's own back.
class StatusPatternScene : public PatternScene {
 public:
  explicit StatusPatternScene(bool incomplete) : m_incomplete(incomplete) {}
  bool initCommon() override {
    if (m_incomplete) glCheckFramebufferStatusEXT_I = incompleteFramebufferStatus;
    return PatternScene::initCommon();
  }

 private:
  bool m_incomplete;
};

// Frame buffers the process cannot have fail the set-up as a render window
// that cannot be made does: one box naming the scene and the size, init
// false, nothing drawn. The scanner's images count too, in a stress test
// even with the scanner off (it can be switched on mid-run); a benchmark
// never scans and runs without them. A render target the driver cannot
// complete only costs the post pass: the test runs without it.
TEST_F(KovaDemo, FrameBuffersThatCannotBeHadFailTheSetUp) {
  struct Case {
    const char* what;
    int width, height;
    int served;  // frame-sized buffers granted (render target first); -1: no limit
    bool incomplete_target;
    bool benchmark, scanner;
    bool init_ok;
    bool has_target;  // when it runs
  };
  const Case cases[] = {
      {"render target past the address space", 99999999, 99999999, -1, false, false, true, false,
       false},
      {"render target refused", kSize, kSize, 0, false, false, true, false, false},
      {"scanner refused, scanner on", kSize, kSize, 1, false, false, true, false, false},
      {"scanner refused, scanner off", kSize, kSize, 1, false, false, false, false, false},
      {"scanner refused in a benchmark", kSize, kSize, 1, false, true, false, true, true},
      {"render target incomplete", kSize, kSize, -1, true, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_app.benchmark_mode = c.benchmark;
    g_app.benchmark_measuring = c.benchmark;
    g_app.scanner_enabled = c.scanner;
    const int boxes_before = m_state.shownBoxes();
    bool init_ok = !c.init_ok, rendered = false, has_target = false;
    SceneTestWindow window(kSize, kSize);
    {
      std::unique_ptr<PixelMemoryLimit> limit;
      if (c.served >= 0) limit.reset(new PixelMemoryLimit(kSize * kSize * 3, c.served));
      runOnRenderThread([&] {
        cKOVADemo* scene = new StatusPatternScene(c.incomplete_target);
        init_ok = scene->init(window.hwnd(), c.width, c.height);
        has_target = scene->m_render_target != nullptr;
        rendered = scene->frame(0.016);
        scene->terminate();  // as the render thread does after a failed init
        delete scene;
      });
    }
    EXPECT_EQ(init_ok, c.init_ok);
    EXPECT_EQ(rendered, c.init_ok);
    if (c.init_ok) {
      EXPECT_EQ(has_target, c.has_target);
      EXPECT_EQ(m_state.shownBoxes(), boxes_before);
    } else {
      EXPECT_EQ(m_state.shownBoxes(), boxes_before + 1);
      char expected[160];
      std::snprintf(expected, sizeof(expected),
                    "(KOVA_Stress_Test) Unable to allocate the frame buffers for %dx%d. "
                    "Test startup failed.",
                    c.width, c.height);
      EXPECT_EQ(m_state.lastBoxText(), expected);
    }
  }
}

// The largest texture and renderbuffer side of a fake driver, below the
// test window's; the driver's own answer for every other query.
GLint g_largest_attachment_side = 0;
void WINAPI smallAttachmentLimits(GLenum name, GLint* values) {
  if (name == GL_MAX_TEXTURE_SIZE || name == GL_MAX_RENDERBUFFER_SIZE_EXT) {
    *values = g_largest_attachment_side;
    return;
  }
  kTrelmWin32Wgl.getIntegerv(name, values);
}

// A render target the driver refuses (a side past its largest, below its
// largest viewport; or a frame buffer it calls incomplete) costs the test
// only its post pass: the scene draws its frame straight into the window,
// where the scanner reads it, with no box; the framework log tells why.
TEST_F(KovaDemo, ARenderTargetTheDriverRefusesLeavesTheFrameInTheWindow) {
  struct Case {
    const char* what;
    GLint largest_side;  // 0: the driver's own
    bool incomplete_target;
    const char* logged;
  };
  const Case cases[] = {
      {"a side past the driver's largest", kSize / 2, false,
       "FBO size 64x64 is past the driver's largest side 32"},
      {"an incomplete frame buffer", 0, true, "FBO status init: 8CD6"},
  };
  struct WglGuard {
    ~WglGuard() { g_trelm_wgl = kTrelmWin32Wgl; }
  } restore;
  g_app.scanner_enabled = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    g_largest_attachment_side = c.largest_side;
    if (c.largest_side > 0) g_trelm_wgl.getIntegerv = smallAttachmentLimits;
    PatternScene* scene = new StatusPatternScene(c.incomplete_target);
    const Frames f = renderFrames(scene, 2);
    g_trelm_wgl = kTrelmWin32Wgl;

    ASSERT_TRUE(f.init_ok);
    EXPECT_EQ(m_state.shownBoxes(), 0);
    EXPECT_EQ(f.target.width, 0) << "a render target was kept";
    ASSERT_EQ(f.window.width, kSize);
    int wrong_pixels = 0;  // of the rectangle and the black beside it
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < 24; ++x)
        wrong_pixels += !f.window.isColour(x, y, inRectangle(x, y) ? 255 : 0, 0, 0);
    EXPECT_EQ(wrong_pixels, 0);
    EXPECT_TRUE(f.window.isColour(56, 8, 0, 255, 0)) << "inside the triangle";
    EXPECT_EQ(f.artifacts, 0);
    EXPECT_EQ(f.total_artifacts, 0);
    EXPECT_TRUE(log.contains(c.logged));
  }
}

// The default viewport a fake driver gives a new context's window; the
// driver's own answer for every other query.
GLint g_default_viewport[4];
void WINAPI viewportOfFakeDrawable(GLenum name, GLint* values) {
  if (name != GL_VIEWPORT) {
    kTrelmWin32Wgl.getIntegerv(name, values);
    return;
  }
  std::memcpy(values, g_default_viewport, sizeof(g_default_viewport));
}

// A window whose buffers the driver could not have gets a drawable smaller
// than its client area (llvmpipe in a 32-bit process: 0 x 0, no GL error);
// the test fails its set-up with the frame buffers' box instead of drawing
// (and scoring) frames that go nowhere.
TEST_F(KovaDemo, AWindowDrawableSmallerThanTheWindowFailsTheSetUp) {
  struct Case {
    const char* what;
    GLint viewport[4];
    bool init_ok;
  };
  const Case cases[] = {
      {"no drawable", {0, 0, 0, 0}, false},
      {"narrower drawable", {0, 0, kSize - 1, kSize}, false},
      {"lower drawable", {0, 0, kSize, kSize / 2}, false},
      {"the window's drawable", {0, 0, kSize, kSize}, true},
  };
  struct WglGuard {
    ~WglGuard() { g_trelm_wgl = kTrelmWin32Wgl; }
  } restore;
  g_app.benchmark_mode = true;  // the case of the issue: a benchmark
  g_app.benchmark_measuring = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(g_default_viewport, c.viewport, sizeof(g_default_viewport));
    g_trelm_wgl.getIntegerv = viewportOfFakeDrawable;
    const int boxes_before = m_state.shownBoxes();
    SceneTestWindow window(kSize, kSize);
    bool init_ok = !c.init_ok;
    int frames = -1;
    runOnRenderThread([&] {
      PatternScene* scene = new PatternScene;
      init_ok = scene->init(window.hwnd(), kSize, kSize);
      scene->frame(0.016);
      frames = scene->frames;
      scene->terminate();
      delete scene;
    });
    EXPECT_EQ(init_ok, c.init_ok);
    EXPECT_EQ(frames, c.init_ok ? 1 : 0);
    if (c.init_ok) {
      EXPECT_EQ(m_state.shownBoxes(), boxes_before);
    } else {
      EXPECT_EQ(m_state.shownBoxes(), boxes_before + 1);
      EXPECT_EQ(m_state.lastBoxText(),
                "(KOVA_Stress_Test) Unable to allocate the frame buffers for 64x64. Test startup "
                "failed.");
    }
  }
}

// The render thread owns its scene as a cKOVADemo*: deleting it must run
// the scene's own destructor, which frees what the scene holds.
TEST_F(KovaDemo, DeletingThroughTheBasePointerRunsTheScenesDestructor) {
  struct CountedScene : public PatternScene {
    explicit CountedScene(int* destroyed) : m_destroyed(destroyed) {}
    ~CountedScene() override { ++*m_destroyed; }
    int* m_destroyed;
  };
  int destroyed = 0;
  cKOVADemo* scene = new CountedScene(&destroyed);
  delete scene;
  EXPECT_EQ(destroyed, 1);
}

TEST_F(KovaDemo, TerminateIsSafeOnAFreshScene) {
  cKOVADemo* scene = new PatternScene;
  scene->terminate();
  EXPECT_FALSE(scene->m_initialized);
  EXPECT_FALSE(scene->render(0.016));
  delete scene;  // through the base pointer
}

}  // namespace
