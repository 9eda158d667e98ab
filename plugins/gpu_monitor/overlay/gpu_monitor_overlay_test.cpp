// The overlay and the OpenGL facts in a live host window: frames drawn by
// the plug-in and read back, and the renderer's facts copied through it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>

#include "gpu_monitor.h"
#include "hw_monitor_values.h"
#include "nvapi_sim_control.h"
#include "overlay_programs.h"
#include "plugin_host.h"
#include "testing/published_block.h"
#include "vexa3d/vexa3d.h"

using namespace vexa3d;

namespace {

const int kWidth = 480, kHeight = 240;

// Glyph coverage in the texture's alpha, times the vertex colour.
const char kTextVertex[] =
    "#version 150\n"
    "in vec4 vexa3d_Position;\n"
    "in vec4 vexa3d_TexCoord0;\n"
    "in vec4 vexa3d_Color;\n"
    "uniform mat4 vexa3d_ModelViewProjectionMatrix;\n"
    "out vec4 uv;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  gl_Position = vexa3d_ModelViewProjectionMatrix * vexa3d_Position;\n"
    "  uv = vexa3d_TexCoord0;\n"
    "  color = vexa3d_Color;\n"
    "}\n";
const char kTextPixel[] =
    "#version 150\n"
    "uniform sampler2D glyphs;\n"
    "in vec4 uv;\n"
    "in vec4 color;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = color * texture(glyphs, uv.xy).a; }\n";

// The host's program manager, made to refuse one of the overlay's programs
// while it lives, as a host that cannot build it would.
// NOTE: the manager is one object inside the host library; its table of
// operations is swapped for a derived one's and put back afterwards.
class RefusedPrograms {
 public:
  typedef const OverlayProgramSource& (*Program)(bool gl3);
  explicit RefusedPrograms(Program program) {
    s_refused = program;
    std::memcpy(&m_saved, static_cast<void*>(GpuProgramMgr::get()), sizeof m_saved);
    Refusing refusing;
    std::memcpy(static_cast<void*>(GpuProgramMgr::get()), static_cast<void*>(&refusing), sizeof m_saved);
  }
  ~RefusedPrograms() {
    std::memcpy(static_cast<void*>(GpuProgramMgr::get()), &m_saved, sizeof m_saved);
    s_refused = nullptr;
  }
  RefusedPrograms(const RefusedPrograms&) = delete;
  RefusedPrograms& operator=(const RefusedPrograms&) = delete;

 private:
  class Refusing : public GpuProgramMgr {
   public:
    GpuProgram* create_gpu_program_from_shaders(Renderer* renderer, const char* vertex, const char* pixel,
                                                const char* geometry, const char* tess_control,
                                                const char* tess_eval, const char* compute,
                                                const char* reserved) override {
      for (bool gl3 : {true, false}) {
        if (s_refused && vertex && std::strcmp(vertex, s_refused(gl3).vertex) == 0) return nullptr;
      }
      return GpuProgramMgr::create_gpu_program_from_shaders(renderer, vertex, pixel, geometry, tess_control,
                                                            tess_eval, compute, reserved);
    }
  };
  static Program s_refused;
  void* m_saved = nullptr;
};
RefusedPrograms::Program RefusedPrograms::s_refused = nullptr;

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

