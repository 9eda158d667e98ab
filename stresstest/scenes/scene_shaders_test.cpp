// Every scene program compiles and links on the driver, and keeps the
// uniform and attribute names the scenes set by name.
#include "scene_shaders.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_gl_window.h"

namespace {

struct ProgramCase {
  const char* name;
  const char* vertex;
  const char* pixel;
  std::vector<const char*> uniforms;
  std::vector<const char*> attributes;
};

std::string shaderLog(GLuint shader) {
  char text[4096] = {};
  glGetShaderInfoLog(shader, sizeof(text), nullptr, text);
  return text;
}

GLuint compile(GLenum type, const char* source, std::string* log) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) *log = shaderLog(shader);
  return ok ? shader : 0;
}

class SceneShaders : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_window.open(32, 32)); }
  TestGlWindow m_window;
};

TEST_F(SceneShaders, EveryProgramLinksWithItsNames) {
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
    std::string log;
    GLuint vs = compile(GL_VERTEX_SHADER, c.vertex, &log);
    ASSERT_NE(vs, 0u) << log;
    GLuint fs = compile(GL_FRAGMENT_SHADER, c.pixel, &log);
    ASSERT_NE(fs, 0u) << log;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    for (const char* u : c.uniforms) EXPECT_GE(glGetUniformLocation(program, u), 0) << u;
    for (const char* a : c.attributes) EXPECT_GE(glGetAttribLocation(program, a), 0) << a;
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
  }
}

TEST_F(SceneShaders, FxaaTuningUniformsKeepTheirInitialisers) {
  std::string log;
  GLuint vs = compile(GL_VERTEX_SHADER, kFxaaVertexShader, &log);
  GLuint fs = compile(GL_FRAGMENT_SHADER, kFxaaPixelShader, &log);
  ASSERT_TRUE(vs && fs) << log;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  GLfloat span = 0, reduce = -1;
  glGetUniformfv(program, glGetUniformLocation(program, "FXAA_SPAN_MAX"), &span);
  glGetUniformfv(program, glGetUniformLocation(program, "FXAA_REDUCE_MUL"), &reduce);
  EXPECT_EQ(span, 8.0f);
  EXPECT_EQ(reduce, 0.0f);
  glDeleteProgram(program);
}

}  // namespace
