#include "plugin_drive.h"

#include "vexa3d/log_mgr.h"
#include "vexa3d/math.h"
#include "vexa3d/opencl_plugin.h"
#include "vexa3d/physx.h"

namespace kova_host {

namespace {

vexa3d::LogMgr* host_log() { return vexa3d::LogMgr::get(); }

void list_opencl(vexa3d::OpenCLPlugin* cl) {
  int platforms = 0;
  if (!cl->get_num_platforms(&platforms)) {
    host_log()->tracef("host: OpenCL plug-in lists no platform");
    return;
  }
  for (int p = 0; p < platforms && p < 64; ++p) {
    char vendor[128] = "", name[128] = "", version[128] = "";
    cl->get_platform_info(static_cast<vexa3d::u32>(p), vendor, name, version);
    int devices = 0;
    cl->get_num_devices(static_cast<vexa3d::u32>(p), &devices);
    host_log()->tracef("host: OpenCL platform %d: %s (%s, %s), %d device(s)", p, name, vendor,
                       version, devices);
    for (int d = 0; d < devices && d < 64; ++d) {
      char dev_name[128] = "";
      cl->get_device_info_strings(static_cast<vexa3d::u32>(p), static_cast<vexa3d::u32>(d),
                                  nullptr, dev_name, nullptr, nullptr);
      host_log()->tracef("host: - device %d: %s", d, dev_name);
    }
  }
}

}  // namespace

void PluginDrive::begin() {
  switch (m_plugin->get_type()) {
    case vexa3d::PLUGIN_TYPE_OPENCL:
      list_opencl(static_cast<vexa3d::OpenCLPlugin*>(m_plugin));
      break;
    case vexa3d::PLUGIN_TYPE_PHYSX: {
      vexa3d::PhysX* physx = static_cast<vexa3d::PhysX*>(m_plugin);
      m_scene = physx->create_scene(false, 0.2f);
      const int material = physx->create_material(0.5f, 0.5f, 0.6f);
      physx->create_plane(m_scene, 0.0f, 1.0f, 0.0f, 0.0f, material);
      m_ball = physx->create_sphere(m_scene, 0.5f, 0.0f, 5.0f, 0.0f, 1.0f, material);
      host_log()->tracef("host: PhysX scene %d, ball actor %d", m_scene, m_ball);
      break;
    }
    default:
      break;
  }
}

void PluginDrive::frame(float dt_s, int frame_index) {
  if (m_plugin->get_type() != vexa3d::PLUGIN_TYPE_PHYSX || m_ball < 0) return;
  vexa3d::PhysX* physx = static_cast<vexa3d::PhysX*>(m_plugin);
  physx->run_simulation(m_scene, dt_s, 1.0f / 60.0f);
  if (frame_index % 30 == 0) {
    vexa3d::vec4 position;
    if (physx->actor_get_position(m_ball, &position)) {
      host_log()->tracef("host: frame %d ball at (%.2f, %.2f, %.2f)", frame_index, position.x,
                         position.y, position.z);
    }
  }
}

void PluginDrive::end() {
  if (m_plugin->get_type() == vexa3d::PLUGIN_TYPE_PHYSX) {
    vexa3d::PhysX* physx = static_cast<vexa3d::PhysX*>(m_plugin);
    physx->release_all_actors();
    physx->release_all_materials();
    physx->release_all_scenes();
  }
  m_ball = -1;
}

}  // namespace kova_host
