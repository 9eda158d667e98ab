#include "logo_mesh_builder.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "logo_mesh.h"
#include "wordmark.h"

namespace {

struct Vec3 {
  double x, y, z;
};

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr double kHalfDepth = 0.075;                                 // the slab is 0.15 deep
constexpr double kCell = 1.9 / wordmark::kColumns;                   // edge of one wordmark cell
constexpr double kLeft = -0.95;                                      // wordmark spans x -0.95..0.95
constexpr double kTop = 0.5;                                         // top edge of the letters
constexpr double kBarTop = kTop - wordmark::kRows * kCell - 0.08;    // underline bar below the letters
constexpr double kBarBottom = kBarTop - 0.1;
constexpr int kSubdivisions = 5;  // quads per cell edge: gives the tessellation scene fine patches

// Triangle soup writer: every triangle gets three vertices of its own.
class Soup {
 public:
  // Adds a triangle facing `normal` (the winding is made counter-clockwise
  // around it); `uv` maps a position to its texture coordinate.
  template <typename UvOf>
  void triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, UvOf uv) {
    if (dot(cross(sub(b, a), sub(c, a)), normal) < 0) std::swap(b, c);
    for (const Vec3& p : {a, b, c}) {
      double u, v;
      uv(p, u, v);
      vertices_.push_back(LogoMeshVertex{float(p.x), float(p.y), float(p.z), float(normal.x), float(normal.y),
                                         float(normal.z), float(u), float(v)});
    }
  }
  template <typename UvOf>
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, UvOf uv) {
    triangle(a, b, c, normal, uv);
    triangle(a, c, d, normal, uv);
  }
  int triangles() const { return int(vertices_.size() / 3); }
  std::vector<LogoMeshVertex>& vertices() { return vertices_; }

 private:
  std::vector<LogoMeshVertex> vertices_;
};

void planarUv(const Vec3& p, double& u, double& v) {
  u = (p.x + 1.0) * 0.5;
  v = (p.y + 1.0) * 0.5;
}

// Side walls take their texture along the edge and across the depth, so no
// wall triangle has a degenerate texture mapping (tangents stay defined).
void wallAlongXUv(const Vec3& p, double& u, double& v) {
  u = (p.x + 1.0) * 0.5;
  v = 0.5 + p.z;
}
void wallAlongYUv(const Vec3& p, double& u, double& v) {
  u = (p.y + 1.0) * 0.5;
  v = 0.5 + p.z;
}

// Front and back faces of one wordmark cell, each as a grid of quads.
void addCellFaces(Soup& soup, double x0, double y0) {
  const double step = kCell / kSubdivisions;
  for (int j = 0; j < kSubdivisions; ++j) {
    for (int i = 0; i < kSubdivisions; ++i) {
      const double ax = x0 + i * step, bx = ax + step, ay = y0 + j * step, by = ay + step;
      for (double z : {kHalfDepth, -kHalfDepth}) {
        soup.quad({ax, ay, z}, {bx, ay, z}, {bx, by, z}, {ax, by, z}, {0, 0, z > 0 ? 1.0 : -1.0}, planarUv);
      }
    }
  }
}

// One side wall of a cell (an edge without a filled neighbour), split along
// the edge like the faces so that neighbouring patches meet.
void addCellWall(Soup& soup, Vec3 from, Vec3 to, Vec3 normal) {
  const bool along_x = from.y == to.y;
  for (int i = 0; i < kSubdivisions; ++i) {
    const double t0 = double(i) / kSubdivisions, t1 = double(i + 1) / kSubdivisions;
    const Vec3 a{from.x + (to.x - from.x) * t0, from.y + (to.y - from.y) * t0, 0};
    const Vec3 b{from.x + (to.x - from.x) * t1, from.y + (to.y - from.y) * t1, 0};
    soup.quad({a.x, a.y, -kHalfDepth}, {b.x, b.y, -kHalfDepth}, {b.x, b.y, kHalfDepth}, {a.x, a.y, kHalfDepth},
              normal, along_x ? wallAlongXUv : wallAlongYUv);
  }
}

