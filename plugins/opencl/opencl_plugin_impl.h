// The OpenCL information plug-in: lists the machine's OpenCL platforms and
// devices for the host. initialize loads the runtime, start copies every
// platform and device into records, stop frees them and terminate unloads
// the runtime; the query slots read only the records.
#pragma once

#include <vector>

#include "cl_info_query.h"
#include "cl_runtime_module.h"
#include "opencl_records.h"
#include "plugin_frame.h"
#include "vexa3d/opencl_plugin.h"

namespace vexa3d {

class OpenCLPluginImpl : public kova_frame::PluginFrame<OpenCLPluginImpl, OpenCLPlugin> {
 public:
  OpenCLPluginImpl();
  ~OpenCLPluginImpl();

  bool initialize() override;
  bool terminate() override;
  bool start() override;
  bool stop() override;

  bool get_num_platforms(int* count) override;
  bool get_platform_info(u32 platform, char* vendor, char* name, char* version) override;
  bool get_num_devices(u32 platform, int* count) override;
  bool get_device_info_strings(u32 platform, u32 device, char* vendor, char* name, char* version,
                               char* driver_version) override;
  bool get_device_type(u32 platform, u32 device, int* type) override;
  bool get_device_compute_info(u32 platform, u32 device, int* compute_units, int* clock_mhz,
                               int* units_times_clock) override;
  u64 get_num_device_extensions(u32 platform, u32 device) override;
  const char* get_device_extension(u32 platform, u32 device, u64 index) override;
  u64 get_device_global_mem_size(u32 platform, u32 device) override;
  u64 get_device_local_mem_size(u32 platform, u32 device) override;
  bool get_device_image2d_max_size(u32 platform, u32 device, u64* width, u64* height) override;
  bool get_device_image3d_max_size(u32 platform, u32 device, u64* width, u64* height,
                                   u64* depth) override;
  u64 get_device_max_samplers(u32 platform, u32 device) override;

  // Device types as get_device_type answers them.
  enum DeviceKind { DeviceKind_Gpu = 1, DeviceKind_Cpu = 2, DeviceKind_Other = 4 };

 private:
  bool load_runtime();
  void unload_runtime();
  bool enumerate();
  void free_records();
  const opencl_plugin::ClPlatformRecord* platform_at(u32 platform) const;
  const opencl_plugin::ClDeviceRecord* device_at(u32 platform, u32 device) const;

  // NOTE: this plug-in keeps its own pair of flags; the base class's
  // m_initialized and m_started stay false.
  bool m_cl_initialized;
  bool m_cl_started;
  kova_cl::ClRuntimeModule m_runtime;
  kova_cl::ClQueryApi m_api;
  bool m_api_loaded;
  std::vector<opencl_plugin::ClPlatformRecord> m_platforms;
};

}  // namespace vexa3d
