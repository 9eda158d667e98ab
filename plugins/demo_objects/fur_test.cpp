// The fur: layer pictures held against an oracle of the MS C runtime's
// rand(), the shell-to-layer mapping, the failures, and a frame drawn
// through the host layer and read back.
#include <gtest/gtest.h>
#include <process.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "demo_lib.h"
#include "fur_layers.h"
#include "solid_bmp.h"
#include "vexa3d/vexa3d.h"

namespace {

using vexa3d::u64;

// The C runtime's generator as its documentation gives it.
class MsRand {
 public:
  explicit MsRand(unsigned seed) : m_state(seed) {}
  // Steps state = state × 214013 + 2531011 (mod 2^32) and returns bits 16 to 30, so results run
  // from 0 to 32767.
  int next() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t m_state;
};

// Rebuilds a layer independently, using the same height, dot count, background and dot placement
// as fill_fur_layer. Callers pass density already clamped to 0 or more, as the plug-in draws
// nothing for a negative density.
std::vector<std::uint8_t> oracle_layer(u64 size, u64 layer, u64 count, int density) {
  const float height = static_cast<float>(layer) / count;
  const float g = 1.0f - height;
  const int dots = static_cast<int>(density * g);
  const std::uint8_t back = static_cast<std::uint8_t>((height > 0.1f ? height : 0.1f) * 255.0f);
  std::vector<std::uint8_t> out(size * size * 4);
  for (u64 p = 0; p < size * size; ++p) {
    out[p * 4] = out[p * 4 + 1] = out[p * 4 + 2] = back;
    out[p * 4 + 3] = 0;
  }
  MsRand rand(static_cast<unsigned>(dots));
  for (int k = 0; k < dots; ++k) {
    const u64 x = static_cast<u64>(rand.next()) * size / 32768;
    const u64 y = static_cast<u64>(rand.next()) * size / 32768;
    std::uint8_t* px = &out[(x + y * size) * 4];
    px[0] = px[1] = px[2] = static_cast<std::uint8_t>(height * 255.0f);
    px[3] = static_cast<std::uint8_t>(g * 255.0f);
  }
  return out;
}

// Copies the whole image of the texture, or returns an empty vector when there is no texture at
// that index.
std::vector<std::uint8_t> layer_bytes(DemoLib& plugin, u64 index) {
  vexa3d::Texture* texture = plugin.get_layer_texture(index);
  if (texture == nullptr) return {};
  vexa3d::Image* image = texture->get_image_ptr();
  const std::uint8_t* p = image->get_u8_ptr();
  return std::vector<std::uint8_t>(p, p + image->get_size_bytes());
}

// The callback totals increments into these globals, so each test resets them before it relies on
// them.
float g_progress = 0;
int g_reports = 0;
void add_progress(float increment, const char* caption, void*) {
  g_progress += increment;
  ++g_reports;
  EXPECT_EQ(caption, nullptr);
}

// Checks the default parameters against the oracle: 10 layers of 256 × 256 at density 30000. Layer
// 0 has height 0, so its 30000 dots are black and opaque on a 25 background. Layer 5 has height
// 0.5, giving 127 grey at alpha 127 for 15000 dots. A second generation with range 0 must
// reproduce layer 3 exactly.
TEST(FurLayers, DefaultLayersMatchTheCRuntimeOracle) {
  DemoLib plugin;
  g_progress = 0;
  g_reports = 0;
  plugin.set_progress_callback(nullptr, add_progress, nullptr);
  ASSERT_TRUE(plugin.generate_layer_textures(nullptr, 0.5f));
  EXPECT_EQ(g_reports, 10);
  EXPECT_NEAR(g_progress, 0.5f, 1e-5f);
  for (u64 i = 0; i < 10; ++i) {
    ASSERT_EQ(layer_bytes(plugin, i), oracle_layer(256, i, 10, 30000)) << "layer " << i;
  }
  EXPECT_EQ(plugin.get_layer_texture(10), nullptr);
  // Layer 0: dark opaque dots on (25, 25, 25, 0); layer 5: (127, 127, 127, 127) dots.
  const std::vector<std::uint8_t> first = layer_bytes(plugin, 0), middle = layer_bytes(plugin, 5);
  int dark = 0, grey = 0;
  for (std::size_t p = 0; p < first.size(); p += 4) {
    dark += first[p] == 0 && first[p + 3] == 255;
    if (first[p + 3] == 0) {
      EXPECT_EQ(first[p], 25);
    }
    grey += middle[p] == 127 && middle[p + 3] == 127;
  }
  EXPECT_GT(dark, 20000);  // 30000 dots, some on the same pixel
  EXPECT_GT(grey, 10000);
  // The same parameters give the same pictures.
  const std::vector<std::uint8_t> again = layer_bytes(plugin, 3);
  ASSERT_TRUE(plugin.generate_layer_textures(nullptr, 0.0f));
  EXPECT_EQ(layer_bytes(plugin, 3), again);
  plugin.release_layer_textures(nullptr);
}

// With a count of 0 the old layers are released and no progress is reported. Uploading an empty
// list succeeds.
TEST(FurLayers, NoTexturesReleasesTheOldOnesAndReportsNothing) {
  DemoLib plugin;
  ASSERT_TRUE(plugin.set_fur_params(2, 8, 10, 4, 1.0f));
  ASSERT_TRUE(plugin.generate_layer_textures(nullptr, 1.0f));
  ASSERT_NE(plugin.get_layer_texture(1), nullptr);
  g_reports = 0;
  plugin.set_progress_callback(nullptr, add_progress, nullptr);
  ASSERT_TRUE(plugin.set_fur_params(0, 8, 10, 4, 1.0f));
  EXPECT_TRUE(plugin.generate_layer_textures(nullptr, 1.0f));
  EXPECT_EQ(plugin.get_layer_texture(0), nullptr);
  EXPECT_EQ(g_reports, 0);
  EXPECT_TRUE(plugin.upload_layer_textures(nullptr, 1.0f)) << "an empty list uploads nothing";
}

// Sizes 1 and 3 with many dots check that every dot lands inside the picture. Densities 0 and −5
// give backdrop only. A size above the maximum leaves no texture, yet generation still reports
// success.
TEST(FurLayers, OddParametersStayInsideThePicture) {
  struct Case {
    u64 size;
    int density;
  } cases[] = {{1, 500}, {3, 100}, {8, 0}, {8, -5}, {kFurLayerMaxSize + 1, 10}};
  for (const Case& c : cases) {
    DemoLib plugin;
    ASSERT_TRUE(plugin.set_fur_params(2, c.size, c.density, 4, 1.0f));
    EXPECT_TRUE(plugin.generate_layer_textures(nullptr, 1.0f));
    if (c.size > kFurLayerMaxSize) {
      EXPECT_EQ(plugin.get_layer_texture(0), nullptr);
    } else {
      EXPECT_EQ(layer_bytes(plugin, 0), oracle_layer(c.size, 0, 2, c.density > 0 ? c.density : 0));
    }
    plugin.release_layer_textures(nullptr);
  }
}

// 100 shells over 10 layers give shell / 10, and 0 shells map to layer 0.
TEST(FurLayers, ShellsUseTheirLayerTexture) {
  for (int shell = 0; shell < 100; ++shell) {
    EXPECT_EQ(fur_layer_of_shell(shell, 100, 10), static_cast<u64>(shell / 10)) << shell;
  }
  EXPECT_EQ(fur_layer_of_shell(0, 0, 10), 0u);
  EXPECT_EQ(fur_layer_of_shell(4, 5, 2), 1u);
}

// On a fresh object rendering and loading fail, while releasing everything succeeds.
TEST(Fur, RenderWithoutResourcesFails) {
  DemoLib plugin;
  EXPECT_FALSE(plugin.render_fur(nullptr, 0.0f, nullptr));
  EXPECT_FALSE(plugin.load_base_texture(nullptr, nullptr));
  EXPECT_FALSE(plugin.load_base_texture(nullptr, "no_such_picture.bmp"));
  EXPECT_TRUE(plugin.release_fur_resources(nullptr));
}

// A white 8 x 8 BMP, for the colour texture.
std::string write_white_bmp() {
  // The process id in the file name keeps runs that happen at the same time from sharing a file.
  const std::string path = "fur_base_" + std::to_string(_getpid()) + ".bmp";
  EXPECT_TRUE(kova_host::write_solid_bmp(path, 8, 8, 255, 255, 255));
  return path;
}

// Needs a real window and renderer. The setup is 4 layers of 64 pixels, 20 shells at length 0.5,
// and a camera 12 units up the z axis looking at the origin. The BMP is deleted right after
// loading and the frame still renders.
TEST(Fur, AFrameThroughTheHostLayer) {
  constexpr int kWidth = 160, kHeight = 120;
  vexa3d::RenderWindow window;
  vexa3d::RenderWindowParams params;
  params.width = kWidth;
  params.height = kHeight;
  params.title = "fur test";
  ASSERT_TRUE(window.create(params)) << window.get_error();
  vexa3d::Renderer renderer;
  ASSERT_TRUE(renderer.init(&window));

  DemoLib plugin;
  ASSERT_TRUE(plugin.set_fur_params(4, 64, 3000, 20, 0.5f));
  ASSERT_TRUE(plugin.create_fur_program(&renderer));
  const std::string bmp = write_white_bmp();
  ASSERT_TRUE(plugin.load_base_texture(&renderer, bmp.c_str()));
  std::remove(bmp.c_str());
  ASSERT_TRUE(plugin.generate_layer_textures(&renderer, 1.0f));
  ASSERT_TRUE(plugin.upload_layer_textures(&renderer, 1.0f));
  ASSERT_TRUE(plugin.create_torus(3.0f, 1.0f, 32));

  vexa3d::Camera* camera = new vexa3d::Camera();
  camera->set_viewport(0, 0, kWidth, kHeight);
  camera->build_projection_perspective(60.0f, static_cast<float>(kWidth) / kHeight, 0.1f, 100.0f,
                                       true);
  camera->set_view_params(vexa3d::vec4(0, 0, 12, 1), vexa3d::vec4(0, 0, 0, 1),
                          vexa3d::vec4(0, 1, 0, 0), true);
  renderer.set_clear_color(0, 0, 0, 1);
  renderer.clear(true, true, false);
  ASSERT_TRUE(plugin.render_fur(&renderer, 0.0f, camera));
  std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
  ASSERT_TRUE(renderer.read_pixels(0, 0, kWidth, kHeight, pixels.data()));
  // Seen from the front the torus, turned 105 degrees about x, is a band
  // through the centre: lit fur there, black in the corners.
  const std::uint8_t* centre = &pixels[((kHeight / 2) * kWidth + kWidth / 2) * 4];
  EXPECT_GT(centre[0] + centre[1] + centre[2], 30);
  EXPECT_EQ(pixels[0] + pixels[1] + pixels[2], 0);
  int lit = 0;
  for (std::size_t p = 0; p < pixels.size(); p += 4) lit += pixels[p] + pixels[p + 1] > 20;
  EXPECT_GT(lit, kWidth * kHeight / 20);

  // After release the layer list is empty and render_fur refuses to draw. The camera is the test's
  // own to release.
  EXPECT_TRUE(plugin.release_fur_resources(&renderer));
  EXPECT_EQ(plugin.get_layer_texture(0), nullptr);
  EXPECT_FALSE(plugin.render_fur(&renderer, 0.0f, camera)) << "released resources";
  camera->release(&renderer, nullptr);
}

}  // namespace