void addWordmark(Soup& soup) {
  for (int row = 0; row < wordmark::kRows; ++row) {
    for (int column = 0; column < wordmark::kColumns; ++column) {
      if (!wordmark::filled(column, row)) continue;
      const double x0 = kLeft + column * kCell, x1 = x0 + kCell;
      const double y1 = kTop - row * kCell, y0 = y1 - kCell;
      addCellFaces(soup, x0, y0);
      if (!wordmark::filled(column - 1, row)) addCellWall(soup, {x0, y0, 0}, {x0, y1, 0}, {-1, 0, 0});
      if (!wordmark::filled(column + 1, row)) addCellWall(soup, {x1, y0, 0}, {x1, y1, 0}, {1, 0, 0});
      if (!wordmark::filled(column, row - 1)) addCellWall(soup, {x0, y1, 0}, {x1, y1, 0}, {0, 1, 0});
      if (!wordmark::filled(column, row + 1)) addCellWall(soup, {x0, y0, 0}, {x1, y0, 0}, {0, -1, 0});
    }
  }
}

// A face of the bar as a zigzag strip of exactly `count` triangles between
// its bottom and top edges: the strip is what makes the face count exact.
void addBarStrip(Soup& soup, int count, double z) {
  const int points = count + 2;
  const int bottom_points = (points + 1) / 2, top_points = points / 2;
  auto point = [&](int k) -> Vec3 {
    const bool bottom = k % 2 == 0;
    const int index = k / 2, n = bottom ? bottom_points : top_points;
    const double x = kLeft + (2.0 * -kLeft) * index / (n - 1);
    return {x, bottom ? kBarBottom : kBarTop, z};
  };
  for (int k = 0; k < count; ++k) soup.triangle(point(k), point(k + 1), point(k + 2), {0, 0, z > 0 ? 1.0 : -1.0}, planarUv);
}

void addBar(Soup& soup, int triangles) {
  const int strips = triangles - 8;  // four walls of two triangles each
  if (strips < 6) throw std::runtime_error("logo mesh: the wordmark leaves no room for the bar");
  addBarStrip(soup, strips - strips / 2, kHalfDepth);
  addBarStrip(soup, strips / 2, -kHalfDepth);
  const double r = -kLeft;
  auto wall = [&](Vec3 a, Vec3 b, Vec3 normal, void (*uv)(const Vec3&, double&, double&)) {
    soup.quad({a.x, a.y, -kHalfDepth}, {b.x, b.y, -kHalfDepth}, {b.x, b.y, kHalfDepth}, {a.x, a.y, kHalfDepth}, normal,
              uv);
  };
  wall({kLeft, kBarTop, 0}, {r, kBarTop, 0}, {0, 1, 0}, wallAlongXUv);
  wall({kLeft, kBarBottom, 0}, {r, kBarBottom, 0}, {0, -1, 0}, wallAlongXUv);
  wall({kLeft, kBarBottom, 0}, {kLeft, kBarTop, 0}, {-1, 0, 0}, wallAlongYUv);
  wall({r, kBarBottom, 0}, {r, kBarTop, 0}, {1, 0, 0}, wallAlongYUv);
}

template <typename T>
void append(Bytes& out, const T& value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

}  // namespace

Bytes buildLogoMesh() {
  static_assert(kLogoMeshVertexCount >= 3 * kLogoMeshFaceCount, "every face owns three vertices");
  Soup soup;
  addWordmark(soup);
  addBar(soup, kLogoMeshFaceCount - soup.triangles());
  if (soup.triangles() != kLogoMeshFaceCount) throw std::runtime_error("logo mesh: wrong face count");
  // The vertices past the last face are referenced by nothing; they still
  // hold valid data (centre of the logo, facing the viewer).
  while (int(soup.vertices().size()) < kLogoMeshVertexCount)
    soup.vertices().push_back(LogoMeshVertex{0, 0, float(kHalfDepth), 0, 0, 1, 0.5f, 0.5f});

  Bytes out;
  out.reserve(kLogoMeshBytes);
  for (const LogoMeshVertex& v : soup.vertices()) append(out, v);
  for (std::uint32_t f = 0; f < std::uint32_t(kLogoMeshFaceCount); ++f)
    append(out, LogoMeshFace{3 * f, 3 * f + 1, 3 * f + 2, 0});
  return out;
}
