#include "glframework/render_target.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "glframework/screen_quad.h"
#include "glframework/test_support.h"
#include "glframework/trelm_gl.h"

namespace {

class RenderTargetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context.ok()); }
  TestRenderContext context{32, 32};
};

TEST_F(RenderTargetTest, CompleteTargetReadsBackTheClearedColour) {
  LogCapture log;
  cRenderTarget target;
  ASSERT_TRUE(target.create(20, 10));
  EXPECT_TRUE(log.contains("FBO status init: 8CD5"));
  ASSERT_NE(target.getColorTexture(0), nullptr);
  EXPECT_EQ(target.getColorTexture(1), nullptr);
  EXPECT_EQ(target.getColorTexture(7), nullptr);
  EXPECT_EQ(target.getColorTexture(-1), nullptr);

  // Before anything is drawn the colour texture holds its blue image.
  ASSERT_TRUE(target.readBack(0, true));
  EXPECT_EQ(target.getColorTexture(0)->m_rgb_data[2], 255);

  target.bind();
  EXPECT_TRUE(target.m_bound);
  glViewport(0, 0, 20, 10);
  glClearColor(1.0f, 0.0f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(target.readBack(0, false));  // BGR from the bound frame buffer
  const unsigned char* bgr = target.getColorTexture(0)->m_rgb_data;
  EXPECT_NEAR(bgr[0], 128, 1);
  EXPECT_EQ(bgr[1], 0);
  EXPECT_EQ(bgr[2], 255);
  target.unbind();
  EXPECT_FALSE(target.m_bound);

  ASSERT_TRUE(target.readBack(0, true));  // RGB from the texture
  const unsigned char* rgb = target.getColorTexture(0)->m_rgb_data;
  const size_t last = (20 * 10 - 1) * 3;
  EXPECT_EQ(rgb[last], 255);
  EXPECT_EQ(rgb[last + 1], 0);
  EXPECT_NEAR(rgb[last + 2], 128, 1);

  EXPECT_FALSE(target.readBack(4, true));
  EXPECT_FALSE(target.readBack(1, true));  // never made
  EXPECT_FALSE(target.readBack(-1, false));
}

TEST_F(RenderTargetTest, MissingFramebufferEntriesFailCleanly) {
  const PFNGLGENFRAMEBUFFERSEXTPROC saved = glGenFramebuffersEXT;
  glGenFramebuffersEXT_I = nullptr;
  cRenderTarget target;
  EXPECT_FALSE(target.create(16, 16));
  EXPECT_FALSE(target.outOfMemory());
  target.bind();
  EXPECT_FALSE(target.m_bound);
  EXPECT_FALSE(target.readBack(0, true));
  glGenFramebuffersEXT_I = saved;
}

// A colour buffer the process cannot have fails create and says so, with
// nothing left made. A side past what the driver takes fails before any GL
// call too (llvmpipe ends the process on 1 x 99999999 instead of refusing
// it), but as no shortage of memory. Only a frame buffer the driver itself
// calls incomplete logs its status.
TEST_F(RenderTargetTest, SizesThatCannotBeHadFailBeforeAnyGLObjectIsMade) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  ASSERT_GT(max_size, 0);
  struct Case {
    const char* what;
    int width, height;
    int served;  // blocks of the size the allocator serves; -1: no limit
    bool out_of_memory;
  };
  const Case cases[] = {
      {"past the address space", 99999999, 99999999, -1, true},
      {"past the address space", INT_MAX, INT_MAX, -1, true},
      {"memory run out", 16, 16, 0, true},
      {"wider than the GL takes", max_size + 1, 1, -1, false},
      {"taller than the GL takes", 1, max_size + 1, -1, false},
      {"far taller than the GL takes", 1, 99999999, -1, false},
      {"far wider than the GL takes", 99999999, 1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": " << c.width << "x" << c.height);
    LogCapture log;
    cRenderTarget target;
    {
      std::unique_ptr<PixelMemoryLimit> limit;
      if (c.served >= 0) limit.reset(new PixelMemoryLimit(1, c.served));
      EXPECT_FALSE(target.create(c.width, c.height));
    }
    EXPECT_EQ(target.outOfMemory(), c.out_of_memory);
    bool status_logged = false;
    for (const std::string& line : log.messages()) {
      if (line.rfind("FBO status init: ", 0) == 0) status_logged = true;
    }
    EXPECT_FALSE(status_logged);
    EXPECT_EQ(target.getColorTexture(0), nullptr);
    EXPECT_EQ(target.m_framebuffer, 0u);
    EXPECT_EQ(target.m_depth_renderbuffer, 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The same object still makes a target once the size can be had.
    EXPECT_TRUE(target.create(16, 16));
    EXPECT_FALSE(target.outOfMemory());
  }
}

GLenum APIENTRY incompleteStatus(GLenum) { return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT; }

// The other failure: the driver calls the frame buffer incomplete. Its
// status is logged and create fails, as no shortage of memory.
TEST_F(RenderTargetTest, IncompleteFrameBufferLogsItsStatus) {
  struct StatusGuard {
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC saved = glCheckFramebufferStatusEXT_I;
    ~StatusGuard() { glCheckFramebufferStatusEXT_I = saved; }
  } guard;
  glCheckFramebufferStatusEXT_I = incompleteStatus;
  LogCapture log;
  cRenderTarget target;
  EXPECT_FALSE(target.create(16, 16));
  EXPECT_FALSE(target.outOfMemory());
  EXPECT_TRUE(log.contains("FBO status init: 8CD6"));
}

TEST_F(RenderTargetTest, ScreenQuadDrawsTwoTrianglesWithCornerColours) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 32, 0, 32, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  cScreenQuad quad;
  const vec4 corners[4] = {{8, 8, 0, 1}, {8, 24, 0, 1}, {24, 24, 0, 1}, {24, 8, 0, 1}};
  const vec4 colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    quad.m_positions[i] = corners[i];
    quad.m_colors[i] = colours[i];
  }
  quad.draw();
  const Pixel near_red = ReadPixel(9, 9);
  EXPECT_GT(near_red.r, 200);
  EXPECT_LT(near_red.b, 40);
  const Pixel near_blue = ReadPixel(22, 22);
  EXPECT_GT(near_blue.b, 200);
  EXPECT_LT(near_blue.r, 40);
  const Pixel outside = ReadPixel(4, 4);
  EXPECT_EQ(outside.r + outside.g + outside.b, 0);
}

