// The catalogue slots of DemoLib: the OpenCL platforms and devices the
// scripts choose from, and the list of selected devices. Every index is
// checked; a false answer writes nothing.
#include "demo_lib.h"
#include "vexa3d/texture.h"

using vexa3d::u64;

namespace {

// The device-type bit a slot-39 argument asks for.
cl_device_type wanted_type_bit(int kind) {
  // Any kind other than CPU or GPU asks for the default bit, so get_num_cl_devices_by_type counts
  // default devices for it.
  switch (kind) {
    case DemoLibPlugin::ClDeviceKind_Cpu:
      return ClDeviceType_Cpu;
    case DemoLibPlugin::ClDeviceKind_Gpu:
      return ClDeviceType_Gpu;
    default:
      return ClDeviceType_Default;
  }
}

}  // namespace

// A successful load is kept until release_cl_catalogue; a failed one leaves the flag false, so
// every later call tries to load again.
bool DemoLib::ensure_cl_catalogue() {
  if (!m_cl_catalogue_ready) m_cl_catalogue_ready = m_cl.load_opencl();
  return m_cl_catalogue_ready;
}

void DemoLib::forget_selected_devices() {
  m_selected_devices.clear();
  m_selected_devices.shrink_to_fit();
  m_has_selected_devices = false;
  m_num_selected_devices = 0;
}

// The selection goes first because its indices refer to the catalogue being freed; clearing the
// flag makes the next ensure reload and relist.
void DemoLib::release_cl_catalogue() {
  forget_selected_devices();
  m_cl.unload_opencl();
  m_cl_catalogue_ready = false;
}

// The load result is ignored: with no catalogue, device() finds no platform and this returns null.
ClDeviceRecord* DemoLib::catalogue_device(u64 platform, u64 device) {
  ensure_cl_catalogue();
  return m_cl.device(platform, device);
}

bool DemoLib::get_num_cl_platforms(u64* count) {
  if (count == nullptr) return false;
  // The load result is ignored here too, so a runtime that fails to load answers true with a count
  // of 0.
  ensure_cl_catalogue();
  *count = m_cl.num_platforms();
  return true;
}

bool DemoLib::get_cl_platform_name(u64 platform, char* name) {
  if (name == nullptr) return false;
  ensure_cl_catalogue();
  const ClPlatformRecord* p = m_cl.platform(platform);
  if (p == nullptr) return false;
  kova_cl::copy_text128(name, p->name);
  return true;
}

bool DemoLib::get_num_cl_devices_by_type(u64 platform, int type, u64* count) {
  if (count == nullptr) return false;
  ensure_cl_catalogue();
  const ClPlatformRecord* p = m_cl.platform(platform);
  if (p == nullptr) return false;
  const cl_device_type bit = wanted_type_bit(type);
  u64 n = 0;
  // NOTE: the type is a bit field; a GPU may also carry the default bit.
  for (const ClDeviceRecord& d : p->devices) n += (d.type & bit) != 0 ? 1 : 0;
  *count = n;
  return true;
}

bool DemoLib::get_num_cl_devices(u64 platform, u64* count) {
  if (count == nullptr) return false;
  ensure_cl_catalogue();
  const ClPlatformRecord* p = m_cl.platform(platform);
  if (p == nullptr) return false;
  *count = p->devices.size();
  return true;
}

bool DemoLib::get_cl_device_type(u64 platform, u64 device, int* type) {
  if (type == nullptr) return false;
  const ClDeviceRecord* d = catalogue_device(platform, device);
  if (d == nullptr) return false;
  // GPU is tested first, so a device carrying both bits is reported as a GPU.
  if (d->type & ClDeviceType_Gpu) {
    *type = ClDeviceKind_Gpu;
  } else if (d->type & ClDeviceType_Cpu) {
    *type = ClDeviceKind_Cpu;
  } else {
    *type = ClDeviceKind_Other;
  }
  return true;
}

bool DemoLib::get_cl_device_name(u64 platform, u64 device, char* name) {
  if (name == nullptr) return false;
  const ClDeviceRecord* d = catalogue_device(platform, device);
  if (d == nullptr) return false;
  kova_cl::copy_text128(name, d->name);
  return true;
}

// Either output may be null and is then skipped; the answer is true whenever the device exists.
bool DemoLib::get_cl_device_config(u64 platform, u64 device, u64* compute_units, u64* clock_mhz) {
  const ClDeviceRecord* d = catalogue_device(platform, device);
  if (d == nullptr) return false;
  if (compute_units != nullptr) *compute_units = d->computeUnits;
  if (clock_mhz != nullptr) *clock_mhz = d->maxClockMHz;
  return true;
}

bool DemoLib::set_cl_device_texture(u64 platform, u64 device, vexa3d::Texture* texture) {
  ClDeviceRecord* d = catalogue_device(platform, device);
  if (d == nullptr) return false;
  // The pointer lives in the record, so it is gone once the catalogue is freed or relisted.
  d->texture = texture;
  return true;
}

bool DemoLib::get_cl_device_texture_id(u64 platform, u64 device, int* id) {
  if (id == nullptr) return false;
  const ClDeviceRecord* d = catalogue_device(platform, device);
  // False also when no texture was set for the device.
  if (d == nullptr || d->texture == nullptr) return false;
  *id = d->texture->getid();
  return true;
}

// Selects the first count devices in order: for 3, the list is 0, 1, 2. A count of 0 is accepted
// and leaves an empty list that still counts as set.
bool DemoLib::cl_device_indices_init(u64 platform, u64 count) {
  ensure_cl_catalogue();
  const ClPlatformRecord* p = m_cl.platform(platform);
  if (p == nullptr || count > p->devices.size()) return false;
  m_selected_devices.resize(static_cast<std::size_t>(count));
  for (u64 i = 0; i < count; ++i) m_selected_devices[static_cast<std::size_t>(i)] = i;
  m_has_selected_devices = true;
  m_num_selected_devices = count;
  return true;
}

// The platform is not used; before any init the count is 0.
bool DemoLib::cl_device_indices_count(u64, u64* count) {
  if (count == nullptr) return false;
  *count = m_num_selected_devices;
  return true;
}

bool DemoLib::cl_device_indices_set_value(u64 platform, u64 position, u64 device) {
  if (!m_has_selected_devices || position >= m_selected_devices.size()) return false;
  // The device index is checked against the platform passed here, and without a loaded catalogue
  // every device is refused.
  if (m_cl.device(platform, device) == nullptr) return false;
  m_selected_devices[static_cast<std::size_t>(position)] = device;
  return true;
}

// The platform is not used; only the position is checked.
bool DemoLib::cl_device_indices_get_value(u64, u64 position, u64* device) {
  if (!m_has_selected_devices || position >= m_selected_devices.size() || device == nullptr) {
    return false;
  }
  *device = m_selected_devices[static_cast<std::size_t>(position)];
  return true;
}
