// A pool of points drawn as GL points. Its data record is read and written in
// place by plug-ins; the offsets noted are part of the interface.
#pragma once

#include <cstddef>

#include "vexa3d/api.h"
#include "vexa3d/math.h"
#include "vexa3d/node.h"

namespace vexa3d {

struct VertexPoolData {
  u64 size;               // 0x00: points in the pool
  u64 capacity;           // 0x08
  float point_size;       // 0x10: pixels
  u32 reserved_14;        // 0x14
  vec4* colors;           // 0x18: RGBA per point
  u8 reserved_20[0x30];   // 0x20
  u8 colors_changed;      // 0x50
  u8 positions_plain;     // 0x51: positions are a plain array of 3-float vectors
  u8 positions_changed;   // 0x52
  u8 reserved_53[5];      // 0x53
  u64 reserved_58[2];     // 0x58
  vec3* positions;        // 0x68: x, y, z per point
};

static_assert(offsetof(VertexPoolData, positions_plain) == 0x51, "vertex pool layout");
static_assert(offsetof(VertexPoolData, positions) == 0x68, "vertex pool layout");

class VEXA3D_API VertexPool : public Object {
 public:
  VertexPool();
  ~VertexPool() override;
  int get_type() const override;
  bool render(Renderer* renderer, Node* parent) override;

  // Makes size points at the origin, white. False when too big.
  bool create(u64 size);
  u64 get_pool_size() const { return m_data.size; }
  VertexPoolData* get_vertex_pool_data() { return &m_data; }
  // (x, y, z, 1); (0, 0, 0, 0) past the end.
  vec4 get_vertex_position(u64 index) const;
  // Ignored past the end.
  void set_vertex_position(u64 index, const vec4& position);
  void set_vertex_color(u64 index, const vec4& color);

 private:
  void free_arrays();
  VertexPoolData m_data;
};

}  // namespace vexa3d
