// The tessellation programs compile and link on the driver and keep the
// uniform and attribute names the scenes set by name.
#include "tess_shaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glframework/test_support.h"
#include "glframework/trelm_gl.h"

namespace {

struct Stage {
  GLenum type;
  const char* source;
};

struct ProgramCase {
  const char* name;
  std::vector<Stage> stages;
  std::vector<const char*> uniforms;
  std::vector<const char*> attributes;
};

// Links the stages; 0 with the compile or link log on failure.
GLuint linkProgram(const std::vector<Stage>& stages, std::string* log) {
  char text[4096] = {};
  GLuint program = glCreateProgram();
  std::vector<GLuint> shaders;
  for (const Stage& stage : stages) {
    GLuint shader = glCreateShader(stage.type);
    glShaderSource(shader, 1, &stage.source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      glGetShaderInfoLog(shader, sizeof(text), nullptr, text);
      *log = text;
    }
    glAttachShader(program, shader);
    shaders.push_back(shader);
  }
  glLinkProgram(program);
  for (GLuint shader : shaders) glDeleteShader(shader);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    glGetProgramInfoLog(program, sizeof(text), nullptr, text);
    *log += text;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

class TessShaders : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_context.ok()); }
  TestRenderContext m_context{32, 32, 4};
};

TEST_F(TessShaders, EveryProgramLinksWithItsNames) {
  const ProgramCase cases[] = {
      {"tessellation",
       {{GL_VERTEX_SHADER, kTessVertexShader},
        {GL_TESS_CONTROL_SHADER, kTessControlShader},
        {GL_TESS_EVALUATION_SHADER, kTessEvaluationShader},
        {GL_FRAGMENT_SHADER, kTessPixelShader}},
       {"ProjectionMatrix", "ViewMatrix", "ModelMatrix", "diffuseMap", "bumpMap", "normalMap",
        "bumpScale", "LightPosition", "LightAmbient", "LightDiffuse", "LightSpecular", "MatAmbient",
        "MatDiffuse", "MatSpecular", "UVScale", "time", "tessLevelOuter", "tessLevelInner"},
       {"In_Position", "In_Normal", "In_UV", "In_Tangent"}},
      {"tessellation background",
       {{GL_VERTEX_SHADER, kTessBackgroundVertexShader},
        {GL_FRAGMENT_SHADER, kTessBackgroundPixelShader}},
       {"WorldViewProjectionMatrix", "time", "tex0"},
       {"In_Position", "In_UV"}},
      {"fur shells",
       {{GL_VERTEX_SHADER, kTessyFurVertexShader},
        {GL_TESS_CONTROL_SHADER, kTessyFurControlShader},
        {GL_TESS_EVALUATION_SHADER, kTessyFurEvaluationShader},
        {GL_FRAGMENT_SHADER, kTessyFurPixelShader}},
       {"ProjectionMatrix", "ViewMatrix", "ModelMatrix", "diffuseMap", "bumpMap", "normalMap",
        "fur_noise_map", "bumpScale", "MatAmbient", "MatDiffuse", "UVScale", "tessLevelOuter",
        "tessLevelInner", "FurLength", "Layer"},
       {"In_Position", "In_Normal", "In_UV"}},
      {"torus body",
       {{GL_VERTEX_SHADER, kTessyFurBodyVertexShader},
        {GL_FRAGMENT_SHADER, kTessyFurBodyPixelShader}},
       {"ProjectionMatrix", "ViewMatrix", "ModelMatrix", "diffuseMap", "MaterialAmbient",
        "MaterialDiffuse", "UVScale"},
       {"In_Position", "In_Normal", "In_UV"}},
      {"fur background",
       {{GL_VERTEX_SHADER, kTessyFurBackgroundVertexShader},
        {GL_FRAGMENT_SHADER, kTessyFurBackgroundPixelShader}},
       {"WorldViewProjectionMatrix", "tex0"},
       {"In_Position", "In_UV"}},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    const GLuint program = linkProgram(c.stages, &log);
    ASSERT_NE(program, 0u) << log;
    for (const char* u : c.uniforms) EXPECT_GE(glGetUniformLocation(program, u), 0) << u;
    for (const char* a : c.attributes) EXPECT_GE(glGetAttribLocation(program, a), 0) << a;
    glDeleteProgram(program);
  }
}

// The four-stage programs only draw patches: their control stages must ask
// for three output vertices, the size the meshes' triangles come in.
TEST_F(TessShaders, ControlStagesTakeThreeVertexPatches) {
  const std::vector<Stage> programs[] = {
      {{GL_VERTEX_SHADER, kTessVertexShader},
       {GL_TESS_CONTROL_SHADER, kTessControlShader},
       {GL_TESS_EVALUATION_SHADER, kTessEvaluationShader},
       {GL_FRAGMENT_SHADER, kTessPixelShader}},
      {{GL_VERTEX_SHADER, kTessyFurVertexShader},
       {GL_TESS_CONTROL_SHADER, kTessyFurControlShader},
       {GL_TESS_EVALUATION_SHADER, kTessyFurEvaluationShader},
       {GL_FRAGMENT_SHADER, kTessyFurPixelShader}},
  };
  for (const auto& stages : programs) {
    std::string log;
    const GLuint program = linkProgram(stages, &log);
    ASSERT_NE(program, 0u) << log;
    GLint vertices = 0, mode = 0, spacing = 0, order = 0;
    glGetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
    glGetProgramiv(program, GL_TESS_GEN_MODE, &mode);
    glGetProgramiv(program, GL_TESS_GEN_SPACING, &spacing);
    glGetProgramiv(program, GL_TESS_GEN_VERTEX_ORDER, &order);
    EXPECT_EQ(vertices, 3);
    EXPECT_EQ(mode, GL_TRIANGLES);
    EXPECT_EQ(spacing, GL_FRACTIONAL_EVEN);
    EXPECT_EQ(order, GL_CCW);
    glDeleteProgram(program);
  }
}

}  // namespace
