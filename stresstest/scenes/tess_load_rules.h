// Defaults and load steps of the two tessellation scenes, as plain
// arithmetic so that the limiter's tables can be checked without a GL
// context. The fur donut picks each shell's layer image as the fur scene
// does (furShellLayer).
//
// NOTE: the load limiter lowers these values from the monitoring thread
// while the render thread draws. A frame therefore takes one snapshot of
// them at its start and derives every count and index from that snapshot.
#pragma once

// Defaults of the tessellation scene.
extern const float kTessBumpScale;
extern const float kTessUvScale;
extern const float kTessLevel;  // outer and inner alike

// Defaults of the fur donut.
extern const float kTessyFurBumpScale;
extern const float kTessyFurUvScale;
extern const float kTessyFurLevelOuter;  // as set up by the scene
extern const float kTessyFurLevelInner;
extern const int kTessyFurLayerCount;
extern const int kTessyFurLayerSize;
extern const int kTessyFurHairCount;
extern const float kTessyFurLength;
extern const int kTessyFurShellCount;

// One load step of a tessellation level: above 2 it drops by 1.
float reducedTessLevel(float level);

// What the fur donut draws per frame, the values its limiter lowers.
struct TessyFurLoad {
  int shell_count;
  float fur_length;
  float tess_level_outer;
  float tess_level_inner;
};

// One load step of the fur donut, each value independently: more than 20
// shells lose 10, a fur longer than 1.0 loses 0.1, each level above 2 loses 1.
TessyFurLoad reducedTessyFurLoad(const TessyFurLoad& load);
