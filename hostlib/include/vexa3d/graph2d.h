// A 2D line graph: two axes and curves of scalar samples, drawn in its own
// viewport with pixel coordinates (origin at the viewport's lower-left).
#pragma once

#include "vexa3d/api.h"
#include "vexa3d/math.h"
#include "vexa3d/node.h"

namespace vexa3d {

class VEXA3D_API Graph2d : public Object {
 public:
  Graph2d();
  ~Graph2d() override;
  int get_type() const override;
  void release_gpu_resources(Renderer* renderer) override;
  bool render(Renderer* renderer, Node* parent) override;

  void set_viewport(int x, int y, int width, int height);

  // A curve of at most samples values (oldest dropped first); its index, or
  // -1 when samples is 0 or there are kMaxCurves curves already.
  static const int kMaxCurves = 64;
  int create_curve(u64 samples);
  int get_num_curves() const { return m_num_curves; }
  void set_curve_color(int curve, float r, float g, float b, float a);
  void add_curve_scalar(int curve, float value);
  // Makes the values added so far part of the drawn line.
  void sync_curve_scalars(int curve);
  u64 get_curve_num_values(int curve) const;  // values drawn (synchronised)

  // Axes in the graph's pixel space (z, w ignored); curves span the x axis
  // and map the value range onto the y axis.
  void set_x_axis_position(const vec4& start, const vec4& end);
  void set_x_axis_color(const vec4& start, const vec4& end);
  void set_y_axis_position(const vec4& start, const vec4& end);
  void set_y_axis_color(const vec4& start, const vec4& end);
  void set_value_range(float min_value, float max_value);  // 0 to 100 by default

  // Called by every graph's render between its axes and its curves, null by
  // default. NOTE: the host draws graphs while plug-ins feed them from their
  // own threads; a probe that lingers there lets a plug-in's test see a
  // sample arrive in the middle of a draw.
  typedef void (*DrawProbe)(const Graph2d* graph);
  static void set_draw_probe(DrawProbe probe);

 private:
  struct Curve;
  Curve* find_curve(int curve) const;
  Viewport m_viewport;
  Curve* m_curves[kMaxCurves];
  int m_num_curves;
  vec4 m_x_axis[2], m_x_axis_color[2], m_y_axis[2], m_y_axis_color[2];
  float m_min_value, m_max_value;
};

}  // namespace vexa3d
