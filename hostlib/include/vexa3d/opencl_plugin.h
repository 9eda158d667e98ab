// The host's OpenCL information plug-in interface: slots 9 to 21 after the
// Plugin base, binding in this order. Indices count from 0.
#pragma once

#include "vexa3d/api.h"
#include "vexa3d/plugin.h"

namespace vexa3d {

// Every slot from 9 to 21 is pure virtual, so only a plug-in's concrete class can be built. A new
// method can only go after slot 21, because the host calls by slot and an insertion moves every
// later one.
class OpenCLPlugin : public Plugin {
 public:
  virtual bool get_num_platforms(int* count) = 0;                                 // 9
  virtual bool get_platform_info(u32 platform, char* vendor, char* name, char* version) = 0;  // 10
  virtual bool get_num_devices(u32 platform, int* count) = 0;                     // 11
  // vendor, name, version and driver_version are caller buffers whose size the signature does not
  // give, so caller and plug-in must agree on it.
  virtual bool get_device_info_strings(u32 platform, u32 device, char* vendor, char* name,
                                       char* version, char* driver_version) = 0;  // 12
  virtual bool get_device_type(u32 platform, u32 device, int* type) = 0;          // 13
  virtual bool get_device_compute_info(u32 platform, u32 device, int* compute_units,
                                       int* clock_mhz, int* units_times_clock) = 0;  // 14
  // Returns the count directly rather than through an out pointer. Pair it with slot 16, asking
  // for indices 0 to count minus 1 with the same platform and device.
  virtual u64 get_num_device_extensions(u32 platform, u32 device) = 0;            // 15
  virtual const char* get_device_extension(u32 platform, u32 device, u64 index) = 0;  // 16
  virtual u64 get_device_global_mem_size(u32 platform, u32 device) = 0;           // 17
  virtual u64 get_device_local_mem_size(u32 platform, u32 device) = 0;            // 18
  virtual bool get_device_image2d_max_size(u32 platform, u32 device, u64* width,
                                           u64* height) = 0;                      // 19
  virtual bool get_device_image3d_max_size(u32 platform, u32 device, u64* width, u64* height,
                                           u64* depth) = 0;                       // 20
  virtual u64 get_device_max_samplers(u32 platform, u32 device) = 0;              // 21

 protected:
  // These are protected and the destructor is non-virtual, as in Plugin. A virtual destructor
  // would take slots and shift 9 to 21, so the object is freed through slot 0 instead.
  OpenCLPlugin() {}
  ~OpenCLPlugin() {}
};

}  // namespace vexa3d
