// What both tessellation scenes build the same way: their GPU programs
// with the scenes' messages, the three surface maps, the object's pose and
// the generic-attribute wiring of a mesh.
#pragma once

#include <atomic>

#include "glframework/mesh.h"
#include "owned_object.h"

class cGpuShader;
class cTexture;


// One stage of a program: its cGpuShader stage number and source.
struct ProgramStage {
  int stage;
  const char* source;
};

// Stage numbers of cGpuShader::loadShaderFromMemory.
extern const int kVertexStage;
extern const int kPixelStage;
extern const int kTessControlStage;
extern const int kTessEvaluationStage;

// Compiles the stages and links the program. A stage failure shows
// "%s - %s" (scene name, info log), a link failure "%s - Shader program
// creation failed: %s"; either gives null. The program is returned bound.
cGpuShader* createSceneProgram(const char* scene_name, const ProgramStage* stages, int count);

// The three surface maps, decoded from the embedded pictures with mipmaps,
// linear filtering and anisotropy 16: colour map, the same picture as the
// height map, normal map. The first failure shows "%s - Diffuse texture
// loading failed" (or Bump, Normal) and gives false; what was made stays in
// the out-pointers for the scene's terminateScene.
bool loadSurfaceMaps(const char* scene_name, cTexture** diffuse, cTexture** bump,
                     cTexture** normal);

// A picture decoded into a texture (mipmaps, linear, anisotropy 16); null
// when there is no picture or it does not decode.
cTexture* loadSceneTexture(const void* data, size_t size);

// The object's pose in degrees: still (tilt 90, sway 0) while a stress
// test scans, otherwise tilt 90 + 15 cos t and sway 10 sin t.
struct ScenePose {
  float tilt;
  float sway;
};
ScenePose scenePose(double seconds, bool benchmark_mode, bool scanner_enabled);

// Binds texture `name` on unit `unit`, leaving that unit active.
void bindTextureUnit(int unit, GLuint name);

// What both four-stage programs set alike, on the bound program: the three
// matrices and the material "MatAmbient" = "MatDiffuse" = (0.9, 0.9, 0.9,
// 1), "MatSpecular" = (0.1, 0.1, 0.1, 1) (its alpha is the shininess).
void setTessProgramCommons(cGpuShader* program, const float* projection, const float* view,
                           const float* model);

// Stores a program's starting tessellation levels in the scene's members
// and sets them as "tessLevelOuter" and "tessLevelInner" of the bound
// program.
void startTessLevels(cGpuShader* program, float outer, float inner,
                     std::atomic<float>* outer_member, std::atomic<float>* inner_member);

// Draws a window quad through generic attributes: texture coordinates only,
// triangles, one instance.
void drawQuadThroughAttributes(cMesh* quad);

// Points the mesh's attribute locations at the program's inputs
// "In_Position", "In_Normal", "In_UV" and "In_Tangent" (those the program
// lacks get -1); colours never take part.
void wireMeshToProgram(cMesh* mesh, cGpuShader* program);
