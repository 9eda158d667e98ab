// Particles against triangle meshes. A mesh is a surface without an inside,
// so a particle is judged by its path over the step, not by where it ends:
// a path that reaches the rest offset of a triangle on the side it comes
// from stops there, however fast the particle goes. Where triangles meet
// in a crease, the point put back on one may lie behind another, so the
// point is checked again against every triangle near the path and moved
// to the nearest point on the right side of all those it met (a few
// passes, one surface more each).
#include "px_particle_collision.h"

#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include <vector>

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

// A triangle near the path, and how the particle stood to it at the start.
struct NearTriangle {
  btVector3 t[3];
  btVector3 face;  // unit normal of its winding
  btVector3 up;    // towards the side the particle comes from
  btScalar s0;     // the particle's height over it on that side at the start
};

// The triangles within a box, with the side the particle comes from. Most
// particles meet a handful; more spill onto the heap.
class NearTriangles : public btTriangleCallback {
 public:
  explicit NearTriangles(const btVector3& from) : m_from(from) {}

  void processTriangle(btVector3* t, int, int) override {
    btVector3 face = (t[1] - t[0]).cross(t[2] - t[0]);
    btScalar twice_area = face.length();
    if (twice_area <= SIMD_EPSILON) return;
    NearTriangle near;
    near.t[0] = t[0];
    near.t[1] = t[1];
    near.t[2] = t[2];
    near.face = face / twice_area;
    btScalar s0 = near.face.dot(m_from - t[0]);
    near.up = s0 < 0 ? -near.face : near.face;
    near.s0 = btFabs(s0);
    if (m_count < kInline)
      m_inline[m_count] = near;
    else
      m_more.push_back(near);
    ++m_count;
  }

  void clear() {
    m_count = 0;
    m_more.clear();
  }
  int size() const { return m_count; }
  const NearTriangle& operator[](int i) const { return i < kInline ? m_inline[i] : m_more[size_t(i - kInline)]; }

 private:
  static constexpr int kInline = 16;
  btVector3 m_from;
  NearTriangle m_inline[kInline];
  std::vector<NearTriangle> m_more;
  int m_count = 0;
};

// A surface the particle must end on the right side of: n.p >= d.
struct Limit {
  btVector3 n;
  btScalar d;
};

// The first surface the path from `from` to `p` meets within the rest
// offset on its far side: the earliest triangle it reaches over, failing
// that the edge or corner `p` ends nearest within the offset of. Slack
// keeps a point just put on a surface from counting as behind it.
bool firstViolation(const NearTriangles& near, const btVector3& from, const btVector3& p, btScalar offset,
                    btScalar slack, Limit& limit) {
  bool crossed = false, touched = false;
  btScalar first = 0, nearest = 0;
  for (int i = 0; i < near.size(); ++i) {
    const NearTriangle& tri = near[i];
    btScalar s1 = tri.up.dot(p - tri.t[0]);
    if (s1 < offset - slack) {
      btScalar when = tri.s0 > offset ? (tri.s0 - offset) / (tri.s0 - s1) : 0;
      btVector3 at = from.lerp(p, when);
      if (onTriangle(at - tri.face * tri.face.dot(at - tri.t[0]), tri.t, tri.face, offset)) {
        if (!crossed || when < first) {
          crossed = true;
          first = when;
          limit.n = tri.up;
          limit.d = tri.up.dot(tri.t[0]) + offset;
        }
        continue;
      }
    }
    // No point of the triangle lies nearer than its plane.
    if (crossed || btFabs(s1) >= offset - slack) continue;
    // The path passed the triangle by but ends within the offset of its
    // edges or corners: out along the line from the nearest point.
    btVector3 closest = closestOnTriangle(p, tri.t[0], tri.t[1], tri.t[2]);
    btVector3 away = p - closest;
    btScalar distance = away.length();
    if (distance >= offset - slack || distance <= SIMD_EPSILON || (touched && distance >= nearest)) continue;
    touched = true;
    nearest = distance;
    limit.n = away / distance;
    limit.d = limit.n.dot(closest) + offset;
  }
  return crossed || touched;
}

