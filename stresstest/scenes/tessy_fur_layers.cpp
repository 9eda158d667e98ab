#include "tessy_fur_layers.h"

#include <cstdint>
#include <cstdlib>

namespace {

const int kRandRange = 32768;  // RAND_MAX + 1 of the C runtime

void runtimeSeed(unsigned int seed) { srand(seed); }
int runtimeNext() { return rand(); }

float layerFraction(int layer, int layer_count) {
  return static_cast<float>(layer) / static_cast<float>(layer_count);
}

// Colour values 0..1 become bytes by scaling and truncating.
unsigned char toByte(float value) {
  return static_cast<unsigned char>(static_cast<int>(value * 255.0f));
}

int randomCoordinate(const HairRandom& random, int size) {
  // NOTE: 64-bit product, so large images cannot overflow the scale.
  const int64_t value = random.next();
  int coordinate = static_cast<int>(value * size / kRandRange);
  // A generator outside 0..RAND_MAX must still not write outside the image.
  if (coordinate < 0) coordinate = 0;
  if (coordinate >= size) coordinate = size - 1;
  return coordinate;
}

}  // namespace

const HairRandom kRuntimeHairRandom = {runtimeSeed, runtimeNext};

unsigned char tessyFurBackgroundGrey(int layer, int layer_count) {
  if (layer_count <= 0) return toByte(0.2f);
  const float grey = layerFraction(layer, layer_count);
  return toByte(grey > 0.2f ? grey : 0.2f);
}

unsigned char tessyFurHairGrey(int layer, int layer_count) {
  if (layer_count <= 0) return 0;
  return toByte(layerFraction(layer, layer_count));
}

unsigned char tessyFurHairAlpha(int layer, int layer_count) {
  if (layer_count <= 0) return 0;
  return toByte(1.0f - layerFraction(layer, layer_count));
}

bool fillTessyFurLayerImage(unsigned char* rgba, int size, int layer, int layer_count,
                            int hair_count, const HairRandom& random) {
  if (!rgba || size <= 0 || !random.seed || !random.next) return false;
  if (layer < 0 || layer >= layer_count) return false;
  const unsigned char background = tessyFurBackgroundGrey(layer, layer_count);
  const size_t pixels = static_cast<size_t>(size) * static_cast<size_t>(size);
  for (size_t i = 0; i < pixels; ++i) {
    unsigned char* p = rgba + i * 4;
    p[0] = p[1] = p[2] = background;
    p[3] = 0;
  }
  const unsigned char grey = tessyFurHairGrey(layer, layer_count);
  const unsigned char alpha = tessyFurHairAlpha(layer, layer_count);
  random.seed(static_cast<unsigned int>(hair_count));
  for (int h = 0; h < hair_count; ++h) {
    const int column = randomCoordinate(random, size);
    const int row = randomCoordinate(random, size);
    unsigned char* p = rgba + (static_cast<size_t>(row) * size + column) * 4;
    p[0] = p[1] = p[2] = grey;
    p[3] = alpha;
  }
  return true;
}
