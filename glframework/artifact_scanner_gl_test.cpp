// The scanner on real read-backs: frames rendered by the GL into a render
// target or the window's back buffer.
#include <gtest/gtest.h>

#include "glframework/artifact_scanner.h"
#include "glframework/render_target.h"
#include "glframework/test_support.h"
#include "glframework/texture.h"
#include "glframework/trelm_gl.h"

namespace {

// Smaller than the 128 x 128 context, so the scene fits entirely in the back buffer.
constexpr int kWidth = 48;
constexpr int kHeight = 32;

// A still scene: a clear and one coloured triangle, the same every time.
void drawStillScene() {
  glViewport(0, 0, kWidth, kHeight);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Identity matrices put the vertices straight into normalised device coordinates, so every draw
  // produces the same pixels.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_TRIANGLES);
  glColor3f(1.0f, 0.0f, 0.0f);
  glVertex2f(-0.8f, -0.8f);
  glColor3f(0.0f, 1.0f, 0.0f);
  glVertex2f(0.8f, -0.6f);
  glColor3f(0.0f, 0.0f, 1.0f);
  glVertex2f(0.1f, 0.9f);
  glEnd();
}

// One pixel changed by a scissored clear, as a faulty GPU might leave it.
void spoilOnePixel(int x, int y) {
  glEnable(GL_SCISSOR_TEST);
  // A 1 x 1 scissor limits the magenta clear to exactly one pixel, at (x, y), so the expected
  // count is 1.
  glScissor(x, y, 1, 1);
  glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

class ArtifactScannerGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl.ok());
    ASSERT_TRUE(Trelm_InitializeOpenGLFunc());
    // Restores the real read-backs in case an earlier test left its scripted table in place.
    g_artifact_scan_platform = kArtifactScanGlPlatform;
  }

  void TearDown() override { scanner.destroy(); }

  TestGlContext gl{128, 128};
  cArtifactScanner scanner;
};

TEST_F(ArtifactScannerGlTest, RenderTargetFramesCountTheOneSpoiltPixel) {
  cRenderTarget target;
  ASSERT_TRUE(target.create(kWidth, kHeight));
  ASSERT_TRUE(scanner.init(2, kWidth, kHeight));
  scanner.setRenderTarget(&target);

  for (int frame = 0; frame < 2; ++frame) {
    target.bind();
    drawStillScene();
    target.unbind();
    // Whatever lands in the window afterwards (the overlay texts) is not scanned.
    glClearColor(frame * 0.5f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(scanner.scan(false, false));
    EXPECT_EQ(scanner.getCurrentCount(), 0) << "frame " << frame;
  }

  target.bind();
  drawStillScene();
  spoilOnePixel(17, 9);
  target.unbind();
  ASSERT_TRUE(scanner.scan(false, false));
  EXPECT_EQ(scanner.getCurrentCount(), 1);
  // Total 1, because the two earlier scans recorded 0.
  EXPECT_EQ(scanner.getTotalCount(), 1);
  target.destroy();
}

TEST_F(ArtifactScannerGlTest, BackBufferFramesCountTheOneSpoiltPixel) {
  ASSERT_TRUE(scanner.init(2, kWidth, kHeight));
  scanner.setRenderTarget(nullptr);

  for (int frame = 0; frame < 2; ++frame) {
    drawStillScene();
    ASSERT_TRUE(scanner.scan(false, false));
    EXPECT_EQ(scanner.getCurrentCount(), 0) << "frame " << frame;
  }
  drawStillScene();
  spoilOnePixel(kWidth - 1, kHeight - 1);
  // The back buffer still holds the spoilt frame. The threaded pass must find the same single
  // pixel through the worker halves.
  for (bool threaded : {false, true}) {
    ASSERT_TRUE(scanner.scan(threaded, false));
    EXPECT_EQ(scanner.getCurrentCount(), 1) << (threaded ? "threaded" : "full");
  }
}

TEST_F(ArtifactScannerGlTest, RenderTargetOfAnotherSizeIsRefused) {
  cRenderTarget target;
  ASSERT_TRUE(target.create(kWidth, kHeight));
  // The scanner is half as wide as the target, so full and threaded scans are both refused before
  // anything is counted.
  ASSERT_TRUE(scanner.init(2, kWidth / 2, kHeight));
  scanner.setRenderTarget(&target);
  target.bind();
  drawStillScene();
  target.unbind();

  EXPECT_FALSE(scanner.scan(false, false));
  EXPECT_FALSE(scanner.scan(true, false));
  EXPECT_EQ(scanner.getTotalCount(), 0);
  target.destroy();
}

}  // namespace
