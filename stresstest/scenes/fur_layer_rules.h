// Pure arithmetic of the fur scene: what each random-hair layer image holds,
// which image a shell draws with, and how the load limiter thins the fur.
// Everything here works on plain buffers and numbers so that it can be
// checked without a GL context.
#pragma once

// One step of the C runtime's generator (rand), passed in so the images are
// drawn from exactly the sequence the program's srand(1) starts.
typedef int (*FurRandomFunc)();

// Values of the fur density preset.
extern const int kFurPresetLayerCount;
extern const int kFurPresetLayerSize;
extern const int kFurPresetHairCount;
extern const float kFurPresetLength;
extern const int kFurPresetShellCount;

// Background grey of layer image `layer` of `layer_count`: max(layer/count, 0.1).
float furLayerGrey(int layer, int layer_count);

// Hairs planted into layer image `layer`: trunc(hair_count x (1 - layer/count)).
int furLayerHairCount(int layer, int layer_count, int hair_count);

// Alpha byte of the hairs of layer image `layer`: trunc((1 - layer/count) x 255).
unsigned char furLayerHairAlpha(int layer, int layer_count);

// Fills an RGBA image of size x size pixels (rows bottom first, tightly
// packed) with layer image `layer`: transparent grey background, then the
// hairs at positions drawn two random values at a time (column, then row).
// Returns false, touching nothing, for a null buffer or a non-positive size
// or count.
bool fillFurLayerImage(unsigned char* rgba, int size, int layer, int layer_count, int hair_count,
                       FurRandomFunc next_random);

// Layer image drawn by shell `shell` of `shell_count`: trunc(layer_count x
// shell / shell_count), always within [0, layer_count - 1]; -1 when there is
// no image to draw with.
int furShellLayer(int shell, int shell_count, int layer_count);

// One load-reduction step: more than 20 shells lose 10, a fur longer than
// 4.0 loses 0.2; each independently.
int reducedFurShellCount(int shell_count);
float reducedFurLength(float fur_length);
