// Frames drawn through the host library's renderer and read back: a quad, a
// torus, a 2D graph and bitmap text, plus the renderer and window slots that
// need a live OpenGL context.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "log_capture.h"
#include "particle_sync.h"
#include "vexa3d/vexa3d.h"

using namespace vexa3d;

namespace {

// Every test draws into a 480 by 240 window, and the pixel arithmetic below assumes these sizes.
const int kWidth = 480;
const int kHeight = 240;

// Calls into an object's function table directly: the object's first word is read as a pointer to
// an array of function pointers, entry slot is cast to Fn, and the result must be called with the
// object as its first argument.
template <class Fn>
Fn slot_fn(const void* object, int slot) {
  return reinterpret_cast<Fn>((*static_cast<void** const*>(object))[slot]);
}

// One RGBA_U8 pixel as read_pixels writes it: four bytes in this order.
struct Rgba {
  u8 r, g, b, a;
};

// A GLSL 1.50 pair: position and colour come from the vexa3d_ attributes, and the output is the
// uniform colour times the vertex colour.
const char kColorVertex[] =
    "#version 150\n"
    "in vec4 vexa3d_Position;\n"
    "in vec4 vexa3d_Color;\n"
    "uniform mat4 vexa3d_ModelViewProjectionMatrix;\n"
    "out vec4 Vertex_Color;\n"
    "void main() { gl_Position = vexa3d_ModelViewProjectionMatrix * vexa3d_Position;\n"
    "  Vertex_Color = vexa3d_Color; }\n";
const char kColorPixel[] =
    "#version 150\n"
    "in vec4 Vertex_Color;\n"
    "uniform vec4 color;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = color * Vertex_Color; }\n";
// The GLSL 1.20 form reads the fixed-function inputs the host also feeds.
const char kLegacyVertex[] =
    "#version 120\n"
    "varying vec4 Vertex_Color;\n"
    "uniform mat4 vexa3d_ModelViewProjectionMatrix;\n"
    "void main() { gl_Position = vexa3d_ModelViewProjectionMatrix * gl_Vertex;\n"
    "  Vertex_Color = gl_Color; }\n";
const char kLegacyPixel[] =
    "#version 120\n"
    "varying vec4 Vertex_Color;\n"
    "uniform vec4 color;\n"
    "void main() { gl_FragColor = color * Vertex_Color; }\n";

// All tests share one window, renderer and context, created once for the suite; SetUp only resets
// the state each test relies on.
class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_ = new RenderWindow();
    RenderWindowParams params;
    params.width = kWidth;
    params.height = kHeight;
    params.title = "host render test";
    // The window must exist before the renderer, and glewInit needs the context they make current;
    // glewExperimental makes GLEW load entry points the driver does not list.
    ASSERT_TRUE(window_->create(params)) << window_->get_error();
    renderer_ = new Renderer();
    ASSERT_TRUE(renderer_->init(window_));
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    // glewInit can leave an error flag set; draining every flag here lets each test's final
    // glGetError check see only its own errors.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  // Each test starts on an opaque blue frame with blending off and depth testing on; the expected
  // background of 0, 0, 255 comes from this clear colour.
  void SetUp() override {
    ASSERT_NE(renderer_, nullptr);
    renderer_->set_clear_color(0.0f, 0.0f, 1.0f, 1.0f);
    renderer_->set_viewport(0, 0, kWidth, kHeight);
    renderer_->clear(true, true, false);
    renderer_->set_blending(false);
    renderer_->set_depth_test(true);
  }

  // An orthographic camera with the origin at the window's lower-left.
  Camera* pixel_camera() {
    // Maps x 0 to 480 and y 0 to 240 straight onto window pixels, so a coordinate of 50.5 is the
    // centre of pixel column 50.
    Camera* camera = new Camera();
    camera->set_viewport(0, 0, kWidth, kHeight);
    camera->build_projection_ortho(0, kWidth, 0, kHeight, 1, -1, true);
    camera->set_view_params(vec4(0, 0, 1, 0), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
    return camera;
  }

  // Reads one pixel; rows are counted from the window's bottom, as the text test's boxes assume.
  Rgba pixel(int x, int y) {
    Rgba p = {0, 0, 0, 0};
    EXPECT_TRUE(renderer_->read_pixels(x, y, 1, 1, &p.r));
    return p;
  }

  // Reads the whole frame in one call; row y starts at index y * 480.
  std::vector<Rgba> frame() {
    std::vector<Rgba> pixels(kWidth * kHeight);
    EXPECT_TRUE(renderer_->read_pixels(0, 0, kWidth, kHeight, &pixels[0].r));
    return pixels;
  }

  static RenderWindow* window_;
  static Renderer* renderer_;
};

RenderWindow* RenderTest::window_ = nullptr;
Renderer* RenderTest::renderer_ = nullptr;

void expect_rgba(const Rgba& p, int r, int g, int b, const char* what) {
  EXPECT_NEAR(p.r, r, 2) << what;
  EXPECT_NEAR(p.g, g, 2) << what;
  EXPECT_NEAR(p.b, b, 2) << what;
}

}  // namespace

