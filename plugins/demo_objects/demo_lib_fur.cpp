// Fur shells on a torus: the parameters, the fur program, the colour and
// layer textures, the torus and the per-frame drawing of the shells.
#include <cmath>
#include <cstdlib>
#include <string>

#include "demo_lib.h"
#include "fur_layers.h"
#include "fur_shaders.h"
#include "vexa3d/core.h"
#include "vexa3d/gpu_program.h"
#include "vexa3d/mesh.h"
#include "vexa3d/renderer.h"
#include "vexa3d/texture.h"

using vexa3d::u64;

namespace {

// Anisotropy level given to the colour texture and to each layer texture once it is uploaded.
constexpr int kAnisotropy = 16;
// The pause runs once per layer in both generate_layer_textures and upload_layer_textures, so ten
// layers add about 200 ms to each call.
constexpr u64 kLoadingPauseMs = 20;  // keeps the host's loading screen drawing

}  // namespace

// Only stores the values and always returns true. Count, size and density are read by
// generate_layer_textures, and shells and length by render_fur, so textures built earlier keep the
// old settings until the next generation. A count of 0 gives an empty layer list, and zero or
// negative shells draw nothing.
bool DemoLib::set_fur_params(u64 num_textures, u64 texture_size, int density, int num_shells,
                             float fur_length) {
  m_num_layer_textures = num_textures;
  m_layer_texture_size = texture_size;
  m_density = density;
  m_num_shells = num_shells;
  m_fur_length = fur_length;
  return true;
}

// Each release is a no-op when its resource is absent, so this works on a fresh object and when
// called twice in a row.
bool DemoLib::release_fur_resources(vexa3d::Renderer* renderer) {
  release_fur_program(renderer);
  release_layer_textures(renderer);
  release_base_texture(renderer);
  release_torus(renderer);
  return true;
}

