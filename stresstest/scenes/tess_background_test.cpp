// The tessellation scene's background near its horizon, where the plane's
// lookup divides by the distance from the horizon line. Once time turns the
// horizon, some frames put a pixel centre almost on it; those frames must
// draw in about the time of any other, and outside the band that the fade
// makes black at 8 bits the picture must be the plain formula's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_state.h"
#include "glframework/gpu_shader.h"
#include "glframework/texture.h"
#include "glframework/trelm_gl.h"
#include "kova_demo_tess.h"
#include "tess_scene_common.h"
#include "tess_scene_test_support.h"
#include "tess_shaders.h"

namespace {

// The background's fragment stage with the plane's lookup written as the
// formula reads: 1 / |y| with nothing held.
const char* const kFormulaBackgroundPixelShader = R"GLSL(#version 400 compatibility
uniform float time;
uniform sampler2D tex0;
in vec2 vTexCoord;
out vec4 fragColor;
void main()
{
  vec2 p = 2.0 * vTexCoord - 1.0;
  float a = time * 0.25;
  float x = p.x * cos(a) + p.y * sin(a);
  float y = p.x * sin(a) - p.y * cos(a);
  vec2 lookup = vec2(0.25 * x / abs(y), 0.30 * time + 0.25 / abs(y));
  fragColor = vec4(texture(tex0, lookup).rgb * y * y, 1.0);
}
)GLSL";

// The search for frames steps through the first 75 s of test time.
const double kSearchSeconds = 75.0;
const double kSearchStep = 0.001;

// The plane's y at the centre of pixel (column, row), rows bottom first, as
// the fragment stage computes it.
struct Horizon {
  float sine, cosine;
  explicit Horizon(float seconds) : sine(std::sin(seconds * 0.25f)), cosine(std::cos(seconds * 0.25f)) {}
  float distance(int column, int row, int width, int height) const {
    const float px = 2.0f * ((column + 0.5f) / width) - 1.0f;
    const float py = 2.0f * ((row + 0.5f) / height) - 1.0f;
    return std::fabs(px * sine - py * cosine);
  }
};

float nearestPixelCentre(int width, int height, float seconds) {
  const Horizon horizon(seconds);
  float nearest = 2.0f;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      nearest = std::min(nearest, horizon.distance(column, row, width, height));
  return nearest;
}

// Test times (ms) of the first `count` frames whose horizon passes a pixel
// centre at a distance in [closest, farthest].
std::vector<unsigned int> framesWithAPixelCentreNearTheHorizon(int width, int height, float closest,
                                                                float farthest, int count) {
  std::vector<unsigned int> times;
  for (double t = 0.0; t < kSearchSeconds && static_cast<int>(times.size()) < count; t += kSearchStep) {
    const unsigned int ms = static_cast<unsigned int>(t * 1000.0 + 0.5);
    const float nearest = nearestPixelCentre(width, height, ms * 0.001f);
    if (nearest >= closest && nearest <= farthest) times.push_back(ms);
  }
  return times;
}

// The pixels the fade leaves at 0 whatever the plane shows: y^2 x 255 < 0.5.
bool fadedToBlack(float y) { return y * y * 255.0f < 0.5f; }

// Test times of frames whose horizon keeps a quarter of a pixel from every
// pixel centre: the scene's usual frames.
std::vector<unsigned int> ordinaryFrames(int width, int height) {
  const float quarter_pixel = 0.5f / std::max(width, height);
  return framesWithAPixelCentreNearTheHorizon(width, height, quarter_pixel, 1.0f, 3);
}

struct NearHorizonCase {
  int width, height;
  std::vector<unsigned int> times;  // ms of test time
};

class TessBackgroundNearItsHorizon : public testing::Test {
 protected:
  TessBackgroundNearItsHorizon() {
    g_app.scanner_enabled = false;  // the background turns with time
    g_app.post_processing = true;
  }
  TessSceneTestState m_state;
};

