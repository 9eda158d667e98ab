/*
 * Draws textured or coloured quads in screen space with fixed-function OpenGL immediate mode.
 * drawFullscreen and drawCentered each push all attributes, set a viewport and a projection in
 * m_matrix, and run beginScreenPass, which loads it and turns depth and culling off, then
 * endScreenPass, whose pop undoes the push. draw only emits the four stored corners.
 */
#include "glframework/screen_quad.h"

#include <windows.h>
#include <GL/gl.h>

namespace {

const int kTriangleCorners[6] = {0, 1, 2, 2, 3, 0};

// Orthographic map of 0..1 on x and y to clip space -1..1 (x' = 2x - 1), the same as makeOrtho(0,
// 1, 0, 1, -1, 1).
void unitProjection(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = 2.0f;
  m[5] = 2.0f;
  m[10] = -1.0f;
  m[12] = -1.0f;
  m[13] = -1.0f;
  m[14] = -0.0f;
  m[15] = 1.0f;
}

}  // namespace

void Trelm_CenteredProjection(int viewport_width, int viewport_height, float* m) {
  // Integer halving: a width of 101 gives left -50 and right 50, so the x scale is 2 / 100.
  const double left = -(viewport_width / 2);
  const double right = viewport_width / 2;
  const double bottom = -(viewport_height / 2);
  const double top = viewport_height / 2;
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = static_cast<float>(2.0 / (right - left));
  m[5] = static_cast<float>(2.0 / (top - bottom));
  m[10] = -1.0f;
  m[12] = static_cast<float>(-(right + left) / (right - left));
  m[13] = static_cast<float>(-(top + bottom) / (top - bottom));
  m[14] = -0.0f;
  m[15] = 1.0f;
}

cScreenQuad::cScreenQuad() : m_matrix(), m_matrix_dirty(true) {
  for (int i = 0; i < 4; ++i) {
    m_positions[i] = {0, 0, 0, 1};
    m_colors[i] = {0, 0, 0, 1};
  }
}

void cScreenQuad::draw() {
  glBegin(GL_TRIANGLES);
  // Two triangles, 0-1-2 and 2-3-0, cover the quad; each colour is set before its vertex because
  // glVertex takes the current colour.
  for (int corner : kTriangleCorners) {
    const vec4& c = m_colors[corner];
    const vec4& p = m_positions[corner];
    glColor4f(c.x, c.y, c.z, c.w);
    glVertex4f(p.x, p.y, p.z, p.w);
  }
  glEnd();
}

void cScreenQuad::beginScreenPass() {
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(m_matrix);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glColor4f(1, 1, 1, 0);
}

void cScreenQuad::endScreenPass() {
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // Restores everything the caller's glPushAttrib saved, so beginScreenPass and endScreenPass must
  // run between such a push and this pop.
  glPopAttrib();
}

bool cScreenQuad::drawFullscreen(int width, int height, int x, int y) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(x, y, width, height);
  // The unit projection is rebuilt only while the flag is set; the constructor sets it.
  if (m_matrix_dirty) {
    unitProjection(m_matrix);
    m_matrix_dirty = false;
  }
  beginScreenPass();
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0); glVertex2f(0, 0);
  glTexCoord2f(0, 1); glVertex2f(0, 1);
  glTexCoord2f(1, 1); glVertex2f(1, 1);
  glTexCoord2f(1, 0); glVertex2f(1, 0);
  glEnd();
  endScreenPass();
  return true;
}

bool cScreenQuad::drawCentered(int viewport_width, int viewport_height, int quad_width,
                               int quad_height) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(0, 0, viewport_width, viewport_height);
  Trelm_CenteredProjection(viewport_width, viewport_height, m_matrix);
  m_matrix_dirty = false;
  beginScreenPass();
  const float hw = static_cast<float>(quad_width / 2);
  const float hh = static_cast<float>(quad_height / 2);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0); glVertex2f(-hw, -hh);
  glTexCoord2f(0, 1); glVertex2f(-hw, hh);
  glTexCoord2f(1, 1); glVertex2f(hw, hh);
  glTexCoord2f(1, 0); glVertex2f(hw, -hh);
  glEnd();
  endScreenPass();
  return true;
}
