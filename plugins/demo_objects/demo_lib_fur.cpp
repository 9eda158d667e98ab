// Fur shells on a torus: the parameters and the layer-texture list.
// FIXME: the program, textures, torus and drawing are not built yet; until
// they are, the operations that would create them answer false.
#include "demo_lib.h"

bool DemoLib::set_fur_params(vexa3d::u64 num_textures, vexa3d::u64 texture_size, int density,
                             int num_shells, float fur_length) {
  m_num_layer_textures = num_textures;
  m_layer_texture_size = texture_size;
  m_density = density;
  m_num_shells = num_shells;
  m_fur_length = fur_length;
  return true;
}

bool DemoLib::release_fur_resources(vexa3d::Renderer* renderer) {
  release_fur_program(renderer);
  release_layer_textures(renderer);
  release_base_texture(renderer);
  release_torus(renderer);
  return true;
}

bool DemoLib::create_fur_program(vexa3d::Renderer*) { return false; }

bool DemoLib::release_fur_program(vexa3d::Renderer*) { return true; }

bool DemoLib::load_base_texture(vexa3d::Renderer*, const char*) { return false; }

bool DemoLib::release_base_texture(vexa3d::Renderer*) { return true; }

bool DemoLib::release_layer_textures(vexa3d::Renderer*) { return true; }

bool DemoLib::add_layer_texture(vexa3d::Texture* texture) {
  if (texture == nullptr) return false;
  m_layer_textures.push_back(texture);
  return true;
}

vexa3d::Texture* DemoLib::get_layer_texture(vexa3d::u64 index) {
  return index < m_layer_textures.size() ? m_layer_textures[static_cast<std::size_t>(index)]
                                         : nullptr;
}

bool DemoLib::generate_layer_textures(vexa3d::Renderer*, float) { return false; }

bool DemoLib::upload_layer_textures(vexa3d::Renderer*, float) { return false; }

bool DemoLib::create_torus(float, float, int) { return false; }

bool DemoLib::release_torus(vexa3d::Renderer*) { return true; }

bool DemoLib::render_fur(vexa3d::Renderer*, float, vexa3d::Camera*) { return false; }
