// Prints the median time (of N frames, after 3 warm-up frames) of drawing,
// through the host engine library at 256x256:
//   - a torus of 2 * 128^2 triangles drawn as 10 shells (the fur plug-in's
//     pattern: one program, geometry bound once, a uniform per shell),
//   - a 2D graph of 4 curves of 400 samples,
//   - 20 lines of buffered bitmap text.
//   host_render_bench [frames]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "vexa3d/vexa3d.h"

using namespace vexa3d;

namespace {

// Width and height of the window, the viewports and the ortho projection.
const int kSize = 256;
// Frames drawn before timing begins; their times are dropped.
const int kWarmUpFrames = 3;

// Each vertex is pushed out along its normal by FurLength, so every shell is the torus inflated;
// shells 0 to 9 use 0.0 to 0.18.
const char kVertex[] =
    "#version 150\n"
    "in vec4 vexa3d_Position;\n"
    "in vec4 vexa3d_Normal;\n"
    "uniform mat4 vexa3d_ModelViewProjectionMatrix;\n"
    "uniform float FurLength;\n"
    "void main() { gl_Position = vexa3d_ModelViewProjectionMatrix *\n"
    "  vec4(vexa3d_Position.xyz + vexa3d_Normal.xyz * FurLength, 1.0); }\n";
// Every shell is drawn in one constant colour with alpha 0.2.
const char kPixel[] =
    "#version 150\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = vec4(1.0, 0.5, 0.1, 0.2); }\n";

// The stop time is read after `finish` and before `swap_buffers`, so the swap is outside each
// frame's time. The median is element size / 2 of the sorted times: with 20 frames it is index 10,
// the upper of the two middle values.
double median_ms(Renderer* renderer, int frames, const std::function<void()>& draw) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> times;
  for (int i = 0; i < kWarmUpFrames + frames; ++i) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    renderer->clear(true, true, false);
    draw();
    renderer->finish();
    QueryPerformanceCounter(&end);
    renderer->swap_buffers();
    if (i >= kWarmUpFrames) {
      times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart);
    }
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // At least one timed frame, so `median_ms` never indexes an empty vector.
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  RenderWindow window;
  RenderWindowParams params;
  params.width = params.height = kSize;
  params.title = "host render bench";
  if (!window.create(params)) {
    std::fprintf(stderr, "no window: %s\n", window.get_error());
    return 1;
  }
  Renderer renderer;
  // An initialisation failure exits with status 1 and no message.
  if (!renderer.init(&window)) return 1;

  Camera* camera = new Camera();
  camera->set_viewport(0, 0, kSize, kSize);
  camera->build_projection_perspective(60.0f, 1.0f, 0.1f, 100.0f, true);
  camera->set_view_params(vec4(0, 0, 6, 1), vec4(0, 0, 0, 1), vec4(0, 1, 0, 0), true);
  MeshTorus* torus = new MeshTorus();
  // The printed triangle count comes from `get_num_faces` after `build`, not from these
  // parameters.
  torus->set_build_params(1.5f, 0.5f, 128);
  torus->build(nullptr);
  GpuProgram* program = GpuProgramMgr::get()->create_gpu_program_from_shaders(
      &renderer, kVertex, kPixel, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The program exits if the shaders did not yield a valid program.
  if (program == nullptr || !program->is_valid()) return 1;
  torus->set_gpu_program(program);
  // The geometry is bound once by `render_geometry_begin` and unbound by `render_geometry_end`;
  // between the two, only the FurLength uniform changes from shell to shell.
  const double shells_ms = median_ms(&renderer, frames, [&] {
    camera->bind(&renderer, true, false, true, true, false);
    torus->render_geometry_begin(&renderer);
    for (int i = 0; i < 10; ++i) {
      program->set_uniform_1f(&renderer, "FurLength", 0.02f * i);
      torus->render_geometry(&renderer);
    }
    torus->render_geometry_end(&renderer);
  });

  Graph2d* graph = new Graph2d();
  graph->set_viewport(0, 0, kSize, kSize);
  graph->set_x_axis_position(vec4(10, 10, 0, 1), vec4(246, 10, 0, 1));
  graph->set_y_axis_position(vec4(10, 10, 0, 1), vec4(10, 246, 0, 1));
  for (int c = 0; c < 4; ++c) {
    const int curve = graph->create_curve(400);
    // Curve c takes values from 50 + 10c to 66 + 10c in a sawtooth of period 17: curve 0 goes 50,
    // 51, ... 66, then back to 50.
    for (int i = 0; i < 400; ++i) graph->add_curve_scalar(curve, 50.0f + 10.0f * c + (i % 17));
    // Called once after all 400 samples of the curve have been added.
    graph->sync_curve_scalars(curve);
  }
  const double graph_ms = median_ms(&renderer, frames, [&] { graph->render(&renderer, nullptr); });

  Font* font = new Font();
  if (!font->create_win32_bitmap_font(&renderer, &window, "Arial", 12, false)) return 1;
  Camera* ortho = new Camera();
  ortho->set_viewport(0, 0, kSize, kSize);
  // Maps pixel coordinates 0 to 256 on both axes, so the text positions below are given in pixels.
  ortho->build_projection_ortho(0, kSize, 0, kSize, 1, -1, true);
  const double text_ms = median_ms(&renderer, frames, [&] {
    ortho->bind(&renderer, true, false, true, true, true);
    // The 20 lines are queued after a reset, uploaded once by `bm_update_vb` and drawn in one
    // `bm_render_vb`; the lines start at y = 4 and step by 12, so the last one is at 232.
    font->bm_draw_reset();
    for (int line = 0; line < 20; ++line) {
      font->bm_draw_text_2df(4, 4 + 12 * line, 1, 1, 1, 1, "- GPU%d: KOVA test board - core:%d degC", line, 60 + line);
    }
    font->bm_update_vb(&renderer, false);
    // Alpha blending is on only around the text draw and is switched off afterwards, so the next
    // frame's clear and draw start with it off.
    renderer.set_blending(true);
    renderer.set_blend_factors(BLEND_FACTOR_SRC_ALPHA, BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    font->bm_render_vb(&renderer);
    renderer.set_blending(false);
  });

  std::printf("renderer: %s\n", renderer.get_gl_renderer());
  std::printf("torus shells (10 x %u triangles): %.2f ms/frame\n", torus->get_mesh_data()->get_num_faces(), shells_ms);
  std::printf("graph (4 curves x 400 samples):   %.2f ms/frame\n", graph_ms);
  std::printf("buffered text (20 lines):          %.2f ms/frame\n", text_ms);

  GpuProgramMgr::get()->release_gpu_program(&renderer, program, 0);
  font->release(&renderer, nullptr);
  ortho->release(&renderer, nullptr);
  graph->release(&renderer, nullptr);
  torus->release(&renderer, nullptr);
  camera->release(&renderer, nullptr);
  return 0;
}