// Frames found slow with the lookup unheld: at 256 x 256, test time 0.096 s
// puts a pixel centre 2.3e-6 from a horizon tilted 1.4 degrees (349 s at
// levels 14/14, where the frame now takes 2 s); at 64 x 64, 0.235 s and
// 2.320 s put one 1.6e-6 and 1.5e-6 from horizons tilted 3.4 and 33 degrees
// (neither had ended after 25 minutes; frames beside them take 0.3 s). Each
// may take many times the scene's usual frame, but not minutes.
TEST_F(TessBackgroundNearItsHorizon, FramesWithAPixelCentreNearlyOnTheTurningHorizonDrawInBoundedTime) {
  const NearHorizonCase cases[] = {
      {256, 256, {96}},
      {64, 64, {235, 2320}},
  };
  for (const NearHorizonCase& c : cases) {
    const bool ok = runTessScene(
        new cKOVADemoTess, 0, lowestLoad,
        [&](cKOVADemo& scene) {
          drawUnderWatchdog(scene, "Tessy KOVA, horizon near a pixel centre", ordinaryFrames(c.width, c.height),
                            c.times);
        },
        c.width, c.height);
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(m_state.shownBoxes(), 0);
}

// The background program with the formula's fragment stage in place of the
// scene's own, fed what the scene feeds its program.
cGpuShader* formulaProgram(cKOVADemoTess& scene) {
  const ProgramStage stages[] = {{kVertexStage, kTessBackgroundVertexShader},
                                 {kPixelStage, kFormulaBackgroundPixelShader}};
  cGpuShader* formula = createSceneProgram("formula", stages, 2);
  if (!formula) return nullptr;
  // Not in the framework's table: nothing in the program reads uniforms back.
  const PFNGLGETUNIFORMFVPROC getUniform =
      reinterpret_cast<PFNGLGETUNIFORMFVPROC>(reinterpret_cast<void*>(wglGetProcAddress("glGetUniformfv")));
  if (!getUniform) return nullptr;
  float view_projection[16];
  const GLuint scene_program = scene.m_background_program->m_program_id;
  getUniform(scene_program, glGetUniformLocation(scene_program, "WorldViewProjectionMatrix"), view_projection);
  formula->setUniformMatrix4fv("WorldViewProjectionMatrix", view_projection);
  formula->setUniform1i("tex0", 0);
  formula->unbind();
  return formula;
}

// The background alone, drawn straight into the window at test time `ms`.
RgbImage backgroundAt(cKOVADemoTess& scene, unsigned int ms) {
  g_app.elapsed_time = ms;
  return frameWithout(scene, scene.m_logo_mesh, scene.m_width, scene.m_height);
}

void setAnisotropy(cTexture* texture, float anisotropy) {
  glBindTexture(GL_TEXTURE_2D, texture->m_texture_id);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
  glBindTexture(GL_TEXTURE_2D, 0);
}

struct PictureCase {
  const char* what;
  int width, height;
  std::vector<unsigned int> times;
  // 16 as the scene sets it; 1 where the formula's own frame would take
  // minutes under the anisotropic filter.
  float anisotropy;
};

struct Comparison {
  int compared = 0;        // pixels outside the black band
  int worst = 0;           // largest difference of a channel there
  int lit_in_band = 0;     // pixels of the band that are not black
};

Comparison compareOutsideTheBand(const RgbImage& held, const RgbImage& formula, float seconds) {
  const Horizon horizon(seconds);
  Comparison result;
  for (int row = 0; row < held.height; ++row)
    for (int column = 0; column < held.width; ++column) {
      const unsigned char* a = held.at(column, row);
      const unsigned char* b = formula.at(column, row);
      if (fadedToBlack(horizon.distance(column, row, held.width, held.height))) {
        if (a[0] || a[1] || a[2]) ++result.lit_in_band;
        continue;
      }
      ++result.compared;
      for (int k = 0; k < 3; ++k) result.worst = std::max(result.worst, std::abs(a[k] - b[k]));
    }
  return result;
}

TEST_F(TessBackgroundNearItsHorizon, OutsideTheBandTheFadeMakesBlackThePictureIsTheFormulas) {
  g_app.post_processing = false;  // the background as drawn, without the post pass
  const PictureCase cases[] = {
      {"horizon near pixel centres, the scene's sampler", 64, 64,
       framesWithAPixelCentreNearTheHorizon(64, 64, 2e-3f, 1e-2f, 4), 16.0f},
      {"horizon near pixel centres, the scene's sampler", 255, 128,
       framesWithAPixelCentreNearTheHorizon(255, 128, 2e-3f, 1e-2f, 2), 16.0f},
      {"the slow frames, no anisotropy", 64, 64, {235, 2320}, 1.0f},
      {"the slow frames, no anisotropy", 256, 256, {96}, 1.0f},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ", " << c.width << "x" << c.height);
    ASSERT_FALSE(c.times.empty());
    const bool ok = runTessScene(
        new cKOVADemoTess, 0, lowestLoad,
        [&](cKOVADemo& base) {
          cKOVADemoTess& scene = static_cast<cKOVADemoTess&>(base);
          ASSERT_NE(scene.m_background_map, nullptr);
          cGpuShader* formula = formulaProgram(scene);
          ASSERT_NE(formula, nullptr);
          setAnisotropy(scene.m_background_map, c.anisotropy);
          for (unsigned int ms : c.times) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << ms << " ms");
            const RgbImage held = backgroundAt(scene, ms);
            std::swap(scene.m_background_program, formula);
            const RgbImage plain = backgroundAt(scene, ms);
            std::swap(scene.m_background_program, formula);
            const Comparison result = compareOutsideTheBand(held, plain, ms * 0.001f);
            std::printf("%dx%d at %u ms: %d pixels outside the band, largest difference %d\n", c.width,
                        c.height, ms, result.compared, result.worst);
            EXPECT_GT(result.compared, c.width * c.height / 2);
            EXPECT_LE(result.worst, 1) << "a channel outside the black band differs by " << result.worst;
            EXPECT_EQ(result.lit_in_band, 0);
          }
          setAnisotropy(scene.m_background_map, 16.0f);
          formula->destroy();
          delete formula;
        },
        c.width, c.height);
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(m_state.shownBoxes(), 0);
}

}  // namespace