TEST_F(RenderTargetTest, CenteredQuadCoversItsPixelsOnly) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  cTexture texture;
  texture.allocRGB(2, 2);
  texture.fillRGB(0, 1, 0);
  ASSERT_TRUE(texture.createTexture(false, false, 1.0f));
  glEnable(GL_TEXTURE_2D);
  cScreenQuad quad;
  quad.drawCentered(32, 32, 16, 16);
  glDisable(GL_TEXTURE_2D);
  EXPECT_EQ(ReadPixel(16, 16).g, 255);
  EXPECT_EQ(ReadPixel(9, 9).g, 255);
  EXPECT_EQ(ReadPixel(6, 6).g, 0);
  EXPECT_EQ(ReadPixel(25, 25).g, 0);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 32);  // restored by the attribute pop
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST) == GL_FALSE);  // popped back to the default
}

TEST_F(RenderTargetTest, FullscreenQuadFillsTheGivenViewportOnly) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  cTexture texture;
  texture.allocRGB(2, 2);
  texture.fillRGB(1, 0, 0);
  ASSERT_TRUE(texture.createTexture(false, false, 1.0f));
  glEnable(GL_TEXTURE_2D);
  cScreenQuad quad;
  quad.drawFullscreen(16, 16, 8, 8);
  glDisable(GL_TEXTURE_2D);
  EXPECT_FALSE(quad.m_matrix_dirty);
  EXPECT_EQ(ReadPixel(8, 8).r, 255);
  EXPECT_EQ(ReadPixel(23, 23).r, 255);
  EXPECT_EQ(ReadPixel(7, 7).r, 0);
  EXPECT_EQ(ReadPixel(24, 24).r, 0);
}

TEST(ScreenQuadProjection, CenteredUsesIntegerHalfExtents) {
  float m[16];
  Trelm_CenteredProjection(1365, 768, m);
  EXPECT_FLOAT_EQ(m[0], static_cast<float>(2.0 / 1364.0));
  EXPECT_FLOAT_EQ(m[5], static_cast<float>(2.0 / 768.0));
  EXPECT_FLOAT_EQ(m[10], -1.0f);
  EXPECT_FLOAT_EQ(m[12], 0.0f);
  EXPECT_FLOAT_EQ(m[13], 0.0f);
  EXPECT_FLOAT_EQ(m[15], 1.0f);
}

}  // namespace
