#include "fur_layers.h"

#include <cstdlib>
#include <mutex>

#include "app_state.h"
#include "fur_layer_rules.h"
#include "glframework/texture.h"
#include "owned_object.h"

namespace {

// NOTE: the render thread creates and holds the images, the UI thread frees
// them (preset change, exit); the lock keeps the array, its count and the
// holder count consistent between the two.
std::mutex g_fur_layers_mutex;
int g_fur_layer_image_count = 0;  // images in g_app.fur_layer_textures
int g_fur_layer_holders = 0;      // fur scenes drawing from them
bool g_fur_layer_free_pending = false;

int runtimeRand() { return std::rand(); }

void freeLocked() {
  if (g_app.fur_layer_textures) {
    for (int i = 0; i < g_fur_layer_image_count; ++i) {
      destroyOwned(g_app.fur_layer_textures[i]);
    }
    delete[] g_app.fur_layer_textures;
    g_app.fur_layer_textures = nullptr;
  }
  g_fur_layer_image_count = 0;
  g_fur_layer_free_pending = false;
}

}  // namespace

bool createFurLayerTextures() {
  std::lock_guard<std::mutex> lock(g_fur_layers_mutex);
  if (g_app.fur_layer_textures) return true;
  const int count = g_app.fur_layer_texture_count;
  const int size = g_app.fur_layer_texture_size;
  if (count <= 0 || size <= 0) return false;
  g_app.fur_layer_textures = new cTexture*[count]();
  g_fur_layer_image_count = count;
  std::srand(1);
  for (int i = 0; i < count; ++i) {
    cTexture* image = new cTexture;
    g_app.fur_layer_textures[i] = image;
    // NOTE: a layer without its pixels would draw blank shells; no images
    // at all lets the scene refuse the test and the next test try again.
    if (!image->allocRGBA(size, size) ||
        !fillFurLayerImage(image->getRGBAData(), size, i, count, g_app.fur_hair_count, runtimeRand)) {
      freeLocked();
      return false;
    }
  }
  return true;
}

void freeFurLayerTextures() {
  std::lock_guard<std::mutex> lock(g_fur_layers_mutex);
  freeLocked();
}

void setFurDensityPreset() {
  std::lock_guard<std::mutex> lock(g_fur_layers_mutex);
  if (g_fur_layer_holders > 0) {
    g_fur_layer_free_pending = true;
  } else {
    freeLocked();
  }
  g_app.fur_layer_texture_count = kFurPresetLayerCount;
  g_app.fur_layer_texture_size = kFurPresetLayerSize;
  g_app.fur_hair_count = kFurPresetHairCount;
  g_app.fur_length = kFurPresetLength;
  g_app.fur_shell_count = kFurPresetShellCount;
}

FurLayerImages acquireFurLayerTextures() {
  std::lock_guard<std::mutex> lock(g_fur_layers_mutex);
  ++g_fur_layer_holders;
  FurLayerImages held = {g_app.fur_layer_textures, g_app.fur_layer_textures ? g_fur_layer_image_count : 0};
  return held;
}

void releaseFurLayerTextures() {
  std::lock_guard<std::mutex> lock(g_fur_layers_mutex);
  if (g_fur_layer_holders > 0) --g_fur_layer_holders;
  if (g_fur_layer_holders == 0 && g_fur_layer_free_pending) freeLocked();
}
