// GLSL sources of the test scenes. All of them except the FXAA pair are
// written for the compatibility profile without a version line, so the same
// text runs on OpenGL 2 drivers.
#pragma once

// Base class: vertex-colour program of the overlay ("worldViewProjection").
extern const char* const kColorVertexShader;
extern const char* const kColorPixelShader;

// Base class, OpenGL 2 post pass: plain copy of "sceneBuffer".
extern const char* const kCopyVertexShader;
extern const char* const kCopyPixelShader;

// Base class, OpenGL 4 post pass: FXAA over "sceneBuffer" (GLSL 4.00).
extern const char* const kFxaaVertexShader;
extern const char* const kFxaaPixelShader;

// Fur scene: stacked shells, their solid inner body, the toon variant and
// the animated background.
extern const char* const kFurShellVertexShader;
extern const char* const kFurShellPixelShaderColorMap;
extern const char* const kFurShellPixelShaderPlain;
extern const char* const kFurBaseVertexShader;
extern const char* const kFurBasePixelShader;
extern const char* const kFurToonVertexShader;
extern const char* const kFurToonPixelShader;
extern const char* const kFurBackgroundVertexShader;
extern const char* const kFurBackgroundPixelShader;