// Any earlier program is released first. The version line goes in front of each stage because the
// stage sources carry none. The call fails when no program comes back or when it does not
// validate.
bool DemoLib::create_fur_program(vexa3d::Renderer* renderer) {
  release_fur_program(renderer);
  const std::string vertex = std::string(fur_shaders::kVersionLine) + fur_shaders::kVertex;
  const std::string pixel = std::string(fur_shaders::kVersionLine) + fur_shaders::kPixel;
  vexa3d::GpuProgramMgr* programs = vexa3d::GpuProgramMgr::get();
  m_fur_program = programs->create_gpu_program_from_shaders(
      renderer, vertex.c_str(), pixel.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (m_fur_program == nullptr) return false;
  if (!m_fur_program->is_valid()) {
    // The messages are fetched for a debugger; the host's scripts report the failure.
    (void)m_fur_program->get_shader_error_messages();
    return false;
  }
  // The first bind only checks that the program can be made current. It is then bound again so its
  // uniforms can be set.
  if (!m_fur_program->bind(renderer)) return false;
  m_fur_program->unbind(renderer);
  m_fur_program->bind(renderer);
  // t0 (colour) and t1 (layer) are tied to texture units 0 and 1, which are the units render_fur
  // binds them to; change both sides together.
  m_fur_program->set_uniform_1i(renderer, "t0", 0);
  m_fur_program->set_uniform_1i(renderer, "t1", 1);
  m_fur_program->set_uniform_1f(renderer, "UVScale", 1.0f);
  m_fur_program->unbind(renderer);
  return true;
}

// Clearing the pointer after release keeps repeated calls, and release_fur_resources, harmless.
bool DemoLib::release_fur_program(vexa3d::Renderer* renderer) {
  if (m_fur_program != nullptr) {
    vexa3d::GpuProgramMgr::get()->release_gpu_program(renderer, m_fur_program, 0);
    m_fur_program = nullptr;
  }
  return true;
}

// A null path fails with the old texture untouched. Any other failure happens after the old
// texture has been released, so a failed load leaves no colour texture.
bool DemoLib::load_base_texture(vexa3d::Renderer* renderer, const char* path) {
  if (path == nullptr) return false;
  release_base_texture(renderer);
  vexa3d::TextureMgr* textures = vexa3d::TextureMgr::get();
  vexa3d::Texture* texture =
      textures->create_texture_2d_from_file(path, false, vexa3d::PIXEL_FORMAT_RGBA_U8);
  if (texture == nullptr) return false;
  // A texture that cannot be uploaded is released here, not kept half-made.
  if (!textures->upload_to_renderer(renderer, texture, 0)) {
    textures->release_texture(renderer, texture, nullptr);
    return false;
  }
  texture->set_anisotropy(renderer, kAnisotropy);
  m_base_texture = texture;
  return true;
}

bool DemoLib::release_base_texture(vexa3d::Renderer* renderer) {
  if (m_base_texture != nullptr) {
    vexa3d::TextureMgr::get()->release_texture(renderer, m_base_texture, nullptr);
    m_base_texture = nullptr;
  }
  return true;
}

// Every texture in the list is released, including those handed in through add_layer_texture, so
// the list owns what it holds.
bool DemoLib::release_layer_textures(vexa3d::Renderer* renderer) {
  for (vexa3d::Texture* texture : m_layer_textures) {
    vexa3d::TextureMgr::get()->release_texture(renderer, texture, nullptr);
  }
  m_layer_textures.clear();
  return true;
}

// The pointer is stored as given, with no upload or size check; only null is refused.
bool DemoLib::add_layer_texture(vexa3d::Texture* texture) {
  if (texture == nullptr) return false;
  m_layer_textures.push_back(texture);
  return true;
}

// An index past the end gives null: on a two-texture list, index 2 and ~0 both return null.
vexa3d::Texture* DemoLib::get_layer_texture(u64 index) {
  return index < m_layer_textures.size() ? m_layer_textures[static_cast<std::size_t>(index)]
                                         : nullptr;
}

// Each layer reports step = progress_range / count once, even when its texture failed, so the
// reports add up to progress_range; for example 0.5 over 10 layers gives ten reports of 0.05.
// Layers that fail are skipped without a gap, so the list can be shorter than the count and later
// indices shift down. The call returns true either way.
bool DemoLib::generate_layer_textures(vexa3d::Renderer* renderer, float progress_range) {
  release_layer_textures(renderer);
  const u64 count = m_num_layer_textures;
  if (count == 0) return true;
  const float step = progress_range / static_cast<float>(count);
  vexa3d::TextureMgr* textures = vexa3d::TextureMgr::get();
  const u64 size = m_layer_texture_size;
  for (u64 i = 0; i < count; ++i) {
    vexa3d::Texture* texture = textures->create_texture();
    if (texture != nullptr) {
      vexa3d::Image* image = texture->get_image_ptr();
      // A size the image cannot hold gives no texture rather than a short one.
      if (size > kFurLayerMaxSize ||
          !image->create(static_cast<vexa3d::u32>(size), static_cast<vexa3d::u32>(size), 1,
                         vexa3d::PIXEL_FORMAT_RGBA_U8, true)) {
        textures->release_texture(renderer, texture, nullptr);
      } else {
        m_layer_textures.push_back(texture);
        // The image is filled in place after it has joined the list; i is its layer number out of
        // count.
        fill_fur_layer(image->get_u8_ptr(), size, i, count, m_density);
      }
    }
    report_progress(step, nullptr);
    vexa3d::ThreadSleep(kLoadingPauseMs);
  }
  return true;
}

// The first failed upload returns false at once: earlier textures stay uploaded, and the remaining
// textures' progress is never reported.
bool DemoLib::upload_layer_textures(vexa3d::Renderer* renderer, float progress_range) {
  if (m_layer_textures.empty()) return true;
  const float step = progress_range / static_cast<float>(m_layer_textures.size());
  vexa3d::TextureMgr* textures = vexa3d::TextureMgr::get();
  for (vexa3d::Texture* texture : m_layer_textures) {
    if (!textures->upload_to_renderer(renderer, texture, 0)) return false;
    texture->set_anisotropy(renderer, kAnisotropy);
    report_progress(step, nullptr);
    vexa3d::ThreadSleep(kLoadingPauseMs);
  }
  return true;
}

// a, b and n go to set_build_params unchanged. The build runs without a renderer.
bool DemoLib::create_torus(float a, float b, int n) {
  vexa3d::MeshTorus* torus = new vexa3d::MeshTorus();
  if (torus == nullptr) return false;
  // A torus made earlier and not released goes now (its GPU buffers with
  // the context, which this call does not get).
  if (m_torus != nullptr) m_torus->release(nullptr, nullptr);
  torus->set_vertex_alloc_params(true, 0);
  torus->set_build_params(a, b, n);
  torus->build(nullptr);
  m_torus = torus;
  return true;
}

bool DemoLib::release_torus(vexa3d::Renderer* renderer) {
  if (m_torus != nullptr) {
    m_torus->release(renderer, nullptr);
    m_torus = nullptr;
  }
  return true;
}

// Each shell i draws the same torus with FurLength and Layer both scaled by (i+1)/shells. With 20
// shells and a length of 0.5, shell 0 is pushed out 0.025 at Layer 0.05, and the last shell is
// pushed the full 0.5 at Layer 1, where the shader's pow(1 - Layer, 4) makes it fully transparent.
// The tilt is 90 + 15·cos(time) about x and 10·sin(time) about y.
bool DemoLib::render_fur(vexa3d::Renderer* renderer, float time, vexa3d::Camera* camera) {
  // Nothing to draw with: a failure the script should see.
  if (renderer == nullptr || camera == nullptr || m_fur_program == nullptr ||
      m_base_texture == nullptr || m_torus == nullptr || m_layer_textures.empty()) {
    return false;
  }
  camera->bind(renderer, true, false, true, true, false);
  renderer->set_face_culling(false);
  renderer->reset_polygon_mode();
  renderer->set_depth_test(true);
  renderer->set_depth_write(true);
  renderer->set_blending(true);
  renderer->set_blend_factors(vexa3d::BLEND_FACTOR_SRC_ALPHA,
                              vexa3d::BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
  m_base_texture->bind(renderer, 0);
  m_fur_program->bind(renderer);
  m_torus->set_position(0.0f, 0.0f, 0.0f);
  m_torus->set_orientation_euler_xyz(std::cos(time) * 15.0f + 90.0f, std::sin(time) * 10.0f, 0.0f);
  m_torus->set_scale(1.0f, 1.0f, 1.0f);
  m_torus->set_gpu_program(m_fur_program);
  m_torus->render_geometry_begin(renderer);
  // A layer texture is rebound only when its id changes. With 100 shells on 10 layers, unit 1 is
  // bound 10 times. layer_bound forces the first bind even if that texture's id equals the initial
  // 0.
  int bound_layer_id = 0;
  bool layer_bound = false;
  const int shells = m_num_shells;
  for (int i = 0; i < shells; ++i) {
    const float height = static_cast<float>(i + 1) / static_cast<float>(shells);
    m_fur_program->set_uniform_1f(renderer, "FurLength", height * m_fur_length);
    m_fur_program->set_uniform_1f(renderer, "Layer", height);
    const u64 index = fur_layer_of_shell(i, shells, m_num_layer_textures);
    vexa3d::Texture* layer = get_layer_texture(index);
    // A shell whose layer index is past the list is skipped. This happens when some textures
    // failed or fewer were added than the layer count.
    if (layer == nullptr) continue;
    if (!layer_bound || layer->getid() != bound_layer_id) {
      layer->bind(renderer, 1);
      bound_layer_id = layer->getid();
      layer_bound = true;
    }
    m_torus->render_geometry(renderer);
  }
  m_torus->render_geometry_end(renderer);
  // Only blending is switched back off. Culling, depth state, the camera, the program and the
  // bound textures are left as this call set them.
  renderer->set_blending(false);
  return true;
}
