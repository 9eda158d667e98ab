// The tessellation scenes' embedded pictures, read from the program's own
// resources.
#include "tess_scene_assets.h"

#include "resources/embedded_resource.h"
#include "resources/resource_ids.h"

namespace {

template <int kId>
SceneBlob programPicture() {
  const EmbeddedData data = findEmbeddedData(GetModuleHandleA(nullptr), kId);
  return SceneBlob{data.bytes, data.size};
}

}  // namespace

const TessSceneAssets kProgramTessSceneAssets = {programPicture<IDR_TESS_BACKGROUND_JPG>,
                                                 programPicture<IDR_TESS_SURFACE_JPG>,
                                                 programPicture<IDR_TESS_NORMAL_MAP_JPG>};

TessSceneAssets g_tess_scene_assets = kProgramTessSceneAssets;
