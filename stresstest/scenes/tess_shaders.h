// GLSL sources of the two tessellation scenes (OpenGL 4 only). Each
// four-stage program runs vertex, tessellation control, tessellation
// evaluation and fragment stages over three-vertex patches.
#pragma once

// Tessellation scene: the logo displaced by a height map and lit through a
// normal map ("#version 400 compatibility").
extern const char* const kTessVertexShader;
extern const char* const kTessControlShader;
extern const char* const kTessEvaluationShader;
extern const char* const kTessPixelShader;
// Its background: a textured plane receding towards a rotating horizon.
extern const char* const kTessBackgroundVertexShader;
extern const char* const kTessBackgroundPixelShader;

// Fur donut: tessellated fur shells ("#version 400 core"), the lit torus
// body and the stretched background copy ("#version 400").
extern const char* const kTessyFurVertexShader;
extern const char* const kTessyFurControlShader;
extern const char* const kTessyFurEvaluationShader;
extern const char* const kTessyFurPixelShader;
extern const char* const kTessyFurBodyVertexShader;
extern const char* const kTessyFurBodyPixelShader;
extern const char* const kTessyFurBackgroundVertexShader;
extern const char* const kTessyFurBackgroundPixelShader;
