// The fur donut's own random-hair layer images (CPU side). Every image is
// drawn from a freshly seeded generator, so all of them have their hairs at
// the same pixels; from image to image the hairs grow lighter and more
// transparent over a background that stays fully transparent.
#pragma once

// The C runtime's generator, passed in so that tests can check the images
// against an independent model of it.
struct HairRandom {
  void (*seed)(unsigned int seed);
  int (*next)();  // 0 .. 32767
};

// The program's generator: the C runtime's srand and rand.
extern const HairRandom kRuntimeHairRandom;

// Background grey of image `layer` of `layer_count` as a byte:
// trunc(max(layer/count, 0.2) x 255).
unsigned char tessyFurBackgroundGrey(int layer, int layer_count);

// Hair colour byte trunc(layer/count x 255) and alpha trunc((1 - layer/count)
// x 255) of image `layer`.
unsigned char tessyFurHairGrey(int layer, int layer_count);
unsigned char tessyFurHairAlpha(int layer, int layer_count);

// Fills an RGBA image of size x size pixels (rows bottom first, tightly
// packed) with image `layer`: the background with alpha 0, then the
// generator seeded with `hair_count` and `hair_count` hairs planted, each
// from two values (column, then row, trunc(value x size / 32768)). Returns
// false, touching nothing, for a null buffer or generator, a size not above
// 0 or a layer outside [0, layer_count).
bool fillTessyFurLayerImage(unsigned char* rgba, int size, int layer, int layer_count,
                            int hair_count, const HairRandom& random);
