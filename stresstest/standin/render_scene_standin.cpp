// FIXME: stand-in for the program's scenes until the scene classes are part
// of the build: no test kind has a scene, so a test closes its window at once.
#include "render_scene.h"

namespace {

void* createNoScene(int)
{
    return nullptr;
}
bool initNothing(void*, HWND, int, int)
{
    return false;
}
void setNothingLive(void*) {}
void ignoreInterval(void*, float) {}
void drawNothing(void*, double) {}
void ignoreVSync(void*, bool) {}
ArtifactCounts noCounts(void*)
{
    return {0, 0, 0};
}
void ignore(void*) {}
void ignoreEnabled(void*, bool) {}

} // namespace

const RenderSceneOps kProgramSceneOps = {createNoScene, initNothing,  setNothingLive, ignoreInterval,
                                         drawNothing,   ignoreVSync,  noCounts,       ignore,
                                         ignoreEnabled, ignore,       ignore,         ignore};
RenderSceneOps g_render_scene_ops = kProgramSceneOps;
