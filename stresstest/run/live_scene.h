// The live scene as the render thread's frame loop and the other threads
// reach it. The loop gets a host for it (its clock, the scene, the main
// dialog, the test window); the other threads leave requests for it
// (declared for them in test_control.h), which the host applies between two
// frames, so no other thread ever touches a scene that may be going away.
#pragma once

#include "render_loop.h"

#include <memory>

// The frame loop's host for `scene`, its clock started.
std::unique_ptr<cRenderLoopHost> startLiveSceneHost(void* scene);

// Whether a scene is live; requests made without one are dropped.
void setSceneLive(bool live);
// Forgets every pending request.
void clearSceneRequests();

// The main dialog at a run's start, before the scene exists: zero time and
// activity, and a zero score for a benchmark.
void showStartTexts();
