// Particles against triangle meshes. A mesh is a surface without an inside,
// so a particle is judged by its path over the step, not by where it ends:
// a path that reaches the rest offset of a triangle on the side it comes
// from stops there, however fast the particle goes.
#include "px_particle_collision.h"

#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

namespace physx {
namespace layer {

namespace {

// The point of triangle abc nearest to p.
btVector3 closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  btVector3 ab = b - a, ac = c - a, ap = p - a;
  btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  btVector3 bp = p - b;
  btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  btScalar vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  btVector3 cp = p - c;
  btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  btScalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  btScalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  btScalar denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// Whether p, on the plane of triangle t with its winding's unit normal
// `face`, lies within margin of the triangle; the margin closes the seams
// between neighbouring triangles.
bool onTriangle(const btVector3& p, const btVector3* t, const btVector3& face, btScalar margin) {
  for (int k = 0; k < 3; ++k) {
    btVector3 edge = t[(k + 1) % 3] - t[k];
    if (edge.cross(p - t[k]).dot(face) < -margin * edge.length()) return false;
  }
  return true;
}

// Finds, over the triangles it is shown, the earliest crossing of a rest
// offset surface along the path; failing that, the triangle the path's end
// lies deepest within the rest offset of.
class PathProbe : public btTriangleCallback {
 public:
  PathProbe(const btVector3& from, const btVector3& to, btScalar offset) : m_from(from), m_to(to), m_offset(offset) {}

  void processTriangle(btVector3* t, int, int) override {
    btVector3 face = (t[1] - t[0]).cross(t[2] - t[0]);
    btScalar twice_area = face.length();
    if (twice_area <= SIMD_EPSILON) return;
    face /= twice_area;
    // "Up" is the side the particle comes from.
    btScalar s0 = face.dot(m_from - t[0]);
    btVector3 up = s0 < 0 ? -face : face;
    s0 = btFabs(s0);
    btScalar s1 = up.dot(m_to - t[0]);
    if (!crosses(t, face, up, s0, s1)) touches(t);
  }

  bool found() const { return m_crossed || m_touched; }
  // Where the particle ends instead, and the surface normal there.
  void result(btVector3& position, btVector3& normal) const {
    position = m_position;
    normal = m_normal;
  }

 private:
  // The path reaches the offset surface over the triangle: the particle
  // ends on that surface, keeping its motion along it.
  bool crosses(const btVector3* t, const btVector3& face, const btVector3& up, btScalar s0, btScalar s1) {
    if (s1 >= m_offset) return false;
    btScalar when = s0 > m_offset ? (s0 - m_offset) / (s0 - s1) : 0;
    btVector3 at = m_from.lerp(m_to, when);
    if (!onTriangle(at - face * face.dot(at - t[0]), t, face, m_offset)) return false;
    if (m_crossed && when >= m_when) return true;
    m_crossed = true;
    m_when = when;
    m_position = m_to + up * (m_offset - s1);
    m_normal = up;
    return true;
  }

  // The path passed the triangle by, but ends within the offset of its
  // edges or corners: out along the line from the nearest point.
  void touches(const btVector3* t) {
    if (m_crossed) return;
    btVector3 nearest = closestOnTriangle(m_to, t[0], t[1], t[2]);
    btVector3 away = m_to - nearest;
    btScalar distance = away.length();
    if (distance >= m_offset || distance <= SIMD_EPSILON || (m_touched && distance >= m_distance)) return;
    m_touched = true;
    m_distance = distance;
    m_normal = away / distance;
    m_position = nearest + m_normal * m_offset;
  }

  btVector3 m_from, m_to;
  btScalar m_offset;
  bool m_crossed = false, m_touched = false;
  btScalar m_when = 0, m_distance = 0;
  btVector3 m_position, m_normal;
};

}  // namespace

bool meshContact(const ParticleCollider& c, const PxVec3& from, const PxVec3& to, PxReal restOffset,
                 PxVec3& position, PxVec3& normal) {
  btTransform frame = toBt(c.pose);
  btTransform local = frame.inverse();
  btVector3 a = local * toBt(from), b = local * toBt(to);
  btVector3 reach(restOffset, restOffset, restOffset);
  btVector3 lo = a, hi = a;
  lo.setMin(b);
  hi.setMax(b);
  PathProbe probe(a, b, restOffset);
  c.mesh->processAllTriangles(&probe, lo - reach, hi + reach);
  if (!probe.found()) return false;
  btVector3 p, n;
  probe.result(p, n);
  position = toPx(frame * p);
  normal = toPx(frame.getBasis() * n);
  return true;
}

}  // namespace layer
}  // namespace physx
