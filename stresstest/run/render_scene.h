// What the render thread does with a test scene, as a table of operations on
// an opaque scene: the program fills it with the scene classes, tests with a
// scene that draws nothing.
#pragma once

#include <windows.h>

#include "render_loop.h"

struct RenderSceneOps {
    // The scene of a test kind (1 fur, 2 tessellation, 3 tessellated fur);
    // null when the kind has no scene.
    void* (*create)(int test_kind);
    // Creates the context and the scene's resources in `window`.
    bool (*init)(void* scene, HWND window, int width, int height);
    // Makes the scene the live one (null: none), for the parts of the
    // program that draw or scan through it.
    void (*setLive)(void* scene);
    void (*setScanInterval)(void* scene, float interval_ms);
    void (*frame)(void* scene, double dt_seconds);
    void (*setVSync)(void* scene, bool on);
    ArtifactCounts (*artifactCounts)(void* scene);
    void (*reduceLoad)(void* scene);
    void (*setScannerEnabled)(void* scene, bool enabled);
    void (*resetScannerCounters)(void* scene);
    void (*resetScannerReference)(void* scene);
    // Releases everything the scene holds and deletes it.
    void (*destroy)(void* scene);
};

extern RenderSceneOps g_render_scene_ops;
// The program's own scenes, for tests that restore them.
extern const RenderSceneOps kProgramSceneOps;
