// Every scene program compiles and links on the driver through the
// framework's loaders, and keeps the uniform and attribute names the scenes
// set by name.
#include "scene_shaders.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "glframework/gpu_shader.h"
#include "glframework/test_support.h"
#include "glframework/trelm_gl.h"

namespace {

struct ProgramCase {
  const char* name;
  const char* vertex;
  const char* pixel;
  std::vector<const char*> uniforms;
  std::vector<const char*> attributes;
};

class SceneShaders : public testing::Test {
 protected:
  // Level 4: the FXAA pair needs GLSL 4.00; the others run on any level.
  TestRenderContext m_context{32, 32, 4};
};

bool loadProgram(cGpuShader* program, const ProgramCase& c) {
  return program->loadVertexShaderFromMemory(c.vertex, static_cast<int>(std::strlen(c.vertex)) + 1) &&
         program->loadPixelShaderFromMemory(c.pixel, static_cast<int>(std::strlen(c.pixel)) + 1) &&
         program->bind();
}

TEST_F(SceneShaders, EveryProgramLinksWithItsNames) {
  ASSERT_TRUE(m_context.ok());
  const ProgramCase cases[] = {
      {"colour", kColorVertexShader, kColorPixelShader, {"worldViewProjection"}, {}},
      {"copy", kCopyVertexShader, kCopyPixelShader, {"sceneBuffer"}, {}},
      {"fxaa", kFxaaVertexShader, kFxaaPixelShader,
       {"WorldViewProjectionMatrix", "rt_w", "rt_h", "sceneBuffer", "FXAA_SPAN_MAX",
        "FXAA_REDUCE_MUL"},
       {"In_Position", "In_UV"}},
      {"shell with colour map", kFurShellVertexShader, kFurShellPixelShaderColorMap,
       {"_4", "viewMatrix", "projectionMatrix", "modelMatrix", "yv", "offset_xyz", "L", "amap",
        "cmap"},
       {}},
      {"shell without colour map", kFurShellVertexShader, kFurShellPixelShaderPlain,
       {"_4", "viewMatrix", "projectionMatrix", "modelMatrix", "yv", "offset_xyz", "L", "amap"},
       {}},
      {"base", kFurBaseVertexShader, kFurBasePixelShader,
       {"viewMatrix", "projectionMatrix", "modelMatrix", "offset_xyz"}, {}},
      {"toon", kFurToonVertexShader, kFurToonPixelShader,
       {"viewMatrix", "modelViewMatrix", "worldViewProjection"}, {}},
      {"background", kFurBackgroundVertexShader, kFurBackgroundPixelShader,
       {"worldViewProjection", "time"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cGpuShader program;
    ASSERT_TRUE(loadProgram(&program, c)) << (program.getInfoLog() ? program.getInfoLog() : "");
    for (const char* u : c.uniforms) {
      EXPECT_GE(glGetUniformLocation(program.m_program_id, u), 0) << u;
    }
    for (const char* a : c.attributes) EXPECT_GE(program.getAttribLocation(a), 0) << a;
    program.unbind();
    program.destroy();
  }
}

TEST_F(SceneShaders, FxaaTuningUniformsKeepTheirInitialisers) {
  ASSERT_TRUE(m_context.ok());
  cGpuShader program;
  const ProgramCase fxaa = {"fxaa", kFxaaVertexShader, kFxaaPixelShader, {}, {}};
  ASSERT_TRUE(loadProgram(&program, fxaa));
  // Not in the framework's table: nothing in the program reads uniforms back.
  const PFNGLGETUNIFORMFVPROC getUniform =
      reinterpret_cast<PFNGLGETUNIFORMFVPROC>(reinterpret_cast<void*>(wglGetProcAddress("glGetUniformfv")));
  ASSERT_NE(getUniform, nullptr);
  GLfloat span = 0, reduce = -1;
  getUniform(program.m_program_id, glGetUniformLocation(program.m_program_id, "FXAA_SPAN_MAX"),
             &span);
  getUniform(program.m_program_id, glGetUniformLocation(program.m_program_id, "FXAA_REDUCE_MUL"),
             &reduce);
  EXPECT_EQ(span, 8.0f);
  EXPECT_EQ(reduce, 0.0f);
  program.unbind();
  program.destroy();
}

}  // namespace
