// The pictures the two tessellation scenes carry inside the program: the
// tessellation background, the surface colour map (whose red channel is
// also the height map) and the normal map. Reached through a table so that
// tests can hand in small stand-ins; the program's table reads its
// resources.
#pragma once

#include "scene_assets.h"

struct TessSceneAssets {
  SceneBlob (*background)();  // JPEG
  SceneBlob (*surface)();     // JPEG
  SceneBlob (*normalMap)();   // JPEG
};

extern TessSceneAssets g_tess_scene_assets;

// The program's own pictures.
extern const TessSceneAssets kProgramTessSceneAssets;
