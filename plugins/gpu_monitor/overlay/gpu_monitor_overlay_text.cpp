// The overlay's text lines: each GPU's name, core temperature and usage,
// headed by the connected overclocking tool, drawn at once with a bitmap
// font (v2) or gathered into the font's vertex buffer (v3).
#include <cstdio>

#include "gpu_monitor_kosm.h"
#include "hw_monitor_values.h"
#include "vexa3d/font.h"
#include "vexa3d/gpu_program.h"
#include "whole_reading.h"

namespace {

// Vertical gap between text rows in the v2 path; both paths also place the header one gap above
// the first row.
const int kTextLineStep = 15;
// The usage column's offset from the box's x in the v2 path.
const int kUsageColumn = 120;
// The usage column's offset from text_x in the v3 path.
const int kUsageColumnV3 = 300;

// "Connected to <tool>" while a tool's block is connected, else null.
const char* header_text(uint32_t signature, char* buffer, size_t size) {
  // A signature of 0 means no tool block, so the lookup is skipped; an unknown signature also
  // yields null and no header.
  const HwMonitorTool* tool = signature ? hw_monitor_tool(signature) : nullptr;
  if (!tool) return nullptr;
  // snprintf cuts the text to fit the caller's buffer (64 bytes at both call sites) and always
  // terminates it.
  std::snprintf(buffer, size, "Connected to %s", tool->display_name);
  return buffer;
}

}  // namespace

bool GpuMonitorKOSM::draw_gpu_data_v2(vexa3d::Renderer* renderer, int x, int y, int width, int height,
                                      vexa3d::RenderWindow* window, vexa3d::Font* font) {
  // The text is drawn only after the graph itself has been drawn; with no GPUs, or if that fails,
  // nothing more is drawn and the result is false.
  if (m_gpus.size() == 0 || !draw_gpu_data(renderer, x, y, width, height)) return false;
  // Without a window or font only the graph is drawn, which still counts as success.
  if (!window || !font) return true;
  // These calls, with restore_active_program at the end, bracket the bitmap text, which is drawn
  // with program 0 active.
  renderer->get_active_program();
  renderer->set_active_program(0);
  // Turns the box's y into the font's row coordinate: for a 720-high viewport, y 20 and height
  // 200, ty is 500.
  int ty = m_viewport.height - y - height;
  const int tx = x + 10;
  char header[64];
  if (header_text(m_shm_signature, header, sizeof header))
    font->bitmap_font_win32_renderf(renderer, window, tx, ty - kTextLineStep, 1, 1, 1, 1, "%s", header);
  // GPUs are numbered from index + 1, so skipping an inactive GPU leaves a gap in the numbers.
  for (u64 i = 0; i < m_gpus.size(); ++i) {
    const GpuData* gpu = m_gpus.at(i);
    if (!gpu->active) continue;
    const float* c = gpu->curve_color;
    if (gpu->has_temperature) {
      // The literal is split so that the C is not read as part of the \xB0 hex escape.
      font->bitmap_font_win32_renderf(renderer, window, tx, ty, c[0], c[1], c[2], c[3], "- GPU%d: %s - core:%d\xB0" "C",
                                      static_cast<int>(i + 1), gpu->fullname, whole_reading(gpu->core_temp));
      // ty moves down only for lines that were drawn, so the usage value takes its own row under
      // the temperature.
      ty += kTextLineStep;
    }
    if (gpu->has_usage) {
      font->bitmap_font_win32_renderf(renderer, window, x + kUsageColumn, ty, c[0], c[1], c[2], c[3], "%d%%",
                                      whole_reading(gpu->core_usage));
      ty += kTextLineStep;
    }
  }
  renderer->restore_active_program();
  return true;
}

bool GpuMonitorKOSM::draw_gpu_data_v3(vexa3d::Renderer* renderer, int x, int y, int width, int height,
                                      vexa3d::Font* font, vexa3d::GpuProgram* program, vexa3d::Camera* camera,
                                      float scale, int text_x, int text_y, int line_step) {
  if (m_gpus.size() == 0 || !draw_gpu_data(renderer, x, y, width, height)) return false;
  if (!font) return true;
  // Called before the texts are gathered into the font's batch.
  font->bm_draw_reset();
  int ty = text_y;
  char header[64];
  if (header_text(m_shm_signature, header, sizeof header))
    font->bm_draw_text_2d(text_x, ty - kTextLineStep, 1, 1, 1, 1, header);
  for (u64 i = 0; i < m_gpus.size(); ++i) {
    const GpuData* gpu = m_gpus.at(i);
    if (!gpu->active) continue;
    const float* c = gpu->curve_color;
    if (gpu->has_temperature) {
      font->bm_draw_text_2df(text_x, ty, c[0], c[1], c[2], c[3], "- GPU%d: %s - core:%d degC",
                             static_cast<int>(i + 1), gpu->fullname, whole_reading(gpu->core_temp));
      ty += line_step;
    }
    if (gpu->has_usage) {
      font->bm_draw_text_2df(text_x + kUsageColumnV3, ty, c[0], c[1], c[2], c[3], "%d%%", whole_reading(gpu->core_usage));
      ty += line_step;
    }
  }
  // The gathered text goes into the vertex buffer; with no program it is kept there but not
  // rendered, and the call still succeeds.
  font->bm_update_vb(renderer, false);
  font->set_scale(scale, scale, scale);
  if (!program) return true;
  if (camera) camera->bind(renderer, true, false, true, true, false);
  renderer->set_depth_test(false);
  renderer->get_active_program();
  renderer->set_active_program(0);
  renderer->set_blending(true);
  // Factors ONE and ONE add the text's colour onto what is already drawn.
  renderer->set_blend_factors(vexa3d::BLEND_FACTOR_ONE, vexa3d::BLEND_FACTOR_ONE);
  program->bind(renderer);
  font->bm_render_vb(renderer);
  // Depth test goes back on and blending off after the text, and the program is restored last.
  renderer->set_depth_test(true);
  renderer->set_blending(false);
  renderer->restore_active_program();
  return true;
}
