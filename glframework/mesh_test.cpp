/*
 * Tests for cMesh in two groups. The MeshDraw fixture draws into a 60x20 render context and reads
 * pixels back to check each of the three draw paths. The plain Mesh tests check torus building,
 * index width, face normals, tangents and the packed layout on the CPU. buildSquare writes the
 * same two triangles at whichever index width allocTriangles picked. The fixture clears to black
 * before each test, so any lit pixel came from the draw under test.
 */
#include "glframework/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "glframework/gpu_shader.h"
#include "glframework/test_support.h"
#include "glframework/trelm_gl.h"

namespace {

// A square of half size `half` around the origin, counter-clockwise.
void buildSquare(cMesh* mesh, float half, bool force32) {
  mesh->allocVertices(4);
  // Allocated after the vertices because the index width follows m_vertex_count, as
  // IndexWidthFollowsTheVertexCount shows; force32 picks 32-bit whatever the count.
  mesh->allocTriangles(2, force32);
  const vec4 corners[4] = {{-half, -half, 0, 1}, {half, -half, 0, 1}, {half, half, 0, 1},
                           {-half, half, 0, 1}};
  std::memcpy(mesh->m_positions, corners, sizeof(corners));
  // Triangles 0,1,2 and 2,3,0 both wind counter-clockwise and together cover the square.
  const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    // Only the array of the chosen width exists (kind 2 exactly when m_indices32 is set), so the
    // write must follow m_index_kind.
    if (mesh->m_index_kind == 2) {
      mesh->m_indices32[i] = indices[i];
    } else {
      mesh->m_indices16[i] = static_cast<uint16_t>(indices[i]);
    }
  }
}

void expectColour(const Pixel& p, int r, int g, int b) {
  EXPECT_EQ(p.r, r);
  EXPECT_EQ(p.g, g);
  EXPECT_EQ(p.b, b);
}

class MeshDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context.ok());
    glViewport(0, 0, 60, 20);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Stage slots follow cGpuShader numbering: slot 0 is the vertex source and slot 1 the fragment
  // source; in the patch test, slots 3 and 4 hold the tessellation control and evaluation sources.
  // Null slots are skipped.
  bool loadProgram(const char* const* stages) {
    for (int s = 0; s < cGpuShader::kStageCount; ++s) {
      if (stages[s] && !shader.loadShaderFromMemory(s, stages[s], std::strlen(stages[s]))) {
        ADD_FAILURE() << (shader.getInfoLog() ? shader.getInfoLog() : "no log");
        return false;
      }
    }
    return shader.bind();
  }
  TestRenderContext context{60, 20};
  cMesh mesh;
  cGpuShader shader;
  MeshDrawOptions options;
};

