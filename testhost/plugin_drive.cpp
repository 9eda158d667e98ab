#include "plugin_drive.h"

#include "demo_lib_drive.h"
#include "demo_lib_plugin.h"
#include "gpu_monitor.h"
#include "gpu_monitor_drive.h"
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
      const vexa3d::u32 pu = static_cast<vexa3d::u32>(p), du = static_cast<vexa3d::u32>(d);
      char dev_name[128] = "";
      cl->get_device_info_strings(pu, du, nullptr, dev_name, nullptr, nullptr);
      host_log()->tracef("host: - device %d: %s", d, dev_name);
      int type = 0, units = 0, clock = 0;
      if (cl->get_device_type(pu, du, &type) &&
          cl->get_device_compute_info(pu, du, &units, &clock, nullptr)) {
        host_log()->tracef("host:   type %d, %d unit(s) @ %d MHz, %llu bytes, %llu extension(s)",
                           type, units, clock,
                           static_cast<unsigned long long>(cl->get_device_global_mem_size(pu, du)),
                           static_cast<unsigned long long>(cl->get_num_device_extensions(pu, du)));
      }
    }
  }
}

// The demo-objects plug-in's OpenCL catalogue, which the scripts choose
// devices from.
void list_demo_lib_catalogue(DemoLibPlugin* demo) {
  vexa3d::u64 platforms = 0;
  if (!demo->get_num_cl_platforms(&platforms) || platforms == 0) {
    host_log()->tracef("host: DemoLib lists no OpenCL platform");
    return;
  }
  for (vexa3d::u64 p = 0; p < platforms && p < 64; ++p) {
    char name[128] = "";
    vexa3d::u64 devices = 0, gpus = 0, cpus = 0;
    demo->get_cl_platform_name(p, name);
    demo->get_num_cl_devices(p, &devices);
    demo->get_num_cl_devices_by_type(p, DemoLibPlugin::ClDeviceKind_Gpu, &gpus);
    demo->get_num_cl_devices_by_type(p, DemoLibPlugin::ClDeviceKind_Cpu, &cpus);
    host_log()->tracef("host: DemoLib OpenCL platform %llu: %s, %llu device(s): %llu GPU, %llu CPU",
                       static_cast<unsigned long long>(p), name,
                       static_cast<unsigned long long>(devices),
                       static_cast<unsigned long long>(gpus), static_cast<unsigned long long>(cpus));
    for (vexa3d::u64 d = 0; d < devices && d < 64; ++d) {
      char dev_name[128] = "";
      int type = 0;
      vexa3d::u64 units = 0, clock = 0;
      demo->get_cl_device_name(p, d, dev_name);
      demo->get_cl_device_type(p, d, &type);
      demo->get_cl_device_config(p, d, &units, &clock);
      host_log()->tracef("host: - DemoLib device %llu: %s, type %d, %llu unit(s) @ %llu MHz",
                         static_cast<unsigned long long>(d), dev_name, type,
                         static_cast<unsigned long long>(units),
                         static_cast<unsigned long long>(clock));
    }
  }
}

// The GPU monitor's records, read in place as the host does.
void list_gpus(GpuMonitor* monitor) {
  const vexa3d::u64 count = monitor->get_num_gpus();
  host_log()->tracef("host: GPU monitor lists %llu GPU(s) on %s", static_cast<unsigned long long>(count),
                     monitor->get_os_description());
  for (vexa3d::u64 i = 0; i < count && i < 64; ++i) {
    const GpuData* gpu = monitor->get_gpu_data(i);
    if (!gpu) break;
    host_log()->tracef("host: - GPU %llu: %s (0x%04X-0x%04X, %s), %s, %.0f degC, core %.0f MHz, active %d",
                       static_cast<unsigned long long>(i), gpu->fullname, static_cast<unsigned>(gpu->vendor_id),
                       static_cast<unsigned>(gpu->device_id), gpu->codename, gpu->driver_text, gpu->core_temp,
                       gpu->core_clock, gpu->active);
  }
}

void refresh_gpus(GpuMonitor* monitor) {
  if (!monitor->update_dynamic_data()) return;
  for (vexa3d::u64 i = 0; i < monitor->get_num_gpus() && i < 64; ++i) {
    const GpuData* gpu = monitor->get_gpu_data(i);
    if (gpu && gpu->active)
      host_log()->tracef("host: GPU %llu updated: %.0f degC (highest %.0f), usage %.0f%%",
                         static_cast<unsigned long long>(i), gpu->core_temp, gpu->core_temp_max, gpu->core_usage);
  }
}

}  // namespace

PluginDrive::PluginDrive(vexa3d::Plugin* plugin, vexa3d::Renderer* renderer, vexa3d::RenderWindow* window)
    : m_plugin(plugin), m_renderer(renderer), m_window(window) {}

PluginDrive::~PluginDrive() {}

void PluginDrive::begin() {
  switch (m_plugin->get_type()) {
    case vexa3d::PLUGIN_TYPE_OPENCL:
      list_opencl(static_cast<vexa3d::OpenCLPlugin*>(m_plugin));
      break;
    case vexa3d::PLUGIN_TYPE_DEMO_LIB:
      list_demo_lib_catalogue(static_cast<DemoLibPlugin*>(m_plugin));
      if (m_renderer && m_window) {
        m_demo.reset(new DemoLibDrive(static_cast<DemoLibPlugin*>(m_plugin), m_renderer, m_window));
        m_demo->begin();
      }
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
    case vexa3d::PLUGIN_TYPE_GPU_MONITOR:
      list_gpus(static_cast<GpuMonitor*>(m_plugin));
      if (m_renderer && m_window) {
        m_gpu_monitor.reset(new GpuMonitorDrive(static_cast<GpuMonitor*>(m_plugin), m_renderer, m_window));
        m_gpu_monitor->begin();
      }
      break;
    default:
      break;
  }
}

void PluginDrive::draw() {
  if (m_gpu_monitor) m_gpu_monitor->draw();
  if (m_demo) m_demo->draw();
}

void PluginDrive::frame(float dt_s, int frame_index) {
  if (m_plugin->get_type() == vexa3d::PLUGIN_TYPE_GPU_MONITOR) {
    if (frame_index % 30 == 0) refresh_gpus(static_cast<GpuMonitor*>(m_plugin));
    return;
  }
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
  if (m_gpu_monitor) m_gpu_monitor->end();
  m_gpu_monitor.reset();
  if (m_demo) m_demo->end();
  m_demo.reset();
  if (m_plugin->get_type() == vexa3d::PLUGIN_TYPE_PHYSX) {
    vexa3d::PhysX* physx = static_cast<vexa3d::PhysX*>(m_plugin);
    physx->release_all_actors();
    physx->release_all_materials();
    physx->release_all_scenes();
  }
  m_ball = -1;
}

}  // namespace kova_host
