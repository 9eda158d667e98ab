// The query slots of the OpenCL information plug-in: they read the records
// that start made, check every index and never call the runtime.
#include "opencl_plugin_impl.h"

namespace vexa3d {

namespace {

using opencl_plugin::ClDeviceRecord;
using opencl_plugin::ClPlatformRecord;

// Null outputs are skipped, so callers ask only for the texts they want; copy_text128 fills the
// 128-byte buffer, and the tests show longer texts cut to 127 characters.
void copy_out(char* out, const char* text) {
  if (out != nullptr) kova_cl::copy_text128(out, text);
}

// Converts the stored 64-bit value to the caller's type with static_cast; a null output is
// skipped.
template <class T>
void set_out(T* out, u64 value) {
  if (out != nullptr) *out = static_cast<T>(value);
}

}  // namespace

// Every slot passes through this gate: it refuses before start or after stop, and for an index at
// or past the count, including 0xFFFFFFFF, since the comparison is unsigned.
const ClPlatformRecord* OpenCLPluginImpl::platform_at(u32 platform) const {
  if (!m_cl_started || platform >= m_platforms.size()) return nullptr;
  return &m_platforms[platform];
}

// The platform is checked first, so a bad platform index refuses before the device index is looked
// at.
const ClDeviceRecord* OpenCLPluginImpl::device_at(u32 platform, u32 device) const {
  const ClPlatformRecord* p = platform_at(platform);
  if (p == nullptr || device >= p->devices.size()) return nullptr;
  return &p->devices[device];
}

// Unlike the text slots, a null count is refused.
bool OpenCLPluginImpl::get_num_platforms(int* count) {
  if (!m_cl_started || count == nullptr) return false;
  *count = static_cast<int>(m_platforms.size());
  return true;
}

// Any of the three outputs may be null and the slot still answers true.
bool OpenCLPluginImpl::get_platform_info(u32 platform, char* vendor, char* name, char* version) {
  const ClPlatformRecord* p = platform_at(platform);
  if (p == nullptr) return false;
  copy_out(vendor, p->vendor);
  copy_out(name, p->name);
  copy_out(version, p->version);
  return true;
}

bool OpenCLPluginImpl::get_num_devices(u32 platform, int* count) {
  const ClPlatformRecord* p = platform_at(platform);
  if (p == nullptr || count == nullptr) return false;
  *count = static_cast<int>(p->devices.size());
  return true;
}

bool OpenCLPluginImpl::get_device_info_strings(u32 platform, u32 device, char* vendor, char* name,
                                               char* version, char* driver_version) {
  const ClDeviceRecord* d = device_at(platform, device);
  if (d == nullptr) return false;
  copy_out(vendor, d->vendor);
  copy_out(name, d->name);
  copy_out(version, d->version);
  copy_out(driver_version, d->driverVersion);
  return true;
}

// The GPU bit is tested before the CPU bit, so a record with both reads as GPU; a type of 0, which
// is what a failed query leaves, gives DeviceKind_Other.
bool OpenCLPluginImpl::get_device_type(u32 platform, u32 device, int* type) {
  const ClDeviceRecord* d = device_at(platform, device);
  if (d == nullptr || type == nullptr) return false;
  // NOTE: the type is a bit field; a GPU may also carry the default bit.
  if (d->type & ClDeviceType_Gpu) {
    *type = DeviceKind_Gpu;
  } else if (d->type & ClDeviceType_Cpu) {
    *type = DeviceKind_Cpu;
  } else {
    *type = DeviceKind_Other;
  }
  return true;
}

// computePower is taken from the record as stored at enumeration, not recomputed, so a lost unit
// count gives a product of 0.
bool OpenCLPluginImpl::get_device_compute_info(u32 platform, u32 device, int* compute_units,
                                               int* clock_mhz, int* units_times_clock) {
  const ClDeviceRecord* d = device_at(platform, device);
  if (d == nullptr) return false;
  set_out(compute_units, d->computeUnits);
  set_out(clock_mhz, d->maxClockMHz);
  set_out(units_times_clock, d->computePower);
  return true;
}

// A refused index and a device without extensions both give 0.
u64 OpenCLPluginImpl::get_num_device_extensions(u32 platform, u32 device) {
  const ClDeviceRecord* d = device_at(platform, device);
  return d != nullptr ? d->extensions.size() : 0;
}

// Returns a pointer into the kept record's text, not a copy; an index past the end gives nullptr.
const char* OpenCLPluginImpl::get_device_extension(u32 platform, u32 device, u64 index) {
  const ClDeviceRecord* d = device_at(platform, device);
  if (d == nullptr || index >= d->extensions.size()) return nullptr;
  return d->extensions[static_cast<std::size_t>(index)].text;
}

// 0 stands for both a refused index and a failed query.
u64 OpenCLPluginImpl::get_device_global_mem_size(u32 platform, u32 device) {
  const ClDeviceRecord* d = device_at(platform, device);
  return d != nullptr ? d->globalMemSize : 0;
}

u64 OpenCLPluginImpl::get_device_local_mem_size(u32 platform, u32 device) {
  const ClDeviceRecord* d = device_at(platform, device);
  return d != nullptr ? d->localMemSize : 0;
}

// Either output may be null; the slot answers as long as the indices are valid.
bool OpenCLPluginImpl::get_device_image2d_max_size(u32 platform, u32 device, u64* width,
                                                   u64* height) {
  const ClDeviceRecord* d = device_at(platform, device);
  if (d == nullptr) return false;
  set_out(width, d->image2dMaxWidth);
  set_out(height, d->image2dMaxHeight);
  return true;
}

bool OpenCLPluginImpl::get_device_image3d_max_size(u32 platform, u32 device, u64* width,
                                                   u64* height, u64* depth) {
  const ClDeviceRecord* d = device_at(platform, device);
  if (d == nullptr) return false;
  set_out(width, d->image3dMaxWidth);
  set_out(height, d->image3dMaxHeight);
  set_out(depth, d->image3dMaxDepth);
  return true;
}

// 0 when refused, the same as a device whose query failed.
u64 OpenCLPluginImpl::get_device_max_samplers(u32 platform, u32 device) {
  const ClDeviceRecord* d = device_at(platform, device);
  return d != nullptr ? d->maxSamplers : 0;
}

}  // namespace vexa3d
