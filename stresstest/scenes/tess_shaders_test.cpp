// The tessellation programs compile and link on the driver and keep the
// uniform and attribute names the scenes set by name.
#include "tess_shaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "glframework/test_support.h"
#include "glframework/trelm_gl.h"
#include "tess_shader_common.h"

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

// A program that reads a map at each of a list of texture coordinates in
// its vertex stage, one point per coordinate along the bottom row, and
// writes the value as the point's grey.
const char* const kPointVertexHeader = R"GLSL(#version 400 compatibility
uniform sampler2D map;
uniform vec2 coordinates[16];
uniform int count;
out float value;
)GLSL";

const char* const kPointVertexMain = R"GLSL(
void main()
{
  gl_Position = vec4(-1.0 + (2.0 * float(gl_VertexID) + 1.0) / float(count), -1.0 + 1.0 / 32.0, 0.0, 1.0);
  gl_PointSize = 1.0;
  value = READ(map, coordinates[gl_VertexID]);
}
)GLSL";

const char* const kPointPixelShader = R"GLSL(#version 400 compatibility
in float value;
out vec4 colour;
void main() { colour = vec4(value, value, value, 1.0); }
)GLSL";

// The grey of each point the program draws for `coordinates`.
std::vector<int> readValues(const std::string& read, const std::vector<float>& coordinates) {
  const std::string vertex = std::string(kPointVertexHeader) + TESS_EVALUATION_HEIGHT_AT + read + kPointVertexMain;
  std::string log;
  const GLuint program = linkProgram({{GL_VERTEX_SHADER, vertex.c_str()}, {GL_FRAGMENT_SHADER, kPointPixelShader}}, &log);
  EXPECT_NE(program, 0u) << log;
  if (!program) return {};
  const int count = static_cast<int>(coordinates.size() / 2);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "map"), 0);
  glUniform1i(glGetUniformLocation(program, "count"), count);
  glUniform2fv(glGetUniformLocation(program, "coordinates"), count, coordinates.data());
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawArrays(GL_POINTS, 0, count);
  glUseProgram(0);
  glDeleteProgram(program);
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(ReadPixel((2 * i + 1) * 32 / (2 * count), 0).r);
  return values;
}

// The height map's read in the evaluation stages gives what the map's own
// sampler gives there (level 0, linear, repeated), without the sampler's
// anisotropic filter: between texels, on them, and past every edge.
TEST_F(TessShaders, TheHeightReadIsTheMapsLinearValueAtLevelZero) {
  const int side = 8;
  std::vector<unsigned char> texels(side * side * 4);
  std::srand(7);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<unsigned char>(std::rand() & 255);
  GLuint map = 0;
  glGenTextures(1, &map);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, map);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
  glEnable(GL_PROGRAM_POINT_SIZE);
  const float texel = 1.0f / side;
  const std::vector<float> coordinates = {
      0.5f * texel, 0.5f * texel,        // a texel's centre
      2.5f * texel, 5.5f * texel,        // another
      1.25f * texel, 3.8f * texel,       // between four texels
      0.0f, 0.0f,                        // the corner: the last row and column blend in
      1.0f, 0.5f,                        // the right edge
      0.3f, 1.0f,                        // the top edge
      -0.3f, 0.7f,                       // left of the map
      1.7f, -2.45f,                      // right of it and below
      3.999f, 4.0001f,                   // several repeats out
      0.77f, 0.123f,                     // anywhere
  };
  const std::vector<int> sampled = readValues("#define READ(m, uv) textureLod(m, uv, 0.0).r\n", coordinates);
  const std::vector<int> read = readValues("#define READ(m, uv) heightAt(m, uv)\n", coordinates);
  ASSERT_EQ(read.size(), sampled.size());
  for (size_t i = 0; i < read.size(); ++i)
    EXPECT_NEAR(read[i], sampled[i], 1) << "at (" << coordinates[2 * i] << ", " << coordinates[2 * i + 1] << ")";
  glDisable(GL_PROGRAM_POINT_SIZE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &map);
}

}  // namespace
