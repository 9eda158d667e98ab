// The scenes' embedded data, read from the program's own resources.
#include "scene_assets.h"

#include "resources/embedded_resource.h"
#include "resources/resource_ids.h"

namespace {

SceneBlob programBlob(int id) {
  const EmbeddedData data = findEmbeddedData(GetModuleHandleA(nullptr), id);
  return SceneBlob{data.bytes, data.size};
}

SceneBlob programBackground() { return programBlob(IDR_SCENE_BACKGROUND_JPG); }

SceneBlob programFurColorMap() { return programBlob(IDR_FUR_COLOUR_MAP_JPG); }

// The mesh resource: the vertex array directly followed by the face array.
// A resource too short for both gives no mesh rather than a read past it.
const unsigned char* programLogoMesh() {
  const SceneBlob mesh = programBlob(IDR_LOGO_MESH);
  if (!mesh.data || mesh.size < kLogoMeshBytes) return nullptr;
  return static_cast<const unsigned char*>(mesh.data);
}

const LogoMeshVertex* programLogoVertices(unsigned int* count) {
  const unsigned char* mesh = programLogoMesh();
  *count = mesh ? kLogoMeshVertexCount : 0;
  return reinterpret_cast<const LogoMeshVertex*>(mesh);
}

const LogoMeshFace* programLogoFaces(unsigned int* count) {
  const unsigned char* mesh = programLogoMesh();
  *count = mesh ? kLogoMeshFaceCount : 0;
  if (!mesh) return nullptr;
  return reinterpret_cast<const LogoMeshFace*>(mesh + kLogoMeshVertexCount * sizeof(LogoMeshVertex));
}

}  // namespace

const SceneAssets kProgramSceneAssets = {programBackground, programFurColorMap,
                                         programLogoVertices, programLogoFaces};

SceneAssets g_scene_assets = kProgramSceneAssets;