// The point where the planes of the limits picked by `mask` meet that is
// nearest to `target`; false when they do not meet in one.
bool meetNearest(const Limit* limits, int count, unsigned mask, const btVector3& target, btVector3& out) {
  const Limit* picked[3] = {limits, limits, limits};
  int n = 0;
  for (int k = 0; k < count; ++k)
    if (mask & (1u << k)) picked[n++] = &limits[k];
  if (n == 1) {
    out = target + picked[0]->n * (picked[0]->d - picked[0]->n.dot(target));
    return true;
  }
  if (n == 2) {
    const btVector3 &n1 = picked[0]->n, &n2 = picked[1]->n;
    btScalar c = n1.dot(n2), det = 1 - c * c;
    if (det < btScalar(1e-6)) return false;
    btScalar r1 = picked[0]->d - n1.dot(target), r2 = picked[1]->d - n2.dot(target);
    out = target + n1 * ((r1 - c * r2) / det) + n2 * ((r2 - c * r1) / det);
    return true;
  }
  const btVector3 &n1 = picked[0]->n, &n2 = picked[1]->n, &n3 = picked[2]->n;
  btScalar det = n1.dot(n2.cross(n3));
  if (btFabs(det) < btScalar(1e-6)) return false;
  out = (n2.cross(n3) * picked[0]->d + n3.cross(n1) * picked[1]->d + n1.cross(n2) * picked[2]->d) / det;
  return true;
}

// The point nearest `target` on the right side of every limit: the
// nearest of the points where some of their planes meet that keeps to all.
bool nearestWithin(const Limit* limits, int count, const btVector3& target, btScalar slack, btVector3& out) {
  bool found = false;
  btScalar best = 0;
  for (unsigned mask = 1; mask < (1u << count); ++mask) {
    btVector3 candidate;
    if (!meetNearest(limits, count, mask, target, candidate)) continue;
    bool keeps = true;
    for (int k = 0; k < count && keeps; ++k) keeps = limits[k].n.dot(candidate) >= limits[k].d - slack;
    btScalar distance = (candidate - target).length2();
    if (!keeps || (found && distance >= best)) continue;
    found = true;
    best = distance;
    out = candidate;
  }
  return found;
}

bool within(const btVector3& p, const btVector3& lo, const btVector3& hi) {
  return p.x() >= lo.x() && p.y() >= lo.y() && p.z() >= lo.z() && p.x() <= hi.x() && p.y() <= hi.y() &&
         p.z() <= hi.z();
}

}  // namespace

bool meshContact(const ParticleCollider& c, const PxVec3& from, const PxVec3& to, PxReal restOffset,
                 ParticleContact& contact) {
  // Where the particle was against the mesh as the mesh stood then, and
  // where it would end against the mesh as it stands now: a mesh moving
  // past a particle crosses it as surely as the particle crossing the mesh.
  btVector3 a = c.toLocalAtStart * toBt(from), b = c.toLocal * toBt(to);
  // A point put back on one surface moves by at most the offset and the
  // path's length, and its path must be checked within the offset again.
  btScalar gather = 2 * restOffset + (b - a).length();
  btVector3 lo = a, hi = a;
  lo.setMin(b);
  hi.setMax(b);
  lo -= btVector3(gather, gather, gather);
  hi += btVector3(gather, gather, gather);
  NearTriangles near(a);
  c.mesh->processAllTriangles(&near, lo, hi);
  if (near.size() == 0) return false;

  // A little over float rounding at the particle's distance from the origin.
  const btScalar slack =
      btScalar(1e-3) * restOffset + btScalar(1e-6) * (1 + btFabs(b.x()) + btFabs(b.y()) + btFabs(b.z()));
  const btVector3 inset(restOffset, restOffset, restOffset);
  Limit limits[ParticleContact::kMaxNormals];
  int count = 0;
  btVector3 p = b;
  bool settled = false;
  for (int pass = 0; pass < 2 * ParticleContact::kMaxNormals; ++pass) {
    Limit next;
    if (!firstViolation(near, a, p, restOffset, slack, next)) {
      settled = true;
      break;
    }
    if (count == ParticleContact::kMaxNormals) break;
    limits[count++] = next;
    if (!nearestWithin(limits, count, b, slack, p)) break;
    // Far out of a narrow crease: the triangles near the new path too.
    if (!within(p, lo + inset, hi - inset)) {
      lo.setMin(p - inset * 2);
      hi.setMax(p + inset * 2);
      near.clear();
      c.mesh->processAllTriangles(&near, lo, hi);
    }
  }
  if (count == 0) return false;
  // Caught where no point keeps to every surface: the particle stays where
  // it was on the mesh, which is on the side it came from of all of them.
  if (!settled) p = a;
  contact.position = toPx(c.frame * p);
  for (int k = 0; k < count; ++k) contact.normals[k] = toPx(c.frame.getBasis() * limits[k].n);
  contact.normalCount = count;
  return true;
}

}  // namespace layer
}  // namespace physx
