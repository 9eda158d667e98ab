// Prints the median frame time (of 20 frames, after 3 warm-up frames) of
//   - one full-screen textured quad, and
//   - a torus of about 100,000 triangles drawn from one packed buffer,
// at 512x512 in a level-4 render window.
//   glframe_bench [frames]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "glframework/mesh.h"
#include "glframework/render_window.h"
#include "glframework/scene_math.h"
#include "glframework/screen_quad.h"
#include "glframework/texture.h"
#include "glframework/trelm_timer.h"

namespace {

// One size serves as the client area, the viewport and the texture's width and height, so the quad
// and the frame buffer match pixel for pixel.
const int kSize = 512;
const int kWarmUpFrames = 3;
const int kTorusSegments = 224;  // 2 * 224^2 = 100,352 triangles

HWND openWindow() {
  WNDCLASSA wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KovaGlframeBench";
  RegisterClassA(&wc);
  // AdjustWindowRect grows this rectangle by the caption and borders, so the window created from
  // its width and height has a client area of exactly kSize x kSize.
  RECT rect = {0, 0, kSize, kSize};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowA(wc.lpszClassName, "glframe bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                       rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                       wc.hInstance, nullptr);
}

// Median wall time of one frame in milliseconds: draw, finish, swap.
double medianFrameMs(Trelm_RenderWindow* window, int frames, const std::function<void()>& draw) {
  cTimer timer;
  std::vector<double> times;
  // Warm-up frames are drawn like the rest but not recorded, so times holds exactly `frames`
  // entries; main keeps that at least one, so the median index is valid, and for an even count
  // such as 20 it takes the upper of the two middle values, index 10.
  for (int f = 0; f < kWarmUpFrames + frames; ++f) {
    const int64_t begin = timer.getElapsedTimeUs();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    // Without glFinish the timer would stop once commands are queued, not when the drawing is
    // done; the swap is inside the timed span as well.
    glFinish();
    window->swapBuffers();
    if (f >= kWarmUpFrames) times.push_back((timer.getElapsedTimeUs() - begin) / 1000.0);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  HWND hwnd = openWindow();
  Trelm_RenderWindow window;
  if (!hwnd || !window.create(hwnd, kSize, kSize, 4, "Off", false)) {
    std::fprintf(stderr, "glframe_bench: no level-4 render window\n");
    return 1;
  }
  // Vsync is off so swapBuffers does not wait for the display refresh, which would otherwise cap
  // every frame time.
  window.setVSync(false);
  glViewport(0, 0, kSize, kSize);
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  cTexture texture;
  texture.allocRGB(kSize, kSize);
  // The fixed seed gives the same texture contents on every run; the loop writes three bytes per
  // texel, 786,432 bytes at 512 x 512.
  std::srand(1);
  for (int i = 0; i < kSize * kSize * 3; ++i) texture.m_rgb_data[i] = std::rand() & 0xFF;
  texture.createTexture(true, true, 1.0f);
  cScreenQuad quad;
  const double quad_ms = medianFrameMs(&window, frames, [&] {
    // Texturing is switched on only around the quad, so the torus pass below draws untextured.
    glEnable(GL_TEXTURE_2D);
    quad.drawCentered(kSize, kSize, kSize, kSize);
    glDisable(GL_TEXTURE_2D);
  });
  std::printf("full-screen textured quad, %dx%d: median %.2f ms of %d frames\n", kSize, kSize,
              quad_ms, frames);

  cMesh torus;
  torus.createTorus(1.0f, 0.4f, kTorusSegments);
  MeshDrawOptions options;
  options.use_normals = 1;
  float projection[16], view[16];
  // The aspect ratio is 1.0 because the viewport is square.
  makePerspective(projection, 60.0f, 1.0f, 0.1f, 100.0f, 0.0f);
  const float target[3] = {0, 0, 0}, eye[3] = {0, 2, 3}, up[3] = {0, 1, 0};
  makeLookAt(target, eye, up, view);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  // The view matrix goes on the modelview stack with no model transform, so the torus is drawn at
  // the origin the camera looks at from (0, 2, 3).
  glLoadMatrixf(view);
  // The depth test relies on the depth buffer that medianFrameMs clears each frame.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const double mesh_ms = medianFrameMs(&window, frames, [&] { torus.drawVBO(options); });
  std::printf("torus of %u triangles, packed buffer, %dx%d: median %.2f ms of %d frames\n",
              torus.m_triangle_count, kSize, kSize, mesh_ms, frames);

  // GL objects are released before the render window is destroyed, and the Win32 window last.
  torus.destroy();
  texture.destroy();
  window.destroy();
  DestroyWindow(hwnd);
  return 0;
}
