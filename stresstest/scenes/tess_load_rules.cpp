#include "tess_load_rules.h"

#include <cstdint>

const float kTessBumpScale = 6.0f;
const float kTessUvScale = 4.0f;
const float kTessLevel = 16.0f;

const float kTessyFurBumpScale = 3.0f;
const float kTessyFurUvScale = 1.0f;
const float kTessyFurLevelOuter = 8.0f;
const float kTessyFurLevelInner = 12.0f;
const int kTessyFurLayerCount = 16;
const int kTessyFurLayerSize = 512;
const int kTessyFurHairCount = 140000;
const float kTessyFurLength = 2.0f;
const int kTessyFurShellCount = 120;

float reducedTessLevel(float level) { return level > 2.0f ? level - 1.0f : level; }

TessyFurLoad reducedTessyFurLoad(const TessyFurLoad& load) {
  TessyFurLoad next = load;
  if (load.shell_count > 20) next.shell_count = load.shell_count - 10;
  if (load.fur_length > 1.0f) next.fur_length = load.fur_length - 0.1f;
  next.tess_level_outer = reducedTessLevel(load.tess_level_outer);
  next.tess_level_inner = reducedTessLevel(load.tess_level_inner);
  return next;
}

int tessyFurShellLayer(int shell, int shell_count, int layer_count) {
  if (layer_count <= 0) return -1;
  if (shell_count <= 0 || shell <= 0) return 0;
  // NOTE: integer arithmetic gives the exact truncation of shell/count x
  // layers; every quotient that lands on a whole image is a multiple of
  // 1/16 and so exact in floating point too.
  int64_t layer = static_cast<int64_t>(shell) * layer_count / shell_count;
  if (layer >= layer_count) layer = layer_count - 1;
  return static_cast<int>(layer);
}
