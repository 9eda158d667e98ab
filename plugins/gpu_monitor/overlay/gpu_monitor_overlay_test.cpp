// The overlay and the OpenGL facts in a live host window: frames drawn by
// the plug-in and read back, and the renderer's facts copied through it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu_monitor.h"
#include "hw_monitor_values.h"
#include "overlay_programs.h"
#include "plugin_host.h"
#include "testing/published_block.h"
#include "vexa3d/vexa3d.h"

using namespace vexa3d;

namespace {

const int kWidth = 480, kHeight = 240;

struct Rgba {
  u8 r, g, b, a;
};

class GpuMonitorOverlayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_ = new RenderWindow();
    RenderWindowParams params;
    params.width = kWidth;
    params.height = kHeight;
    params.title = "GPU monitor overlay test";
    ASSERT_TRUE(window_->create(params));
    renderer_ = new Renderer();
    ASSERT_TRUE(renderer_->init(window_));
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(renderer_);
    ASSERT_TRUE(host_.load((test_exe_dir() + "plugin_vexa3d_gpu_monitor_kosm_x64.dll").c_str()));
    monitor_ = static_cast<GpuMonitor*>(host_.get_plugin());
    renderer_->set_clear_color(0, 0, 1, 1);
    renderer_->set_viewport(0, 0, kWidth, kHeight);
    renderer_->clear(true, true, false);
  }
  void TearDown() override {
    monitor_->cleanup_overlay(renderer_);
    host_.unload();
  }

  // One GPU from a Thrustline block at the given usage, overlay made.
  void connect_one_gpu(float usage, PublishedBlock** block) {
    HwMonitorBlockPlan plan = hw_monitor_sample_plan(kThrustlineSignature, 1);
    for (HwMonitorEntryPlan& e : plan.entries) {
      if (e.source == "GPU usage") e.reading = usage;
    }
    *block = new PublishedBlock("QRHMSharedMemory", hw_monitor_block_image(plan));
    ASSERT_TRUE((*block)->ok());
    ASSERT_TRUE(host_.initialize());
    ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
    ASSERT_TRUE(monitor_->update_dynamic_data());
    ASSERT_TRUE(monitor_->init_overlay(renderer_));
    monitor_->set_viewport(0, 0, kWidth, kHeight);
  }

  Rgba pixel(int x, int y) {
    Rgba p = {0, 0, 0, 0};
    EXPECT_TRUE(renderer_->read_pixels(x, y, 1, 1, &p.r));
    return p;
  }
  void expect_rgba(int x, int y, int r, int g, int b, const char* what) {
    const Rgba p = pixel(x, y);
    EXPECT_NEAR(p.r, r, 2) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.g, g, 2) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.b, b, 2) << what << " at " << x << "," << y;
  }
  // Pixels of a window-row band that are not the black background.
  int lit_pixels(int x0, int x1, int y0, int y1) {
    std::vector<Rgba> pixels((x1 - x0) * (y1 - y0));
    EXPECT_TRUE(renderer_->read_pixels(x0, y0, x1 - x0, y1 - y0, &pixels[0].r));
    int lit = 0;
    for (const Rgba& p : pixels) lit += (p.r + p.g + p.b) > 60;
    return lit;
  }

  static RenderWindow* window_;
  static Renderer* renderer_;
  kova_host::PluginHost host_;
  GpuMonitor* monitor_ = nullptr;
};

RenderWindow* GpuMonitorOverlayTest::window_ = nullptr;
Renderer* GpuMonitorOverlayTest::renderer_ = nullptr;

TEST_F(GpuMonitorOverlayTest, DrawingBeforeTheOverlayExistsFails) {
  EXPECT_FALSE(monitor_->init_overlay(renderer_)) << "no GPU";
  EXPECT_FALSE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
  EXPECT_FALSE(monitor_->init_overlay(nullptr));
  EXPECT_TRUE(monitor_->cleanup_overlay(renderer_));
}

// Width 400 and height 150 at (20, 20): background 0-440 x 0-190, the bar
// row around y 135, the dark-blue bar from x 30 and the green one 57.5 wide.
TEST_F(GpuMonitorOverlayTest, BackgroundAndBarsLandOnTheirPixels) {
  PublishedBlock* block = nullptr;
  connect_one_gpu(57.5f, &block);
  ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
  expect_rgba(2, 2, 0, 0, 0, "background, lower-left");
  expect_rgba(438, 188, 0, 0, 0, "background, upper-right");
  expect_rgba(441, 100, 0, 0, 255, "right of the background");
  expect_rgba(200, 191, 0, 0, 255, "above the background");
  expect_rgba(28, 135, 0, 0, 0, "left of the bars");
  expect_rgba(100, 131, 26, 51, 102, "dark-blue bar below the green one");
  expect_rgba(128, 135, 26, 51, 102, "dark-blue bar, right end");
  expect_rgba(131, 135, 0, 0, 0, "past the bar");
  expect_rgba(31, 135, 0, 255, 0, "green bar, left end");
  expect_rgba(86, 135, 0, 255, 0, "green bar at 57 %");
  expect_rgba(89, 135, 26, 51, 102, "past the green bar");
  delete block;
}

TEST_F(GpuMonitorOverlayTest, UsageBarStaysWithinItsBar) {
  PublishedBlock* block = nullptr;
  connect_one_gpu(250.0f, &block);
  ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
  expect_rgba(128, 135, 0, 255, 0, "full green bar");
  expect_rgba(133, 135, 0, 0, 0, "nothing past the bar");
  delete block;
}