TEST_F(MeshDraw, ClientArraysWith16And32BitIndices) {
  for (bool force32 : {false, true}) {
    glClear(GL_COLOR_BUFFER_BIT);
    // Drops the previous iteration's arrays so that allocTriangles can choose the width again.
    mesh.destroy();
    buildSquare(&mesh, 0.5f, force32);
    EXPECT_EQ(mesh.m_index_kind, force32 ? 2 : 1);
    mesh.setVertexColor({1, 0, 0, 1});
    options.use_colors = 1;
    mesh.drawClientArrays(options);
    // With half size 0.5 in the 60x20 viewport, the square spans pixels 15..45 by 5..15. Pixel
    // (30,10) is its centre and (2,2) lies outside it.
    expectColour(ReadPixel(30, 10), 255, 0, 0);
    expectColour(ReadPixel(2, 2), 0, 0, 0);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshDraw, PackedBufferFollowsDirtyFlagsAndLayoutChanges) {
  buildSquare(&mesh, 0.5f, false);
  mesh.setVertexColor({0, 1, 0, 1});
  options.use_normals = 1;
  glColor4f(1, 1, 0, 1);
  // Colours are not enabled, so the packed buffer has no colour region and the fixed-function
  // current colour (yellow) is used.
  mesh.drawVBO(options);  // no colour array: the current colour
  // Usages left at 0 are written back as GL_STATIC_DRAW on the first bind.
  EXPECT_EQ(options.vertex_usage, static_cast<GLenum>(GL_STATIC_DRAW));
  EXPECT_EQ(options.index_usage, static_cast<GLenum>(GL_STATIC_DRAW));
  expectColour(ReadPixel(30, 10), 255, 255, 0);

  // Colours now take part: the buffer is laid out again to hold them.
  options.use_colors = 1;
  // A different set of use flags no longer matches the layout the buffer was built for, so this
  // draw rebuilds it and uploads the green colours.
  options.use_tangents = 1;
  options.use_texcoords = 1;
  mesh.drawVBO(options);
  expectColour(ReadPixel(30, 10), 0, 255, 0);

  mesh.setVertexColor({0, 0, 1, 1});
  mesh.drawVBO(options);  // not marked dirty: still the uploaded green
  expectColour(ReadPixel(30, 10), 0, 255, 0);
  options.colors_dirty = true;
  mesh.drawVBO(options);
  // The upload consumes the flag, so the next draw does not upload again.
  EXPECT_FALSE(options.colors_dirty);
  expectColour(ReadPixel(30, 10), 0, 0, 255);
  expectColour(ReadPixel(2, 2), 0, 0, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshDraw, InstancedAttributesDrawThreeCopies) {
  const char* stages[5] = {
      "#version 330 compatibility\n"
      "layout(location = 0) in vec4 position;\n"
      "layout(location = 4) in vec4 offset;\n"
      "void main() { gl_Position = position + vec4(offset.xyz, 0.0); }\n",
      "#version 330 compatibility\n"
      "out vec4 color;\n"
      "void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n",
      nullptr, nullptr, nullptr};
  ASSERT_TRUE(loadProgram(stages));
  buildSquare(&mesh, 0.2f, false);
  // A half size of 0.2 gives 12-pixel copies centred at NDC -0.6, 0 and 0.6, which map to pixels
  // (x+1)*30 = 12, 30 and 48. The gaps at 21 and 39 stay black. w is 0 so the positions keep w =
  // 1.
  vec4 offsets[3] = {{-0.6f, 0, 0, 0}, {0, 0, 0, 0}, {0.6f, 0, 0, 0}};
  mesh.m_instance_count = 3;
  mesh.m_instance_arrays[0] = offsets;
  // With m_instance_count set, the instance arrays decide the number of copies drawn.
  mesh.bindVertexAttribs(options);
  mesh.drawVertexAttribs(options);
  mesh.unbindVertexAttribs();
  shader.unbind();
  for (int x : {12, 30, 48}) expectColour(ReadPixel(x, 10), 0, 255, 0);
  for (int x : {21, 39}) expectColour(ReadPixel(x, 10), 0, 0, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshDraw, PatchesGoThroughTessellation) {
  const char* stages[5] = {
      "#version 400\n"
      "layout(location = 0) in vec4 position;\n"
      "void main() { gl_Position = position; }\n",
      "#version 400\n"
      "out vec4 color;\n"
      "void main() { color = vec4(0.0, 0.0, 1.0, 1.0); }\n",
      nullptr,
      "#version 400\n"
      "layout(vertices = 3) out;\n"
      "void main() {\n"
      "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
      "  gl_TessLevelInner[0] = 2.0;\n"
      "  gl_TessLevelOuter[0] = 2.0; gl_TessLevelOuter[1] = 2.0; gl_TessLevelOuter[2] = 2.0;\n"
      "}\n",
      "#version 400\n"
      "layout(triangles) in;\n"
      "void main() {\n"
      "  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position +\n"
      "                gl_TessCoord.y * gl_in[1].gl_Position +\n"
      "                gl_TessCoord.z * gl_in[2].gl_Position;\n"
      "}\n"};
  ASSERT_TRUE(loadProgram(stages));
  buildSquare(&mesh, 0.5f, false);
  // Each triangle is sent as a three-vertex patch. The evaluation stage interpolates the corners,
  // so the tessellated pieces still fill the square blue.
  options.patches = true;
  mesh.bindVertexAttribs(options);
  mesh.drawVertexAttribs(options);
  mesh.unbindVertexAttribs();
  shader.unbind();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  expectColour(ReadPixel(30, 10), 0, 0, 255);
  expectColour(ReadPixel(2, 2), 0, 0, 0);
}

void expectVec(const vec4& v, float x, float y, float z, float w) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
  EXPECT_NEAR(v.w, w, 1e-5f);
}

TEST(Mesh, TorusOfFourSegments) {
  cMesh mesh;
  // Four segments give (4+1)^2 = 25 vertices: the seam row and column are duplicated so texcoords
  // can wrap. They form 4*4*2 = 32 triangles. Since 25 fits 16 bits, kind 1 is used.
  ASSERT_TRUE(mesh.createTorus(2, 1, 4));
  EXPECT_EQ(mesh.m_vertex_count, 25u);
  EXPECT_EQ(mesh.m_triangle_count, 32u);
  EXPECT_EQ(mesh.m_index_kind, 1);
  // Vertex index is ring*5 + segment. At ring 0, segment 0 the point is major + minor = 3 along x,
  // and the normal points outward.
  expectVec(mesh.m_positions[0], 3, 0, 0, 1);
  expectVec(mesh.m_normals[0], 1, 0, 0, 0);
  expectVec(mesh.m_texcoords[0], 0, 0, 0, 1);
  expectVec(mesh.m_positions[1], 2, 1, 0, 1);      // phi = 90
  expectVec(mesh.m_normals[1], 0, 1, 0, 0);
  // Rotating ring 1 by 90 degrees carries +x to -z. Texcoord s runs 0..2 over the rings (1/4 of 2
  // = 0.5) and t runs 0..1 over the segments; vertex 24 ends at (2,1).
  expectVec(mesh.m_positions[5], 0, 0, -3, 1);     // ring 1 (theta = 90), segment 0
  expectVec(mesh.m_normals[5], 0, 0, -1, 0);
  expectVec(mesh.m_texcoords[5], 0.5f, 0, 0, 1);
  // At phi = 180 on the ring at z = +2, the point sits on the inner side (2 - 1 = 1), so its
  // normal points back towards the axis.
  expectVec(mesh.m_positions[5 * 3 + 2], 0, 0, 1, 1);  // ring 3 (theta = 270), phi = 180
  expectVec(mesh.m_normals[5 * 3 + 2], 0, 0, -1, 0);
  expectVec(mesh.m_texcoords[24], 2, 1, 0, 1);
  const uint32_t first[6] = {0, 5, 1, 1, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh.index(i / 3, i % 3), first[i]);
  expectVec(mesh.m_colors[24], 1, 1, 1, 1);
}

TEST(Mesh, TorusSegmentCountsOutsideTheRangeAreRefused) {
  cMesh mesh;
  mesh.createUnitQuad();
  // Each refused count must leave the unit quad's four vertices untouched.
  EXPECT_FALSE(mesh.createTorus(2, 1, 0));
  EXPECT_FALSE(mesh.createTorus(2, 1, -3));
  EXPECT_FALSE(mesh.createTorus(2, 1, cMesh::kMaxTorusSegments + 1));
  EXPECT_EQ(mesh.m_vertex_count, 4u);  // left as it was
  ASSERT_TRUE(mesh.createTorus(2, 1, 256));
  // 256 segments give 257^2 = 66049 vertices, which is more than 16-bit indices address, so kind 2
  // is chosen. The last index reaches the last vertex, 66048.
  EXPECT_EQ(mesh.m_vertex_count, 66049u);
  EXPECT_EQ(mesh.m_index_kind, 2);
  EXPECT_EQ(mesh.index(mesh.m_triangle_count - 1, 2), 66048u);
}

TEST(Mesh, IndexWidthFollowsTheVertexCount) {
  struct Case {
    unsigned int vertices;
    bool force32;
    int kind;
  };
  // 65535 vertices need indices up to 65534, which still fits 16 bits; 65536 does not. force32
  // overrides a small count.
  for (const Case& c : {Case{65535, false, 1}, Case{65536, false, 2}, Case{4, true, 2}}) {
    cMesh mesh;
    mesh.allocVertices(c.vertices);
    mesh.allocTriangles(1, c.force32);
    EXPECT_EQ(mesh.m_index_kind, c.kind) << c.vertices;
    EXPECT_EQ(c.kind == 2, mesh.m_indices32 != nullptr);
  }
}

TEST(Mesh, FaceNormalsFaceTheViewerOfACounterClockwiseTriangle) {
  cMesh mesh;
  mesh.allocVertices(4);
  mesh.allocTriangles(2, false);
  mesh.m_positions[1] = {1, 0, 0, 1};
  mesh.m_positions[2] = {0, 1, 0, 1};
  mesh.m_positions[3] = {2, 0, 0, 1};
  const uint16_t indices[6] = {0, 1, 2, 0, 1, 3};  // the second is degenerate
  std::memcpy(mesh.m_indices16, indices, sizeof(indices));
  mesh.computeFaceNormals();
  // (1,0,0) x (0,1,0) = (0,0,1) for the counter-clockwise triangle. The collinear second triangle
  // gives a zero normal rather than NaN; w is 1 in both.
  expectVec(mesh.m_face_normals[0], 0, 0, 1, 1);
  expectVec(mesh.m_face_normals[1], 0, 0, 0, 1);
}

TEST(Mesh, TangentsOfAFlatQuadAreUnitAndAlongS) {
  cMesh mesh;
  mesh.createUnitQuad();
  mesh.computeFaceNormals();
  mesh.computeTangents();
  for (unsigned int v = 0; v < 4; ++v) {
    // The sign of x is not fixed, only that the tangent is unit length and lies along s.
    EXPECT_NEAR(std::fabs(mesh.m_tangents[v].x), 1.0f, 1e-6f);
    EXPECT_NEAR(mesh.m_tangents[v].y, 0.0f, 1e-6f);
    EXPECT_EQ(mesh.m_tangents[v].w, 0.0f);
  }
}

TEST(Mesh, TangentOfAVertexNoTriangleUsesIsZero) {
  cMesh mesh;
  buildSquare(&mesh, 1.0f, false);
  // Vertex 3 is now in no triangle, so nothing accumulates into its tangent.
  mesh.m_indices16[3] = 0;  // the second triangle becomes 0, 2, 0: vertex 3 unused
  mesh.m_indices16[4] = 2;
  for (unsigned int v = 0; v < 4; ++v) {
    // Texcoords equal the xy positions, so s grows along x and the used vertices get tangents
    // along x.
    mesh.m_texcoords[v] = {mesh.m_positions[v].x, mesh.m_positions[v].y, 0, 1};
  }
  mesh.computeFaceNormals();
  mesh.computeTangents();
  // An unused vertex gets a zero tangent instead of the result of normalising a zero vector.
  expectVec(mesh.m_tangents[3], 0, 0, 0, 0);
  EXPECT_NEAR(std::fabs(mesh.m_tangents[1].x), 1.0f, 1e-6f);
}

TEST(Mesh, PackedLayoutKeepsRegionsOfTakingPartArraysInOrder) {
  MeshDrawOptions options;
  options.use_normals = 1;
  // Each present array takes 10 * 16 = 160 bytes. Positions come first, then normals, so the total
  // is 320; absent arrays report -1.
  PackedLayout layout = Trelm_PackedLayout(options, 10);
  EXPECT_EQ(layout.positions, 0);
  EXPECT_EQ(layout.colors, -1);
  EXPECT_EQ(layout.normals, 160);
  EXPECT_EQ(layout.total, 320);
  options.use_tangents = 1;
  options.use_texcoords = 1;
  options.use_colors = 1;
  layout = Trelm_PackedLayout(options, 10);
  // With all arrays present, the order after positions is colours, normals, tangents, texcoords,
  // at steps of 160 up to 800.
  EXPECT_EQ(layout.colors, 160);
  EXPECT_EQ(layout.normals, 320);
  EXPECT_EQ(layout.tangents, 480);
  EXPECT_EQ(layout.texcoords, 640);
  EXPECT_EQ(layout.total, 800);
}

}  // namespace
