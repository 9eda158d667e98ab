/*
 * Computes the contents of the fur scene's layer images and the shell-to-image mapping with plain
 * integer and float arithmetic. fillFurLayerImage combines the per-layer rules: it paints the grey
 * from furLayerGrey, then plants furLayerHairCount hairs with furLayerHairAlpha at coordinates
 * scaled from successive generator values. Each hair consumes two values, column then row, so each
 * image depends on the generator state the previous layer left. furShellLayer picks the image per
 * shell, and the two reduce functions give one load-limiter step.
 */
#include "fur_layer_rules.h"

#include <cstdint>

const int kFurPresetLayerCount = 8;
const int kFurPresetLayerSize = 256;
const int kFurPresetHairCount = 30000;
const float kFurPresetLength = 6.0f;
const int kFurPresetShellCount = 80;

namespace {

const int kHairRed = 200;
const int kHairGreen = 200;
const int kHairBlue = 170;
const int kRandRange = 32768;  // RAND_MAX + 1 of the C runtime

// Same conversion as the texture's fill: component x 255, truncated.
unsigned char colourByte(float component) {
  return static_cast<unsigned char>(static_cast<int>(component * 255.0));
}

// Maps a 0..32767 value onto 0..size-1 by truncation: with size 256, 32767 x 256 / 32768 = 255 and
// 128 x 256 / 32768 = 1.
int randomCoordinate(FurRandomFunc next_random, int size) {
  // NOTE: 64-bit product, so large images cannot overflow the scale.
  const int64_t value = next_random();
  int coordinate = static_cast<int>(value * size / kRandRange);
  // A generator outside 0..RAND_MAX must still not write outside the image.
  if (coordinate < 0) coordinate = 0;
  if (coordinate >= size) coordinate = size - 1;
  return coordinate;
}

}  // namespace

float furLayerGrey(int layer, int layer_count) {
  // A zero or negative count gives the floor value without dividing by it.
  if (layer_count <= 0) return 0.1f;
  const float grey = static_cast<float>(layer) / static_cast<float>(layer_count);
  return grey > 0.1f ? grey : 0.1f;
}

int furLayerHairCount(int layer, int layer_count, int hair_count) {
  // A layer at or past the count would give zero or a negative number of hairs; it gets none.
  if (layer_count <= 0 || hair_count <= 0 || layer >= layer_count) return 0;
  // NOTE: integer arithmetic gives the exact truncation; in floating point
  // 80000 x (1 - 3/10) can land just below 56000.
  return static_cast<int>(static_cast<int64_t>(hair_count) * (layer_count - layer) / layer_count);
}

unsigned char furLayerHairAlpha(int layer, int layer_count) {
  if (layer_count <= 0 || layer >= layer_count) return 0;
  if (layer <= 0) return 255;
  // Layer 1 of 8: 7 x 255 / 8 = 223; a negative layer is caught above as 255 instead of going past
  // a byte.
  return static_cast<unsigned char>((layer_count - layer) * 255 / layer_count);
}

bool fillFurLayerImage(unsigned char* rgba, int size, int layer, int layer_count, int hair_count,
                       FurRandomFunc next_random) {
  if (!rgba || size <= 0 || layer_count <= 0 || !next_random) return false;
  const unsigned char grey = colourByte(furLayerGrey(layer, layer_count));
  const size_t pixels = static_cast<size_t>(size) * static_cast<size_t>(size);
  // The buffer must hold size x size x 4 bytes; every byte is written here before any hair, so
  // earlier contents never show.
  for (size_t i = 0; i < pixels; ++i) {
    unsigned char* p = rgba + i * 4;
    p[0] = grey;
    p[1] = grey;
    p[2] = grey;
    p[3] = 0;
  }
  const int hairs = furLayerHairCount(layer, layer_count, hair_count);
  const unsigned char alpha = furLayerHairAlpha(layer, layer_count);
  // Hairs landing on the same pixel overwrite each other, so fewer distinct hair pixels than hairs
  // can appear.
  for (int h = 0; h < hairs; ++h) {
    // Column is drawn before row; swapping them would change every image made from the same seed.
    const int column = randomCoordinate(next_random, size);
    const int row = randomCoordinate(next_random, size);
    unsigned char* p = rgba + (static_cast<size_t>(row) * size + column) * 4;
    p[0] = kHairRed;
    p[1] = kHairGreen;
    p[2] = kHairBlue;
    p[3] = alpha;
  }
  return true;
}

int furShellLayer(int shell, int shell_count, int layer_count) {
  if (layer_count <= 0) return -1;
  if (shell_count <= 0 || shell <= 0) return 0;
  // 64-bit product: shell 15 of 80 with 8 images gives 120 / 80 = 1; a shell past the count, 79 of
  // 20, gives 31, clamped to 7.
  int64_t layer = static_cast<int64_t>(layer_count) * shell / shell_count;
  if (layer >= layer_count) layer = layer_count - 1;
  return static_cast<int>(layer);
}

int reducedFurShellCount(int shell_count) {
  // 21 shells become 11 and 20 or fewer stay as they are.
  return shell_count > 20 ? shell_count - 10 : shell_count;
}

float reducedFurLength(float fur_length) {
  return fur_length > 4.0f ? fur_length - 0.2f : fur_length;
}