TEST_F(GpuMonitorOverlayTest, BackgroundColourAndVertexColours) {
  PublishedBlock* block = nullptr;
  connect_one_gpu(0.0f, &block);
  monitor_->set_bkg_quad_color(0.5f, 0.5f, 0.5f, 1);
  monitor_->set_bkg_quad_vertex_color(1000000, 1, 0, 0, 1);  // no such vertex: ignored
  ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
  // The background multiplies what is below it: blue times grey.
  expect_rgba(200, 60, 0, 0, 128, "grey background over blue");
  EXPECT_FALSE(monitor_->set_gpu_data_color(0, 1, 0, 0, 1));
  EXPECT_EQ(1.0f, monitor_->get_gpu_data(0)->curve_color[0]);
  EXPECT_FALSE(monitor_->set_gpu_data_color(7, 1, 0, 0, 1));  // no GPU 7: nothing happens
  delete block;
}

// The text lines: a header only while a tool's block is connected.
TEST_F(GpuMonitorOverlayTest, HeaderOnlyWhileConnected) {
  Font* font = new Font();
  ASSERT_TRUE(font->create_win32_bitmap_font(renderer_, window_, "Arial", 12, false));
  PublishedBlock* block = nullptr;
  connect_one_gpu(50.0f, &block);
  // Header line: window rows 55-70 from the top (GL rows 170-185).
  ASSERT_TRUE(monitor_->draw_gpu_data_v2(renderer_, 20, 20, 400, 150, window_, font));
  EXPECT_GT(lit_pixels(25, 250, 172, 186), 20) << "header drawn while connected";
  EXPECT_GT(lit_pixels(25, 250, 150, 169), 20) << "the GPU's line";

  monitor_->shm_disconnect();
  renderer_->clear(true, true, false);
  ASSERT_TRUE(monitor_->draw_gpu_data_v2(renderer_, 20, 20, 400, 150, window_, font));
  EXPECT_EQ(0, lit_pixels(25, 250, 172, 186)) << "no header once disconnected";
  EXPECT_GT(lit_pixels(25, 250, 150, 169), 20);
  EXPECT_TRUE(monitor_->draw_gpu_data_v2(renderer_, 20, 20, 400, 150, nullptr, font));
  font->release(renderer_, nullptr);
  delete block;
}

TEST_F(GpuMonitorOverlayTest, RenderOverlayChecksItsArguments) {
  int a = 0, b = 0;
  EXPECT_FALSE(monitor_->render_overlay(renderer_, &a, nullptr));
  EXPECT_TRUE(monitor_->render_overlay(renderer_, &a, &b));
}

// Both forms of both programs compile in the host's compatibility context.
TEST_F(GpuMonitorOverlayTest, BothProgramFormsCompile) {
  for (bool gl3 : {true, false}) {
    for (const OverlayProgramSource* source : {&overlay_line_program(gl3), &overlay_quad_program(gl3)}) {
      GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_shaders(
          renderer_, source->vertex, source->pixel, nullptr, nullptr, nullptr, nullptr, nullptr);
      ASSERT_TRUE(program);
      EXPECT_TRUE(program->is_valid()) << program->get_shader_error_messages();
      GpuProgramMgr::get()->release_gpu_program(renderer_, program, 0);
    }
  }
}

TEST_F(GpuMonitorOverlayTest, OpenGlFactsAreCopiedFromTheRenderer) {
  int v[4] = {-1, -1, -1, -1};
  EXPECT_TRUE(monitor_->get_gl_limit("GL_MAX_TEXTURE_SIZE", &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(0, v[0]) << "nothing captured yet";
  EXPECT_FALSE(monitor_->capture_gl_info(nullptr, nullptr));
  EXPECT_STREQ("", monitor_->get_gl_string_1());

  ASSERT_TRUE(monitor_->capture_gl_info(renderer_, renderer_->get_extension_list()));
  EXPECT_STREQ(renderer_->get_gl_vendor(), monitor_->get_gl_string_1());
  EXPECT_STREQ(renderer_->get_gl_renderer(), monitor_->get_gl_string_2());
  EXPECT_STREQ(renderer_->get_gl_version_string(), monitor_->get_gl_string_3());
  EXPECT_GE(monitor_->get_gl_version_major(), 3);
  ASSERT_GT(monitor_->get_gl_num_extensions(), 10u);
  EXPECT_STREQ(renderer_->get_extension_list()->get_name(3), monitor_->get_gl_extension(3));

  EXPECT_TRUE(monitor_->get_gl_limit("GL_MAX_TEXTURE_SIZE", &v[0], &v[1], &v[2], &v[3]));
  EXPECT_GE(v[0], 1024);
  EXPECT_EQ(0, v[1]);
  EXPECT_TRUE(monitor_->get_gl_limit("GL_MAX_COMPUTE_WORK_GROUP_SIZE", &v[0], &v[1], &v[2], &v[3]));
  EXPECT_GE(v[0], 1);
  EXPECT_GE(v[1], 1);
  EXPECT_GE(v[2], 1);
  EXPECT_EQ(0, v[3]);
  EXPECT_TRUE(monitor_->get_gl_limit("GL_NO_SUCH_LIMIT", &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(0, v[0] | v[1] | v[2] | v[3]);
  EXPECT_TRUE(monitor_->get_gl_limit(nullptr, &v[0], nullptr, nullptr, nullptr));

  // A shorter list replaces the first entirely; long names are cut to 63.
  ExtensionList* shorter = new ExtensionList();
  const std::string long_name(80, 'x');
  shorter->add("GL_first");
  shorter->add(long_name.c_str());
  ASSERT_TRUE(monitor_->capture_gl_info(nullptr, shorter));
  EXPECT_EQ(2u, monitor_->get_gl_num_extensions());
  EXPECT_EQ(std::string(63, 'x'), monitor_->get_gl_extension(1));
  EXPECT_EQ(nullptr, monitor_->get_gl_extension(2));
  delete shorter;
}

}  // namespace
