// The program's scenes behind the render thread's scene operations.
#include "render_scene.h"

#include "app_state.h"
#include "extras/screenshot.h"
#include "fur_layers.h"
#include "glframework/artifact_scanner.h"
#include "glframework/render_window.h"
#include "kova_demo.h"
#include "kova_demo_fur.h"
#include "kova_demo_tess.h"
#include "kova_demo_tessy_fur.h"
#include "osi_draw.h"
#include "probix.h"

#include <climits>

namespace {

// Every op takes its scene through this cast. It is valid because createScene turns each concrete
// demo into a cKOVADemo* before handing it out as void*, so the pointer comes back to the same
// base type.
cKOVADemo* demo(void* scene)
{
    return static_cast<cKOVADemo*>(scene);
}

// Declared ahead because paintOnScreenInfo reads the scanner counts through it.
ArtifactCounts artifactCounts(void* scene);

// The on-screen information, laid out and painted in the live scene's
// window after its post pass; render thread only.
void paintOnScreenInfo(cKOVADemo& scene)
{
    static OsiLayout layout;   // large, and rebuilt every frame: kept out of the stack
    const ArtifactCounts counts = artifactCounts(&scene);
    layoutOnScreenInfo(g_app, counts, Probix::getInstance()->getNumGPUs(), &layout);
    drawOnScreenInfo(layout, scene.m_overlay_quad, scene.m_color_shader, scene.m_font, scene.m_width,
                     scene.m_height);
}

void* createScene(int test_kind)
{
    // Both hooks are registered on every create, even for a kind that gets no scene. The painter
    // and the frame hook are process-wide, not per scene.
    setOnScreenInfoPainter(paintOnScreenInfo);
    setFrameCompleteHook(captureScreenshotFrame);
    switch (test_kind) {
    case 1:
        // The fur layer textures are made once, on the first fur scene, and are kept in g_app for
        // later fur runs. Tessellated fur does not create them here.
        if (!g_app.fur_layer_textures)
            createFurLayerTextures();
        // The cast to the base happens before the implicit conversion to void*, so demo() gets
        // back a valid cKOVADemo*.
        return static_cast<cKOVADemo*>(new cKOVADemoFur());
    case 2:
        return static_cast<cKOVADemo*>(new cKOVADemoTess());
    case 3:
        return static_cast<cKOVADemo*>(new cKOVADemoTessyFur());
    default:
        return nullptr;
    }
}

bool initScene(void* scene, HWND window, int width, int height)
{
    return demo(scene)->init(window, width, height);
}

void setLive(void* scene)
{
    g_current_demo = demo(scene);
}

void setInterval(void*, float interval_ms)
{
    setScanInterval(interval_ms);
}

void drawFrame(void* scene, double dt)
{
    demo(scene)->frame(dt);
}

void setVSync(void* scene, bool on)
{
    // A scene without a render window ignores the vsync request.
    if (demo(scene)->m_render_window)
        demo(scene)->m_render_window->setVSync(on);
}

ArtifactCounts artifactCounts(void* scene)
{
    const cArtifactScanner* scanner = demo(scene)->m_scanner;
    // A scene without a scanner reports all three counts as zero.
    if (!scanner)
        return {0, 0, 0};
    const long long total = scanner->getTotalCount();
    // The running total is a long long, and it is clamped into the int field. For example,
    // 3000000000 becomes 2147483647 and does not wrap to a negative count.
    return {scanner->getCurrentCount(), scanner->getMaxCount(), total > INT_MAX ? INT_MAX : static_cast<int>(total)};
}

void reduceLoad(void* scene)
{
    demo(scene)->reduceLoad();
}

void setScannerEnabled(void* scene, bool enabled)
{
    if (demo(scene)->m_scanner)
        demo(scene)->m_scanner->setEnabled(enabled);
}

void resetCounters(void* scene)
{
    if (demo(scene)->m_scanner)
        demo(scene)->m_scanner->resetCounters();
}

void resetReference(void* scene)
{
    if (demo(scene)->m_scanner)
        demo(scene)->m_scanner->resetReference();
}

void destroyScene(void* scene)
{
    // terminate runs first, so the scene's resources are released while the object still exists.
    // Then the object is freed.
    demo(scene)->terminate();
    delete demo(scene);
}

} // namespace

// Positional initialisers, so the order must follow RenderSceneOps field by field: create, init,
// setLive, setScanInterval, frame, setVSync, artifactCounts, reduceLoad, setScannerEnabled,
// resetScannerCounters, resetScannerReference, destroy.
const RenderSceneOps kProgramSceneOps = {createScene,  initScene,         setLive,       setInterval,
                                         drawFrame,    setVSync,          artifactCounts, reduceLoad,
                                         setScannerEnabled, resetCounters, resetReference, destroyScene};
// The render thread reads this table when each run starts. Replacing it between runs switches the
// scenes, and copying kProgramSceneOps back restores them.
RenderSceneOps g_render_scene_ops = kProgramSceneOps;
