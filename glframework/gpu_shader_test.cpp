#include "glframework/gpu_shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "glframework/test_support.h"
#include "glframework/trelm_gl.h"

namespace {

const char kVertex[] =
    "#version 330 compatibility\n"
    "void main() { gl_Position = gl_Vertex; }\n";
const char kPixel[] =
    "#version 330 compatibility\n"
    "uniform vec4 tint;\n"
    "out vec4 color;\n"
    "void main() { color = tint; }\n";
const char kBroken[] =
    "#version 330 compatibility\n"
    "void main() { gl_Position = undeclared; }\n";

int length(const char* text) { return static_cast<int>(std::strlen(text)); }

class GpuShaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context.ok()); }
  GLint attachedShaders() {
    GLint count = -1;
    glGetProgramiv(shader.m_program_id, GL_ATTACHED_SHADERS, &count);
    return count;
  }
  TestRenderContext context{16, 16};
  cGpuShader shader;
};

TEST_F(GpuShaderTest, CompileErrorKeepsTheInfoLogAndLogsIt) {
  LogCapture log;
  EXPECT_FALSE(shader.loadVertexShaderFromMemory(kBroken, length(kBroken) + 1));
  ASSERT_NE(shader.getInfoLog(), nullptr);
  EXPECT_NE(std::string(shader.getInfoLog()).find("undeclared"), std::string::npos);
  const std::vector<std::string> messages = log.messages();
  size_t header = 0;
  while (header < messages.size() && messages[header] != "Vertex Shader Error: ") ++header;
  ASSERT_LT(header + 1, messages.size());
  EXPECT_NE(messages[header + 1].find("undeclared"), std::string::npos);  // the raw info log
  EXPECT_TRUE(log.contains(
      "cGpuShader::loadVertexShaderFromMemory - entering in _printVertexShaderInfoLog..."));

  EXPECT_FALSE(shader.loadShaderFromMemory(3, kBroken, length(kBroken)));
  EXPECT_TRUE(log.contains("Tessellation control shader error: "));
  EXPECT_EQ(shader.m_stage_shaders[3], 0u);
}

TEST_F(GpuShaderTest, VertexAndPixelLoadersLogEveryStep) {
  LogCapture log;
  ASSERT_TRUE(shader.loadVertexShaderFromMemory(kVertex, length(kVertex) + 1));
  ASSERT_TRUE(shader.loadPixelShaderFromMemory(kPixel, length(kPixel) + 1));
  std::vector<std::string> expected;
  for (const char* step :
       {"entering...", "glIsProgram PASSED.", "glCreateProgram PASSED.",
        "glCreateProgram - m_program_id OK.", "glCreateShader(GL_VERTEX_SHADER) PASSED.",
        "glShaderSource PASSED.", "glCompileShader PASSED.", "glGetShaderiv PASSED.",
        "glAttachShader PASSED."}) {
    expected.push_back(std::string("cGpuShader::loadVertexShaderFromMemory - ") + step);
  }
  for (const char* step :
       {"entering...", "glIsProgram PASSED.", "glCreateShader(GL_FRAGMENT_SHADER) PASSED.",
        "glShaderSource PASSED.", "glCompileShader PASSED.", "glGetShaderiv PASSED.",
        "glAttachShader PASSED."}) {
    expected.push_back(std::string("cGpuShader::loadPixelShaderFromMemory - ") + step);
  }
  EXPECT_EQ(log.messages(), expected);
}

TEST_F(GpuShaderTest, FailedLinkFailsEveryBind) {
  // Two vertex shaders that both define main cannot link.
  ASSERT_TRUE(shader.loadVertexShaderFromMemory(kVertex, length(kVertex) + 1));
  ASSERT_TRUE(shader.loadShaderFromMemory(0, kVertex, length(kVertex)));
  LogCapture log;
  EXPECT_FALSE(shader.bind());
  EXPECT_FALSE(shader.bind());
  int errors = 0;
  for (const std::string& m : log.messages()) errors += m == "Shader program error: ";
  EXPECT_EQ(errors, 2);
  EXPECT_EQ(shader.m_linked, 0);
  ASSERT_NE(shader.getInfoLog(), nullptr);
}

TEST_F(GpuShaderTest, LinksAtFirstBindAndSetsUniformsByName) {
  ASSERT_TRUE(shader.loadShaderFromMemory(0, kVertex, length(kVertex)));
  ASSERT_TRUE(shader.loadShaderFromMemory(1, kPixel, length(kPixel) + 1));
  EXPECT_EQ(shader.m_linked, 0);
  ASSERT_TRUE(shader.bind());
  EXPECT_EQ(shader.m_linked, 1);
  shader.setUniform4f("tint", 0.25f, 0.5f, 0.75f, 1.0f);
  shader.setUniform1f("not_used_anywhere", 3.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The tint reaches the screen.
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_QUADS);
  glVertex2f(-1, -1); glVertex2f(1, -1); glVertex2f(1, 1); glVertex2f(-1, 1);
  glEnd();
  const Pixel p = ReadPixel(8, 8);
  EXPECT_NEAR(p.r, 64, 1);
  EXPECT_NEAR(p.g, 128, 1);
  EXPECT_NEAR(p.b, 191, 1);
  shader.unbind();
  EXPECT_EQ(shader.getAttribLocation("missing"), -1);
}