  // The simulated NVIDIA driver's GPUs, then the plug-in's and the overlay.
  void initialize_with_driver_scenario(const std::string& scenario) {
    NvapiSimControl sim = {};
    ASSERT_TRUE(nvapiSimControlOpen(&sim));
    ASSERT_EQ(0, sim.loadScenario(scenario.c_str())) << sim.lastError();
    ASSERT_TRUE(host_.initialize());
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

std::string read_scenario(const char* name) {
  std::ifstream in(std::string(NVAPI_SIM_SCENARIOS_DIR "/") + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The drivers' usage reaches the bars: the two simulated GPUs run at 97 and
// 99 %, so the first green bar ends 3 pixels short of its dark-blue bar and
// the second 1 pixel short.
TEST_F(GpuMonitorOverlayTest, DriverUsageFillsTheBars) {
  initialize_with_driver_scenario(read_scenario("two_nvidia_gpus.json"));
  ASSERT_TRUE(monitor_->update_dynamic_data());
  ASSERT_EQ(97.0f, monitor_->get_gpu_data(0)->core_usage);
  ASSERT_EQ(99.0f, monitor_->get_gpu_data(1)->core_usage);
  ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
  const int gpus = static_cast<int>(monitor_->get_num_gpus());
  for (int i = 0; i < 2; ++i) {
    const int row = 125 + 10 * gpus - 30 * i;  // bar rows step down by 30 per GPU of the list
    const std::string what = "GPU" + std::to_string(i) + " bar";
    expect_rgba(31, row, 0, 255, 0, what.c_str());
    expect_rgba(126, row, 0, 255, 0, what.c_str());
    expect_rgba(128, row, i == 0 ? 26 : 0, i == 0 ? 51 : 255, i == 0 ? 102 : 0, what.c_str());
    expect_rgba(129, row + 4, 26, 51, 102, what.c_str());  // the dark-blue bar is 4 rows taller
  }
}

// Curve c belongs to the c-th active GPU of the list: a GPU listed after an
// inactive one gets the one curve made, its samples and its colour, and a
// block listing more GPUs than there are curves gives the others none.
TEST_F(GpuMonitorOverlayTest, EachGpusSamplesAndColourReachItsOwnCurve) {
  initialize_with_driver_scenario(R"({"driver": {"version": 34452, "branch": "r343_00"}, "gpus": [
    {"name": "GeForce GTX 780", "device_id": "0x100410DE", "thermal": {"sensors": [{"target": 1, "current": 0}]}},
    {"name": "GeForce GTX 980", "device_id": "0x13C010DE", "thermal": {"sensors": [{"target": 1, "current": 51}]}}]})");
  ASSERT_EQ(0, monitor_->get_gpu_data(0)->active);
  ASSERT_EQ(1, monitor_->get_gpu_data(1)->active);
  monitor_->set_gpu_data_color(1, 1, 0, 0, 1);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(monitor_->update_dynamic_data());
  // 51 degC of 0 to 100 on a y axis from 20 to 170: row 96; the newest
  // samples sit at the right end of the x axis (420).
  ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
  expect_rgba(418, 96, 255, 0, 0, "GPU1's curve in its colour");

  HwMonitorBlockPlan plan = hw_monitor_sample_plan(kThrustlineSignature, 3);
  const float readings[] = {81, 31, 11};
  for (HwMonitorEntryPlan& e : plan.entries) {
    if (e.source == "GPU temperature") e.reading = readings[e.gpu];
  }
  PublishedBlock block("QRHMSharedMemory", hw_monitor_block_image(plan));
  ASSERT_TRUE(block.ok());
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  ASSERT_EQ(3u, monitor_->get_num_gpus());
  monitor_->set_gpu_data_color(0, 0, 1, 1, 1);
  monitor_->set_gpu_data_color(2, 1, 1, 0, 1);  // no curve: changes no curve
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(monitor_->update_dynamic_data());
  renderer_->clear(true, true, false);
  ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
  expect_rgba(418, 141, 0, 255, 255, "block GPU0 at 81 degC");
  expect_rgba(418, 66, 0, 0, 0, "block GPU1 has no curve");
  expect_rgba(418, 36, 0, 0, 0, "block GPU2 has no curve");
}

// Lingers in every graph draw between the axes and the curves, and counts
// the draws in which the first curve gained samples meanwhile.
class LingeringGraphDraws {
 public:
  LingeringGraphDraws() {
    s_draws = 0;
    s_changed_draws = 0;
    Graph2d::set_draw_probe(linger);
  }
  ~LingeringGraphDraws() { Graph2d::set_draw_probe(nullptr); }
  int draws() const { return s_draws; }
  int changed_draws() const { return s_changed_draws; }

 private:
  static void linger(const Graph2d* graph) {
    const u64 before = graph->get_curve_num_values(0);
    Sleep(25);
    ++s_draws;
    if (graph->get_curve_num_values(0) != before) ++s_changed_draws;
  }
  static std::atomic<int> s_draws, s_changed_draws;
};
std::atomic<int> LingeringGraphDraws::s_draws(0), LingeringGraphDraws::s_changed_draws(0);

// Frames drawn in a loop while the polling thread reads a block whose core
// temperature keeps changing: the curve keeps growing under the frames, no
// sample reaches the graph in the middle of a draw (each draw lingers, so
// that the polls fall inside draws), and once the block holds one value the
// curve's newest points show it.
TEST_F(GpuMonitorOverlayTest, FramesDrawnWhileThePollingThreadFeedsTheGraph) {
  HwMonitorBlockPlan plan = hw_monitor_sample_plan(kThrustlineSignature, 1);
  auto with_temperature = [&plan](float degrees) {
    for (HwMonitorEntryPlan& e : plan.entries) {
      if (e.source == "GPU temperature") e.reading = degrees;
    }
    return hw_monitor_block_image(plan);
  };
  PublishedBlock block("QRHMSharedMemory", with_temperature(30.0f));
  ASSERT_TRUE(block.ok());
  ASSERT_TRUE(host_.initialize());
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  ASSERT_TRUE(monitor_->init_overlay(renderer_));
  monitor_->set_viewport(0, 0, kWidth, kHeight);
  monitor_->set_gpu_data_color(0, 1, 0, 0, 1);
  ASSERT_TRUE(monitor_->start_polling_thread());

  // Three polls while the block changes under the frames, then four with
  // 60 degC, so that the newest samples all read it.
  LingeringGraphDraws lingering;
  const DWORD start = GetTickCount();
  int frames = 0;
  for (DWORD now = start; now - start < 7500; now = GetTickCount(), ++frames) {
    const DWORD elapsed = now - start;
    block.rewrite(with_temperature(elapsed < 3000 ? 20.0f + static_cast<float>(frames % 30) : 60.0f));
    renderer_->clear(true, true, false);
    ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
    ASSERT_TRUE(monitor_->draw_gpu_data_v2(renderer_, 20, 20, 400, 150, window_, nullptr));
    ASSERT_TRUE(monitor_->draw_gpu_data_v3(renderer_, 20, 20, 400, 150, nullptr, nullptr, nullptr, 1, 0, 0, 0));
  }
  EXPECT_TRUE(monitor_->stop_polling_thread());
  EXPECT_GT(frames, 10);
  EXPECT_GE(lingering.draws(), frames);
  EXPECT_EQ(0, lingering.changed_draws()) << "samples reached the graph while it was drawn";

  renderer_->clear(true, true, false);
  ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
  // 60 degC of 0 to 100 on a y axis from 20 to 170: row 109 (110 exactly
  // falls on the pixel edge).
  expect_rgba(418, 109, 255, 0, 0, "the newest samples read the block's last value");
  EXPECT_EQ(0, lit_pixels(418, 420, 40, 104) + lit_pixels(418, 420, 114, 165))
      << "no newest sample elsewhere";
  // One sample a second from the first poll on: seven or more samples reach
  // back to x 414 (one pixel per sample from the right end at 420).
  EXPECT_GT(lit_pixels(405, 415, 40, 165), 0) << "the curve grew while the frames were drawn";
}

// Without a quad program the overlay is made and drawn, without background
// and bars; without a line program it is not made at all.
TEST_F(GpuMonitorOverlayTest, OverlayWithoutTheHostsQuadProgram) {
  PublishedBlock* published = nullptr;
  {
    RefusedPrograms refused(overlay_quad_program);
    connect_one_gpu(57.5f, &published);
  }
  const std::unique_ptr<PublishedBlock> block(published);
  ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
  expect_rgba(200, 60, 0, 0, 255, "no background");
  expect_rgba(100, 135, 0, 0, 255, "no bar");
  monitor_->cleanup_overlay(renderer_);
  {
    RefusedPrograms refused(overlay_line_program);
    EXPECT_FALSE(monitor_->init_overlay(renderer_));
  }
  EXPECT_FALSE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
  EXPECT_TRUE(monitor_->init_overlay(renderer_)) << "a later call tries again";
}

// The text lines gathered into the font's vertex buffer and drawn with the
// host's program: white header, the GPU's line in its colour, its usage.
TEST_F(GpuMonitorOverlayTest, TextFromTheFontsVertexBuffer) {
  Font* font = new Font();
  ASSERT_TRUE(font->create_win32_bitmap_font(renderer_, window_, "Arial", 12, false));
  GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_shaders(
      renderer_, kTextVertex, kTextPixel, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(program && program->is_valid()) << (program ? program->get_shader_error_messages() : "");
  Camera* camera = new Camera();
  camera->set_viewport(0, 0, kWidth, kHeight);
  camera->build_projection_ortho(0, kWidth, 0, kHeight, 1, -1, true);
  camera->set_view_params(vec4(0, 0, 1, 0), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
  PublishedBlock* published = nullptr;
  connect_one_gpu(50.0f, &published);
  const std::unique_ptr<PublishedBlock> block(published);

  // Header line from row 85, the GPU's line from row 100, its usage from
  // row 120 at x 330; the background is black, the text adds its colour.
  ASSERT_TRUE(monitor_->draw_gpu_data_v3(renderer_, 20, 20, 400, 150, font, program, camera, 1.0f, 30, 100, 20));
  struct Band {
    int x0, x1, y0, y1;
    bool green_only;
    const char* what;
  };
  const Band lit[] = {{30, 300, 85, 100, false, "header"},
                      {30, 300, 100, 115, true, "GPU line"},
                      {330, 380, 120, 135, true, "usage"}};
  for (const Band& b : lit) {
    std::vector<Rgba> pixels((b.x1 - b.x0) * (b.y1 - b.y0));
    ASSERT_TRUE(renderer_->read_pixels(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, &pixels[0].r));
    int text = 0, other = 0;
    for (const Rgba& p : pixels) {
      if (p.g > 60 && (!b.green_only || (p.r < 10 && p.b < 10))) ++text;
      if (b.green_only && (p.r > 10 || p.b > 10)) ++other;
    }
    EXPECT_GT(text, 15) << b.what;
    EXPECT_EQ(other, 0) << b.what << ": in the GPU's colour only";
  }
  EXPECT_EQ(0, lit_pixels(30, 300, 40, 84)) << "nothing below the header";
  EXPECT_EQ(0, lit_pixels(330, 380, 90, 118)) << "the usage sits one line step below";

  // Without a program the buffer is built but nothing is drawn.
  renderer_->clear(true, true, false);
  ASSERT_TRUE(monitor_->draw_gpu_data_v3(renderer_, 20, 20, 400, 150, font, nullptr, camera, 1.0f, 30, 100, 20));
  EXPECT_EQ(0, lit_pixels(30, 300, 85, 115));
  EXPECT_TRUE(monitor_->draw_gpu_data_v3(renderer_, 20, 20, 400, 150, nullptr, program, camera, 1.0f, 30, 100, 20));

  camera->release(renderer_, nullptr);
  GpuProgramMgr::get()->release_gpu_program(renderer_, program, 0);
  font->release(renderer_, nullptr);
}

// A GPU's text lines, and the test's own drawing of what they must show
// with the same font, program and camera over the same overlay: the two
// frames must be the same pixel for pixel.
class ShownTextTest : public GpuMonitorOverlayTest {
 protected:
  void SetUp() override {
    GpuMonitorOverlayTest::SetUp();
    font_ = new Font();
    ASSERT_TRUE(font_->create_win32_bitmap_font(renderer_, window_, "Arial", 12, false));
    program_ = GpuProgramMgr::get()->create_gpu_program_from_shaders(renderer_, kTextVertex, kTextPixel, nullptr,
                                                                     nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(program_ && program_->is_valid());
    camera_ = new Camera();
    camera_->set_viewport(0, 0, kWidth, kHeight);
    camera_->build_projection_ortho(0, kWidth, 0, kHeight, 1, -1, true);
    camera_->set_view_params(vec4(0, 0, 1, 0), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
  }
  void TearDown() override {
    if (camera_) camera_->release(renderer_, nullptr);
    if (program_) GpuProgramMgr::get()->release_gpu_program(renderer_, program_, 0);
    if (font_) font_->release(renderer_, nullptr);
    GpuMonitorOverlayTest::TearDown();
  }

  std::vector<Rgba> frame() {
    std::vector<Rgba> pixels(kWidth * kHeight);
    EXPECT_TRUE(renderer_->read_pixels(0, 0, kWidth, kHeight, &pixels[0].r));
    return pixels;
  }
  static int differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += std::memcmp(&a[i], &b[i], sizeof(Rgba)) != 0;
    return n;
  }

  // GPU 0 of the list, in its default green, shows "core:<temperature>" and
  // "<usage>%"; header is the tool's line (null: none).
  void expect_text(const char* header, const char* temperature, const char* usage) {
    const std::string name = monitor_->get_gpu_data(0)->fullname;
    const std::string usage_text = std::string(usage) + "%";
    // draw_gpu_data_v2: window pixels from the top, the line at 240 - 20 - 150.
    renderer_->clear(true, true, false);
    ASSERT_TRUE(monitor_->draw_gpu_data_v2(renderer_, 20, 20, 400, 150, window_, font_));
    const std::vector<Rgba> shown_v2 = frame();
    renderer_->clear(true, true, false);
    ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
    renderer_->get_active_program();
    renderer_->set_active_program(0);
    if (header) font_->bitmap_font_win32_renderf(renderer_, window_, 30, 55, 1, 1, 1, 1, "%s", header);
    font_->bitmap_font_win32_renderf(renderer_, window_, 30, 70, 0, 1, 0, 1, "- GPU1: %s - core:%s\xB0" "C",
                                     name.c_str(), temperature);
    font_->bitmap_font_win32_renderf(renderer_, window_, 140, 85, 0, 1, 0, 1, "%s", usage_text.c_str());
    renderer_->restore_active_program();
    EXPECT_EQ(0, differing(shown_v2, frame())) << "draw_gpu_data_v2";
    EXPECT_GT(lit_pixels(25, 250, 150, 169), 20) << "the GPU's line is drawn";

    // draw_gpu_data_v3: the lines from (30, 100) up, a line step of 20.
    renderer_->clear(true, true, false);
    ASSERT_TRUE(monitor_->draw_gpu_data_v3(renderer_, 20, 20, 400, 150, font_, program_, camera_, 1.0f, 30, 100, 20));
    const std::vector<Rgba> shown_v3 = frame();
    renderer_->clear(true, true, false);
    ASSERT_TRUE(monitor_->draw_gpu_data(renderer_, 20, 20, 400, 150));
    font_->bm_draw_reset();
    if (header) font_->bm_draw_text_2d(30, 85, 1, 1, 1, 1, header);
    font_->bm_draw_text_2df(30, 100, 0, 1, 0, 1, "- GPU1: %s - core:%s degC", name.c_str(), temperature);
    font_->bm_draw_text_2d(330, 120, 0, 1, 0, 1, usage_text.c_str());
    font_->bm_update_vb(renderer_, false);
    font_->set_scale(1, 1, 1);
    camera_->bind(renderer_, true, false, true, true, false);
    renderer_->set_depth_test(false);
    renderer_->set_blending(true);
    renderer_->set_blend_factors(BLEND_FACTOR_ONE, BLEND_FACTOR_ONE);
    program_->bind(renderer_);
    font_->bm_render_vb(renderer_);
    renderer_->set_depth_test(true);
    renderer_->set_blending(false);
    EXPECT_EQ(0, differing(shown_v3, frame())) << "draw_gpu_data_v3";
    EXPECT_GT(lit_pixels(30, 300, 100, 115), 15) << "the GPU's line is drawn";
  }

  Font* font_ = nullptr;
  GpuProgram* program_ = nullptr;
  Camera* camera_ = nullptr;
};

// A tool's block is written by another process: a reading may be NaN or far
// past int's range, and the text shows it as whole_reading holds it.
TEST_F(ShownTextTest, ReadingsOfTheToolsBlockShowHeldToTheIntRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float temperature, usage;
    const char *shown_temperature, *shown_usage;
  } rows[] = {
      {nan, nan, "0", "0"},
      {1e10f, -1e10f, "2147483647", "-2147483648"},
      {-1e10f, 1e10f, "-2147483648", "2147483647"},
      {61.9f, 99.5f, "61", "99"},
  };
  HwMonitorBlockPlan plan = hw_monitor_sample_plan(kThrustlineSignature, 1);
  auto with_readings = [&plan](float temperature, float usage) {
    for (HwMonitorEntryPlan& e : plan.entries) {
      if (e.source == "GPU temperature") e.reading = temperature;
      if (e.source == "GPU usage") e.reading = usage;
    }
    return hw_monitor_block_image(plan);
  };
  PublishedBlock block("QRHMSharedMemory", with_readings(60, 50));
  ASSERT_TRUE(block.ok());
  ASSERT_TRUE(host_.initialize());
  ASSERT_TRUE(monitor_->shm_connect(kThrustlineSignature));
  ASSERT_TRUE(monitor_->init_overlay(renderer_));
  monitor_->set_viewport(0, 0, kWidth, kHeight);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "core temperature " << row.temperature << ", usage " << row.usage);
    block.rewrite(with_readings(row.temperature, row.usage));
    ASSERT_TRUE(monitor_->update_dynamic_data());
    expect_text("Connected to Thrustline", row.shown_temperature, row.shown_usage);
  }
}

// The drivers' figures are integers, some unsigned: the largest temperature
// a signed field holds and a usage of 0xFFFFFFFB (a driver's -5) are past
// int's range as floats.
TEST_F(ShownTextTest, DriverReadingsPastTheIntRangeShowHeldToIt) {
  initialize_with_driver_scenario(R"({"gpus": [{"name": "GeForce GTX 980", "device_id": "0x13C010DE",
      "thermal": {"sensors": [{"target": 1, "current": 2147483647}]},
      "utilization": [{"present": 1, "percent": 4294967291}]}]})");
  ASSERT_TRUE(monitor_->update_dynamic_data());
  ASSERT_EQ(1, monitor_->get_gpu_data(0)->has_usage);
  expect_text(nullptr, "2147483647", "2147483647");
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

// A host that destroys the plug-in after capture_gl_info, without
// terminate, gets the extension names freed all the same: 16 rounds of a
// 6.4 MB name array leave the working set where it was.
TEST_F(GpuMonitorOverlayTest, DestroyingThePluginFreesItsExtensionNames) {
  class ManyExtensions : public ExtensionList {
   public:
    u64 get_count() const override { return 100000; }
    const char* get_name(u64) const override { return "GL_KOVA_extension_with_a_long_name"; }
  };
  ManyExtensions many;
  auto working_set = [] {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long long>(counters.WorkingSetSize);
  };
  auto round = [&] {
    GpuMonitor* monitor = static_cast<GpuMonitor*>(host_.get_create()());
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(monitor->capture_gl_info(nullptr, &many));
    ASSERT_EQ(100000u, monitor->get_gl_num_extensions());
    EXPECT_EQ(1, host_.get_destroy()(monitor));
  };
  round();  // the allocator's own first growth
  const long long before = working_set();
  for (int i = 0; i < 16; ++i) round();
  EXPECT_LT(working_set() - before, 32ll << 20);
}

}  // namespace
