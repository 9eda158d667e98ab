// The names the test scenes give their messages, and the message of a test
// whose size the machine cannot serve: one text whether the scene finds it
// in its set-up or the test's start finds it before the window is made.
#pragma once

constexpr const char* kBaseSceneName = "KOVA_Stress_Test";
constexpr const char* kFurSceneName = "KOVA_GPU_Furry_Test";
constexpr const char* kTessSceneName = "KOVA_Tess_Test";
constexpr const char* kTessyFurSceneName = "KOVA_TessyFur_Test";

// The scene name of a test kind (1 fur, 2 tessellation, 3 tessellated fur);
// the base name for any other kind.
inline const char* sceneNameOfTestKind(int test_kind) {
  switch (test_kind) {
    case 1: return kFurSceneName;
    case 2: return kTessSceneName;
    case 3: return kTessyFurSceneName;
    default: return kBaseSceneName;
  }
}

// Scene name, width, height.
constexpr const char* kFrameBuffersRefused =
    "(%s) Unable to allocate the frame buffers for %dx%d. Test startup failed.";