TEST_F(GpuShaderTest, StageOutsideTheFiveIsRefused) {
  EXPECT_FALSE(shader.loadShaderFromMemory(5, kVertex, length(kVertex)));
  EXPECT_FALSE(shader.loadShaderFromMemory(-1, kVertex, length(kVertex)));
  EXPECT_FALSE(shader.loadShaderFromMemory(0, nullptr, 10));
  EXPECT_FALSE(shader.loadShaderFromMemory(0, kVertex, 0));
  EXPECT_EQ(shader.m_program_id, 0u);
}

// A stage loaded again replaces its shader, by either loader: left attached
// beside the new one, the old shader would make two of one stage that both
// define main, and the program would never link.
TEST_F(GpuShaderTest, StageLoadedAgainReplacesTheOldShader) {
  const char kEvaluation[] =
      "#version 400\n"
      "layout(triangles) in;\n"
      "void main() { gl_Position = gl_in[0].gl_Position; }\n";
  ASSERT_TRUE(shader.loadShaderFromMemory(4, kEvaluation, length(kEvaluation)));
  const GLuint first = shader.m_stage_shaders[4];
  GLint type = 0;
  glGetShaderiv(first, GL_SHADER_TYPE, &type);
  EXPECT_EQ(type, GL_TESS_EVALUATION_SHADER);
  ASSERT_TRUE(shader.loadShaderFromMemory(4, kEvaluation, length(kEvaluation) + 1));
  EXPECT_NE(shader.m_stage_shaders[4], first);
  EXPECT_EQ(attachedShaders(), 1);
  EXPECT_FALSE(TestEntry<PFNGLISSHADERPROC>("glIsShader")(first));
  EXPECT_STREQ(shader.m_stage_sources[4], kEvaluation);

  struct Loader {
    const char* what;
    bool (*load)(cGpuShader& program, const char* text);
  };
  const Loader loaders[] = {
      {"indexed vertex stage",
       [](cGpuShader& program, const char* text) {
         return program.loadShaderFromMemory(0, text, length(text));
       }},
      {"vertex shader loader",
       [](cGpuShader& program, const char* text) {
         return program.loadVertexShaderFromMemory(text, length(text) + 1);
       }},
  };
  for (const Loader& loader : loaders) {
    SCOPED_TRACE(loader.what);
    cGpuShader program;
    ASSERT_TRUE(loader.load(program, kVertex));
    ASSERT_TRUE(loader.load(program, kVertex));
    ASSERT_TRUE(program.loadPixelShaderFromMemory(kPixel, length(kPixel) + 1));
    GLint attached = -1;
    glGetProgramiv(program.m_program_id, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
    LogCapture log;
    EXPECT_TRUE(program.bind()) << (program.getInfoLog() ? program.getInfoLog() : "");
    EXPECT_FALSE(log.contains("Shader program error: "));
    program.unbind();
  }
}

TEST_F(GpuShaderTest, SourceCopiesAreTerminatedWhateverTheLength) {
  // A length without the terminator used to hand the GL an unterminated copy.
  ASSERT_TRUE(shader.loadVertexShaderFromMemory(kVertex, length(kVertex)));
  EXPECT_STREQ(shader.m_vertex_source, kVertex);
  ASSERT_TRUE(shader.loadShaderFromMemory(1, kPixel, length(kPixel)));
  EXPECT_STREQ(shader.m_stage_sources[1], kPixel);
  // A length shorter than the text keeps that many characters.
  shader.loadShaderFromMemory(2, kPixel, 5);
  EXPECT_STREQ(shader.m_stage_sources[2], "#vers");
  shader.destroy();
  EXPECT_EQ(shader.m_program_id, 0u);
  EXPECT_EQ(shader.m_stage_sources[1], nullptr);
}

TEST(GpuShaderEntries, MissingEntriesRefuseInsteadOfCrashing) {
  TestRenderContext context(16, 16);
  ASSERT_TRUE(context.ok());
  const PFNGLCREATESHADERPROC saved = glCreateShader;
  glCreateShader_I = nullptr;
  cGpuShader shader;
  EXPECT_FALSE(shader.loadVertexShaderFromMemory(kVertex, length(kVertex) + 1));
  EXPECT_FALSE(shader.loadShaderFromMemory(0, kVertex, length(kVertex)));
  EXPECT_FALSE(shader.bind());
  glCreateShader_I = saved;
}

}  // namespace