// Slots 31, 30 and 34 must return the same strings as glGetString for vendor, renderer and
// version. Slot 35 fills major and minor, compared as major * 10 + minor, so version 4.6 gives 46.
TEST_F(RenderTest, IdentificationAndVersionThroughSlots) {
  typedef const char* (*Text)(const Renderer*);
  typedef bool (*Version)(const Renderer*, int*, int*);
  EXPECT_STREQ(slot_fn<Text>(renderer_, 31)(renderer_),
               reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
  EXPECT_STREQ(slot_fn<Text>(renderer_, 30)(renderer_),
               reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  EXPECT_STREQ(slot_fn<Text>(renderer_, 34)(renderer_),
               reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  int major = 0, minor = 0;
  EXPECT_TRUE(slot_fn<Version>(renderer_, 35)(renderer_, &major, &minor));
  EXPECT_GE(major * 10 + minor, 45);  // a 4.5 compatibility context
  EXPECT_TRUE(window_->is_compatibility_profile());
  EXPECT_GT(renderer_->get_extension_list()->get_count(), 10u);
}

// Slot 52 looks a limit up by name. One-value limits fill only the first pointer and accept nulls
// for the rest; the compute work-group size fills three values and zeroes the fourth; an unknown
// name returns false and zeroes all four; a null name returns false. None of these calls may leave
// a GL error.
TEST_F(RenderTest, LimitsThroughSlot52) {
  typedef bool (*Limit)(Renderer*, const char*, int*, int*, int*, int*);
  Limit limit = slot_fn<Limit>(renderer_, 52);
  int v[4] = {-1, -1, -1, -1};
  EXPECT_TRUE(limit(renderer_, "GL_MAX_TEXTURE_SIZE", &v[0], nullptr, nullptr, nullptr));
  GLint expected = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &expected);
  EXPECT_EQ(v[0], expected);
  EXPECT_TRUE(limit(renderer_, "GL_MAX_COMPUTE_WORK_GROUP_SIZE", &v[0], &v[1], &v[2], &v[3]));
  EXPECT_GT(v[0], 0);
  EXPECT_GT(v[1], 0);
  EXPECT_GT(v[2], 0);
  EXPECT_EQ(v[3], 0);
  EXPECT_TRUE(limit(renderer_, "GL_MAX_WIDTH", &v[0], nullptr, nullptr, nullptr));
  EXPECT_GT(v[0], 0);
  EXPECT_FALSE(limit(renderer_, "GL_NO_SUCH_LIMIT", &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(v[0] | v[1] | v[2] | v[3], 0);
  EXPECT_FALSE(limit(renderer_, nullptr, &v[0], nullptr, nullptr, nullptr));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Slot 9 must return the device context that is current, and the record from slot 21 must begin
// with the current GL context handle, read as its first 8 bytes.
TEST_F(RenderTest, WindowSlotsGiveTheContextAndDeviceContext) {
  typedef void* (*Dc)(const RenderWindow*);
  typedef const GLContextData* (*ContextData)(const RenderWindow*);
  EXPECT_EQ(slot_fn<Dc>(window_, 9)(window_), static_cast<void*>(wglGetCurrentDC()));
  const GLContextData* data = slot_fn<ContextData>(window_, 21)(window_);
  std::uint64_t first = 0;
  std::memcpy(&first, data, sizeof(first));
  EXPECT_EQ(first, reinterpret_cast<std::uint64_t>(wglGetCurrentContext()));
}

// Slot 119 reports the GL program the renderer has bound. Slot 118 binds a program name directly,
// here 0, which is checked through GL_CURRENT_PROGRAM. Slot 117 rebinds the renderer's own current
// program. Releasing through the manager's slot 3 then drops the program count by one and clears
// the renderer's current program.
TEST_F(RenderTest, ActiveProgramStateSlots) {
  GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_shaders(
      renderer_, kColorVertex, kColorPixel, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(program->bind(renderer_));
  typedef u32 (*Get)(Renderer*);
  typedef void (*Set)(Renderer*, u32);
  typedef void (*Restore)(Renderer*);
  EXPECT_EQ(slot_fn<Get>(renderer_, 119)(renderer_), program->get_gl_program());
  slot_fn<Set>(renderer_, 118)(renderer_, 0);
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
  slot_fn<Restore>(renderer_, 117)(renderer_);
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<u32>(current), program->get_gl_program());
  EXPECT_EQ(renderer_->get_current_gpu_program(), program);

  const u64 before = GpuProgramMgr::get()->get_num_gpu_programs();
  typedef void (*Release)(GpuProgramMgr*, Renderer*, GpuProgram*, int);
  GpuProgramMgr* mgr = GpuProgramMgr::get();
  slot_fn<Release>(mgr, 3)(mgr, renderer_, program, 0);
  EXPECT_EQ(GpuProgramMgr::get()->get_num_gpu_programs(), before - 1);
  EXPECT_EQ(renderer_->get_current_gpu_program(), nullptr);
}

// A vertex shader that fails to compile still yields a program object: it is not valid, its
// messages name the vertex stage and bind refuses it. A null vertex source yields no object at
// all, and across the whole test exactly one line is logged.
TEST_F(RenderTest, ProgramErrorsAreKept) {
  LogCapture log;
  GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_shaders(
      renderer_, "#version 150\nvoid main() { syntax error }\n", kColorPixel, nullptr, nullptr,
      nullptr, nullptr, nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_FALSE(program->is_valid());
  EXPECT_NE(std::strstr(program->get_shader_error_messages(), "vertex"), nullptr);
  EXPECT_FALSE(program->bind(renderer_));
  EXPECT_EQ(GpuProgramMgr::get()->create_gpu_program_from_shaders(
                renderer_, nullptr, kColorPixel, nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  GpuProgramMgr::get()->release_gpu_program(renderer_, program, 0);
  EXPECT_EQ(log.entries().size(), 1u);
}

// A quad drawn like the GPU monitor's background: centred camera, quad
// program colour times vertex colour, in both GLSL forms.
TEST_F(RenderTest, QuadWithVertexColoursAndUniformColour) {
  // Each form gets a fresh clear through SetUp and its own camera, quad and program; the last bind
  // flag is set only for the GLSL 1.20 form.
  const char* forms[2][2] = {{kColorVertex, kColorPixel}, {kLegacyVertex, kLegacyPixel}};
  for (int form = 0; form < 2; ++form) {
    SetUp();
    Camera* camera = new Camera();
    camera->set_viewport(0, 0, kWidth, kHeight);
    // The ortho range is centred, so world (0, 0) is window pixel (240, 120).
    camera->build_projection_ortho(-kWidth / 2.0f, kWidth / 2.0f, -kHeight / 2.0f,
                                   kHeight / 2.0f, 1, -1, true);
    camera->set_view_params(vec4(0, 0, 1, 0), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
    camera->bind(renderer_, true, false, true, true, form == 1);
    MeshQuad* quad = new MeshQuad();
    quad->set_build_params(300, 160);
    ASSERT_TRUE(quad->build(nullptr));
    quad->update_params(40, 20);  // resized in place, as the overlay does
    for (u64 i = 0; i < 4; ++i) quad->set_vertex_color(i, vec4(1, 1, 0, 1));
    GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_shaders(
        renderer_, forms[form][0], forms[form][1], nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(program != nullptr && program->is_valid()) << program->get_shader_error_messages();
    ASSERT_TRUE(program->bind(renderer_));
    program->set_uniform_4f(renderer_, "color", 1.0f, 0.5f, 1.0f, 1.0f);
    // Lower-left corner of the quad at window pixel (10, 20).
    quad->set_position(-kWidth / 2.0f + 30.0f, -kHeight / 2.0f + 30.0f, 0.0f);
    // set_position places the quad's centre. World x -240 + 30 and y -120 + 30 put it at window
    // (30, 30), so the 40 by 20 quad spans x 10 to 50 and y 20 to 40.
    ASSERT_TRUE(quad->render(renderer_, nullptr));
    program->unbind(renderer_);
    expect_rgba(pixel(30, 30), 255, 128, 0, "inside");  // (1,0.5,1) x (1,1,0)
    expect_rgba(pixel(11, 21), 255, 128, 0, "inner corner");
    // (9, 30) lies just left of x 10 and (30, 41) just above y 40, so both show the background.
    expect_rgba(pixel(9, 30), 0, 0, 255, "left of it");
    expect_rgba(pixel(30, 41), 0, 0, 255, "above it");
    GpuProgramMgr::get()->release_gpu_program(renderer_, program, 0);
    quad->release(renderer_, nullptr);
    camera->release(renderer_, nullptr);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A 20 by 20 quad centred at (20, 20) covers pixels 10 to 30 each way; depth testing is off so
// that the second draw lands on top of the first.
TEST_F(RenderTest, BlendFactorCodes) {
  Camera* camera = pixel_camera();
  camera->bind(renderer_, true, false, true, true, true);
  MeshQuad* quad = new MeshQuad();
  quad->set_build_params(20, 20);
  ASSERT_TRUE(quad->build(nullptr));
  quad->set_position(20, 20, 0);
  renderer_->set_depth_test(false);
  renderer_->set_blending(true);
  // Half-transparent red over the blue background with codes 2 and 5.
  for (u64 i = 0; i < 4; ++i) quad->set_vertex_color(i, vec4(1, 0, 0, 0.5f));
  renderer_->set_blend_factors(BLEND_FACTOR_SRC_ALPHA, BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
  quad->render(renderer_, nullptr);
  // Half red over blue gives 0.5 * 255 red plus 0.5 * 255 blue, about 128, 0, 128.
  expect_rgba(pixel(20, 20), 128, 0, 128, "alpha blend");
  // Codes 0 and 8 multiply what is there by the quad's colour.
  for (u64 i = 0; i < 4; ++i) quad->set_vertex_color(i, vec4(0.5f, 1, 1, 1));
  renderer_->set_blend_factors(BLEND_FACTOR_ZERO, BLEND_FACTOR_SRC_COLOR);
  quad->render(renderer_, nullptr);
  // Destination times source gives red 128 * 0.5 = 64, green 0 * 1 = 0 and blue 128 * 1 = 128.
  expect_rgba(pixel(20, 20), 64, 0, 128, "multiply");
  renderer_->set_blending(false);
  quad->release(renderer_, nullptr);
  camera->release(renderer_, nullptr);
}

// A perspective camera 5 units back looks at a green torus of radii 1.5 and 0.4 lying in the z = 0
// plane.
TEST_F(RenderTest, TorusShowsItsRingAndItsHole) {
  Camera* camera = new Camera();
  camera->set_viewport(0, 0, kWidth, kHeight);
  camera->build_projection_perspective(60.0f, static_cast<float>(kWidth) / kHeight, 0.1f, 100.0f,
                                       true);
  camera->set_view_params(vec4(0, 0, 5, 1), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
  camera->bind(renderer_, true, true, true, true, true);
  MeshTorus* torus = new MeshTorus();
  torus->set_build_params(1.5f, 0.4f, 32);
  ASSERT_TRUE(torus->build(nullptr));
  MeshData* data = torus->get_mesh_data();
  // 32 segments give one more vertex than segments in each direction, 33 by 33, and two triangles
  // per cell.
  EXPECT_EQ(data->get_num_vertices(), 33u * 33u);
  EXPECT_EQ(data->get_num_faces(), 2u * 32u * 32u);
  for (u64 i = 0; i < data->get_num_vertices(); ++i) torus->set_vertex_color(i, vec4(0, 1, 0, 1));
  ASSERT_TRUE(torus->render(renderer_, nullptr));
  // The ring crosses the x axis at 1.5 units: the focal length in pixels is
  // (height / 2) / tan(30 deg), so the ring is (1.5 / 5) * that from the centre.
  const int cx = kWidth / 2, cy = kHeight / 2;
  // (1.5 / 5) * 120 / tan 30 = 0.3 * 207.85 = 62.35, and adding 0.5 before truncation rounds it to
  // 62 pixels.
  const int ring = static_cast<int>(1.5f / 5.0f * (kHeight / 2.0f) / 0.57735f + 0.5f);
  expect_rgba(pixel(cx, cy), 0, 0, 255, "hole");
  expect_rgba(pixel(cx + ring, cy), 0, 255, 0, "ring right");
  expect_rgba(pixel(cx - ring, cy), 0, 255, 0, "ring left");
  expect_rgba(pixel(cx, cy + ring), 0, 255, 0, "ring top");
  expect_rgba(pixel(2, 2), 0, 0, 255, "corner");
  torus->release(renderer_, nullptr);
  camera->release(renderer_, nullptr);
}

// Axis coordinates ending in .5 fall on pixel centres, so the x axis covers row 10 from column 10
// to 110 and the y axis covers column 10 from row 10 to 90.
TEST_F(RenderTest, GraphAxesAndCurve) {
  Graph2d* graph = new Graph2d();
  graph->set_viewport(0, 0, kWidth, kHeight);
  graph->set_x_axis_position(vec4(10.5f, 10.5f, 0, 1), vec4(110.5f, 10.5f, 0, 1));
  graph->set_x_axis_color(vec4(1, 0, 0, 1), vec4(1, 0, 0, 1));
  graph->set_y_axis_position(vec4(10.5f, 10.5f, 0, 1), vec4(10.5f, 90.5f, 0, 1));
  graph->set_y_axis_color(vec4(1, 1, 1, 1), vec4(1, 1, 1, 1));
  const int curve = graph->create_curve(101);
  graph->set_curve_color(curve, 0, 1, 0, 1);
  // All 101 samples are 50, so the curve is flat; it is synced before rendering because unsynced
  // values are not drawn.
  for (int i = 0; i < 101; ++i) graph->add_curve_scalar(curve, 50.0f);
  graph->sync_curve_scalars(curve);
  renderer_->set_depth_test(false);
  ASSERT_TRUE(graph->render(renderer_, nullptr));
  expect_rgba(pixel(60, 10), 255, 0, 0, "x axis");
  expect_rgba(pixel(10, 60), 255, 255, 255, "y axis");
  expect_rgba(pixel(60, 50), 0, 255, 0, "curve at 50 of 0-100");  // 10.5 + 0.5 * 80
  expect_rgba(pixel(60, 70), 0, 0, 255, "above the curve");
  graph->release(renderer_, nullptr);
}

// The immediate text is placed from the window's top, so top_box spans rows 240 - 26 to 240 - 4 of
// the bottom-up frame. The buffered text is placed by the pixel camera from the bottom, so
// bottom_box spans rows 8 to 30. Both boxes are 36 columns wide.
TEST_F(RenderTest, BitmapTextDrawnAtOnceAndFromTheVertexBuffer) {
  Font* font = new Font();
  ASSERT_TRUE(font->create_win32_bitmap_font(renderer_, window_, "Arial", 16, true));
  renderer_->set_depth_test(false);
  // Immediate text: top-left at (4, 4) from the window's top.
  font->bitmap_font_win32_renderf(renderer_, window_, 4, 4, 1, 1, 1, 1, "H%d", 8);
  // Buffered text: lower-left at (4, 8) in the camera's pixels, in green.
  Camera* camera = pixel_camera();
  camera->bind(renderer_, true, false, true, true, true);
  renderer_->set_blending(true);
  renderer_->set_blend_factors(BLEND_FACTOR_SRC_ALPHA, BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
  // The draw list is reset, filled with formatted text, uploaded by bm_update_vb and then drawn by
  // bm_render_vb, in that order.
  font->bm_draw_reset();
  font->bm_draw_text_2df(4, 8, 0, 1, 0, 1, "H%d", 8);
  ASSERT_TRUE(font->bm_update_vb(renderer_, false));
  font->bm_render_vb(renderer_);
  renderer_->set_blending(false);

  const std::vector<Rgba> pixels = frame();
  int white_in_box = 0, green_in_box = 0, stray = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgba& p = pixels[y * kWidth + x];
      const bool background = p.r == 0 && p.g == 0 && p.b == 255;
      const bool top_box = x >= 4 && x < 40 && y >= kHeight - 26 && y < kHeight - 4;
      const bool bottom_box = x >= 4 && x < 40 && y >= 8 && y < 30;
      if (top_box && p.r > 200 && p.g > 200 && p.b > 200) ++white_in_box;
      if (bottom_box && p.g > 150 && p.r < 60) ++green_in_box;
      // Any pixel outside both boxes that is not the blue background counts as stray. There must
      // be none, so neither path may draw anywhere else.
      if (!top_box && !bottom_box && !background) ++stray;
    }
  }
  // More than 20 matching pixels per box shows that each string was drawn, without pinning down
  // glyph shapes.
  EXPECT_GT(white_in_box, 20);
  EXPECT_GT(green_in_box, 20);
  EXPECT_EQ(stray, 0);
  camera->release(renderer_, nullptr);
  font->release(renderer_, nullptr);
}

// Each blank moves the pen by the font's own width for it: the text after it
// is drawn that much further right.
TEST_F(RenderTest, BitmapTextBlanksMoveTheTextOnByTheirWidth) {
  Font* font = new Font();
  ASSERT_TRUE(font->create_win32_bitmap_font(renderer_, window_, "Arial", 16, true));
  renderer_->set_depth_test(false);
  // The rightmost column of the text drawn alone on the blue background.
  auto rightmost_after = [&](const char* text) {
    renderer_->clear(true, true, false);
    font->bitmap_font_win32_renderf(renderer_, window_, 4, 4, 1, 1, 1, 1, "%s", text);
    const std::vector<Rgba> pixels = frame();
    int rightmost = -1;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      if (pixels[i].r > 0) rightmost = std::max(rightmost, i % kWidth);
    }
    return rightmost;
  };
  // The widths GDI gives the blanks in the font asked for.
  HDC dc = static_cast<HDC>(window_->get_dc());
  // Bold Arial with a 16-pixel character height (negative height) in the window's device context,
  // measured with GetTextExtentPoint32A; the previous font object is reselected before this one is
  // deleted.
  HFONT gdi_font = CreateFontA(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                               CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
  HGDIOBJ previous = SelectObject(dc, gdi_font);
  auto gdi_width = [&](const char* text) {
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    return static_cast<int>(size.cx);
  };
  // Adding blanks between A and B must push B's right edge out by the GDI width of those blanks,
  // within 1 pixel; each width must exceed 1 so that a zero-width blank cannot pass.
  const int without = rightmost_after("AB");
  const struct {
    const char* text;
    const char* blanks;
  } cases[] = {{"A B", " "}, {"A   B", "   "}, {"A\xA0" "B", "\xA0"}};
  for (const auto& c : cases) {
    const int blank_width = gdi_width(c.blanks);
    ASSERT_GT(blank_width, 1);
    EXPECT_NEAR(rightmost_after(c.text) - without, blank_width, 1) << c.text;
  }
  SelectObject(dc, previous);
  DeleteObject(gdi_font);
  font->release(renderer_, nullptr);
}

TEST_F(RenderTest, TextureUploadsThroughSlots200And201) {
  Texture* texture = TextureMgr::get()->create_texture();
  // A 2 by 2 RGBA texture is uploaded once, so it has a GL texture but no pixel buffer yet.
  ASSERT_TRUE(texture->get_image_ptr()->create(2, 2, 1, PIXEL_FORMAT_RGBA_U8, true));
  texture->get_image_ptr()->fill_color_rgba_u8(1, 2, 3, 4);
  ASSERT_TRUE(TextureMgr::get()->upload_to_renderer(renderer_, texture, 0));
  TextureData* data = texture->get_data_ptr();
  ASSERT_NE(data->gl_texture, 0u);
  EXPECT_EQ(data->gl_pbo, 0u);

  const u8 pixels[16] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
  typedef bool (*Upload)(Renderer*, TextureData*, int, int, int, int, int, const void*);
  // Slot 201 writes client pixels into the 2 by 2 region at (0, 0); reading level 0 back must give
  // the same 16 bytes.
  EXPECT_TRUE(slot_fn<Upload>(renderer_, 201)(renderer_, data, 0, 0, 2, 2, 3, pixels));
  u8 back[16] = {};
  glBindTexture(GL_TEXTURE_2D, data->gl_texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
  EXPECT_EQ(std::memcmp(back, pixels, 16), 0);

  typedef bool (*FromPbo)(Renderer*, TextureData*, int, int, int, int, bool);
  // Slot 200 uploads from the texture's pixel buffer and fails while there is none. After
  // create_pixel_buffer the test fills the buffer and unbinds it, leaving the binding to slot 200,
  // and the read-back must then match the buffer's bytes.
  EXPECT_FALSE(slot_fn<FromPbo>(renderer_, 200)(renderer_, data, 0, 0, 2, 2, false));  // no buffer yet
  ASSERT_TRUE(texture->create_pixel_buffer(renderer_));
  const u8 from_buffer[16] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6};
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, data->gl_pbo);
  glBufferSubData(GL_PIXEL_UNPACK_BUFFER, 0, 16, from_buffer);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  EXPECT_TRUE(slot_fn<FromPbo>(renderer_, 200)(renderer_, data, 0, 0, 2, 2, false));
  glBindTexture(GL_TEXTURE_2D, data->gl_texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
  EXPECT_EQ(std::memcmp(back, from_buffer, 16), 0);
  // Anisotropy 16 and binding to unit 1 must both succeed before the release, and no step may
  // leave a GL error.
  EXPECT_TRUE(texture->set_anisotropy(renderer_, 16.0f));
  EXPECT_TRUE(texture->bind(renderer_, 1));
  TextureMgr::get()->release_texture(renderer_, texture, nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTest, MissingImageFileGivesNoTexture) {
  LogCapture log;
  // Neither a missing file nor a null name gives a texture, and the two calls log one line between
  // them.
  EXPECT_EQ(TextureMgr::get()->create_texture_2d_from_file("no_such_image.png", false, 3), nullptr);
  EXPECT_EQ(TextureMgr::get()->create_texture_2d_from_file(nullptr, false, 3), nullptr);
  EXPECT_EQ(log.entries().size(), 1u);
}

// The GPU monitor's overlay arithmetic on this host: with the viewport of the
// window, width 400 and height 150 at (20, 20) and one GPU at 57.5 % usage,
// the background covers 0-440 x 0-190, the dark-blue bar 30-130 around row
// 135 and the green bar 57.5 pixels of it. Render states go through the
// renderer's slots as the plug-in calls them.
TEST_F(RenderTest, OverlayBackgroundAndBarsLandWhereTheMonitorExpects) {
  typedef void (*Flag)(Renderer*, bool);
  typedef void (*Factors)(Renderer*, int, int);
  // vw and vh are half the window, so the centred camera puts world (-240, -120) at pixel (0, 0).
  const int vw = kWidth / 2, vh = kHeight / 2, x = 20, y = 20, width = 400, height = 150;
  Camera* camera = new Camera();
  camera->set_viewport(0, 0, kWidth, kHeight);
  camera->build_projection_ortho(-vw, vw, -vh, vh, 1, -1, true);
  camera->set_view_params(vec4(0, 0, 1, 0), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
  GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_shaders(
      renderer_, kColorVertex, kColorPixel, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(program != nullptr && program->is_valid());
  MeshQuad* background = new MeshQuad();
  background->set_build_params(300, 160);
  ASSERT_TRUE(background->build(nullptr));
  MeshQuad* bar = new MeshQuad();
  bar->set_build_params(100, 10);
  ASSERT_TRUE(bar->build(nullptr));

  // Slot 80 is turned off and slot 83 on for the overlay, and both are restored afterwards; slot
  // 84 takes the blend factor codes before each draw.
  camera->bind(renderer_, true, false, true, true, false);
  slot_fn<Flag>(renderer_, 80)(renderer_, false);
  slot_fn<Flag>(renderer_, 83)(renderer_, true);
  slot_fn<Factors>(renderer_, 84)(renderer_, 0, 8);
  // The 440 by 190 background is centred at world x -240 + 220 + 0 = -20 and y -120 + 95 + 0 =
  // -25, which is pixel (220, 95), so it covers 0 to 440 by 0 to 190. Codes 0 and 8 multiply the
  // blue by the black colour, giving black.
  background->update_params(width + 40, height + 40);
  program->bind(renderer_);
  program->set_uniform_4f(renderer_, "color", 0, 0, 0, 1);
  background->set_position(-vw + (width + 40) / 2.0f + x - 20, -vh + (height + 40) / 2.0f + y - 20, 0);
  background->render(renderer_, nullptr);
  // bar_y = -120 + 190 + 20 + 10 - 85 = 15, which is pixel row 135.
  const float bar_y = -vh + (height + 40) + y + (10 * 1 - 30 * 0) - 85;
  slot_fn<Factors>(renderer_, 84)(renderer_, 1, 1);
  bar->update_params(100, 10);
  // The 100 by 10 bar is centred at x -240 + 80 = -160, pixel 80, so it covers columns 30 to 130
  // and rows 130 to 140. Drawn on black, it reads back as 0.1, 0.2 and 0.4 times 255, about 26,
  // 51, 102.
  bar->set_position(-vw + 50 + x + 10, bar_y, 0);
  program->set_uniform_4f(renderer_, "color", 0.1f, 0.2f, 0.4f, 1);
  bar->render(renderer_, nullptr);
  // The green bar is 57.5 wide and 6 high, centred at -240 + 28.75 + 30, pixel 58.75, so it covers
  // columns 30 to 87.5 and rows 132 to 138; codes 8 and 0 scale the green by itself, which leaves
  // (0, 1, 0).
  const float usage = 57.5f / 100.0f * 100.0f;
  slot_fn<Factors>(renderer_, 84)(renderer_, 8, 0);
  bar->update_params(usage, 6);
  bar->set_position(-vw + usage / 2 + x + 10, bar_y, 0);
  program->set_uniform_4f(renderer_, "color", 0, 1, 0, 1);
  bar->render(renderer_, nullptr);
  slot_fn<Flag>(renderer_, 83)(renderer_, false);
  program->unbind(renderer_);
  slot_fn<Flag>(renderer_, 80)(renderer_, true);

  expect_rgba(pixel(2, 2), 0, 0, 0, "background, lower-left");
  expect_rgba(pixel(438, 188), 0, 0, 0, "background, upper-right");
  expect_rgba(pixel(441, 100), 0, 0, 255, "right of the background");
  expect_rgba(pixel(200, 191), 0, 0, 255, "above the background");
  // Row 131 lies inside the dark-blue bar but below the green one, which starts at row 132.
  expect_rgba(pixel(100, 131), 26, 51, 102, "dark-blue bar below the green one");
  expect_rgba(pixel(128, 135), 26, 51, 102, "dark-blue bar, right end");
  expect_rgba(pixel(131, 135), 0, 0, 0, "past the bar");
  expect_rgba(pixel(31, 135), 0, 255, 0, "green bar, left end");
  expect_rgba(pixel(86, 135), 0, 255, 0, "green bar at 57 %");
  expect_rgba(pixel(89, 135), 26, 51, 102, "past the green bar");

  GpuProgramMgr::get()->release_gpu_program(renderer_, program, 0);
  bar->release(renderer_, nullptr);
  background->release(renderer_, nullptr);
  camera->release(renderer_, nullptr);
}

TEST_F(RenderTest, VertexPoolPointsAndLiveParticlesOnly) {
  Camera* camera = pixel_camera();
  camera->bind(renderer_, true, false, true, true, true);
  renderer_->set_depth_test(false);
  VertexPool* pool = new VertexPool();
  ASSERT_TRUE(pool->create(2));
  pool->get_vertex_pool_data()->point_size = 3.0f;
  // Pool points at .5 coordinates with size 3 cover the three pixels around each centre: 49 to 51
  // and 69 to 71 in x.
  pool->set_vertex_position(0, vec4(50.5f, 50.5f, 0, 1));
  pool->set_vertex_position(1, vec4(70.5f, 50.5f, 0, 1));
  pool->set_vertex_color(0, vec4(1, 0, 0, 1));
  pool->set_vertex_color(1, vec4(1, 0, 0, 1));
  ASSERT_TRUE(pool->render(renderer_, nullptr));
  expect_rgba(pixel(50, 50), 255, 0, 0, "first point");
  expect_rgba(pixel(71, 51), 255, 0, 0, "second point, 3 pixels wide");
  expect_rgba(pixel(60, 50), 0, 0, 255, "between the points");

  ParticleSystem* ps = new ParticleSystem();
  ASSERT_TRUE(ps->create(3));
  // Three single spawns take slots 0, 1 and 2 in turn, so killing slot 1 after the first sync
  // removes the particle at x 120, and the second sync frees it.
  ps->spawn(1, vec3(100.5f, 80.5f, 0), vec3());
  ps->spawn(1, vec3(120.5f, 80.5f, 0), vec3());
  ps->spawn(1, vec3(140.5f, 80.5f, 0), vec3());
  vexa3d_test::synchronise(ps->get_particle_system_data());
  ASSERT_TRUE(ps->kill(1));
  vexa3d_test::synchronise(ps->get_particle_system_data());
  // Point size and colour are set here, so each live particle should appear as a single white
  // pixel.
  glPointSize(1.0f);
  glColor4f(1, 1, 1, 1);
  ASSERT_TRUE(ps->render(renderer_, nullptr));
  expect_rgba(pixel(100, 80), 255, 255, 255, "live particle");
  expect_rgba(pixel(120, 80), 0, 0, 255, "killed particle is not drawn");
  expect_rgba(pixel(140, 80), 255, 255, 255, "live particle");
  ps->release(renderer_, nullptr);
  pool->release(renderer_, nullptr);
  camera->release(renderer_, nullptr);
}
