#include "tess_load_rules.h"

#include "fur_layer_rules.h"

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
  next.shell_count = reducedFurShellCount(load.shell_count);
  if (load.fur_length > 1.0f) next.fur_length = load.fur_length - 0.1f;
  next.tess_level_outer = reducedTessLevel(load.tess_level_outer);
  next.tess_level_inner = reducedTessLevel(load.tess_level_inner);
  return next;
}
