// The Julia4D OpenCL renderer.
// FIXME: the renderer is not built yet; initialisation and compute answer
// false and the setters do nothing. Cleanup already releases the OpenCL
// catalogue and runtime, as the finished renderer's cleanup will.
#include "demo_lib.h"

bool DemoLib::julia4d_init_from_file(vexa3d::Renderer*, vexa3d::RenderWindow*, vexa3d::u64,
                                     vexa3d::u64, vexa3d::u64, const char*, bool,
                                     vexa3d::Texture*, float) {
  return false;
}

bool DemoLib::julia4d_init_from_source(vexa3d::Renderer*, vexa3d::RenderWindow*, vexa3d::u64,
                                       vexa3d::u64, vexa3d::u64, const char*, vexa3d::u64, bool,
                                       vexa3d::Texture*, float) {
  return false;
}

bool DemoLib::julia4d_cleanup() {
  release_cl_catalogue();
  return true;
}

bool DemoLib::julia4d_compute(vexa3d::Renderer*, float, vexa3d::Texture*) { return false; }

void DemoLib::julia4d_update_render_params(int, int, int, int, float, int) {}

void DemoLib::julia4d_update_global_params(int, bool) {}

void DemoLib::julia4d_set_current_cl_platform(vexa3d::u64) {}

void DemoLib::julia4d_update_device_params(vexa3d::u64, const float (*)[4], float) {}

void DemoLib::julia4d_update_light_params(const float (*)[3]) {}

void DemoLib::julia4d_update_camera_params(const float (*)[3], const float (*)[3]) {}

void DemoLib::julia4d_update_mu_params(const float (*)[4]) {}
