/*
 * Copies the OpenCL runtime's platforms and devices into plug-in records, logging as it goes.
 * enumerate_platforms sizes the platform list to the count, then walks the platform ids;
 * read_platform fills the texts and extensions and hands off to read_devices. read_devices does
 * the same for devices, and read_device splits each device into identity, limits and extensions.
 * Each list is resized to its count before its ids are fetched. If the ids cannot be read, the
 * records stay as the resize built them and the enumeration still reports success. All queries go
 * through the ClQueryApi table.
 */
#include "opencl_enumeration.h"

#include <string>

#include "cl_record_reading.h"

namespace opencl_plugin {

namespace {

using kova_cl::ClQueryApi;
using kova_cl::copy_text128;

// The log formats use %lu, so counts and indexes are narrowed to unsigned long to match.
unsigned long as_ulong(std::size_t n) { return static_cast<unsigned long>(n); }

// The values after the compute power, in record order, with the widths the
// runtime answers them in.
void read_device_limits(const ClQueryApi& api, cl_device_id id, ClDeviceRecord* d) {
  // The byte widths the runtime answers in: 4 for cl_uint, 8 for cl_ulong, and the platform's
  // size_t width for size values.
  const std::size_t u32 = sizeof(cl_uint), u64 = sizeof(cl_ulong), size = sizeof(std::size_t);
  // Binds api and id, so each line names only the parameter and its width.
  auto number = [&](cl_device_info param, std::size_t width) {
    return kova_cl::query_device_number(api, id, param, width);
  };
  d->maxWorkItemDimensions = number(ClDevice_MaxWorkItemDimensions, u32);
  kova_cl::query_work_item_sizes(api, id, d->maxWorkItemSizes);
  d->maxWorkGroupSize = number(ClDevice_MaxWorkGroupSize, size);
  d->addressBits = number(ClDevice_AddressBits, u32);
  d->maxMemAllocSize = number(ClDevice_MaxMemAllocSize, u64);
  d->globalMemSize = number(ClDevice_GlobalMemSize, u64);
  d->maxParameterSize = number(ClDevice_MaxParameterSize, size);
  d->globalMemCachelineSize = number(ClDevice_GlobalMemCachelineSize, u32);
  d->globalMemCacheSize = number(ClDevice_GlobalMemCacheSize, u64);
  d->errorCorrectionSupport = number(ClDevice_ErrorCorrectionSupport, u32);
  // A failed query reads 0 (CL_NONE) and names global memory, as every
  // answer but "local" does.
  const std::uint64_t local_type = number(ClDevice_LocalMemType, u32);
  copy_text128(d->localMemType, local_type == ClLocalMem_Local ? "Local" : "Global");
  d->localMemSize = number(ClDevice_LocalMemSize, u64);
  d->maxConstantBufferSize = number(ClDevice_MaxConstantBufferSize, u64);
  d->queueProperties = number(ClDevice_QueueProperties, u64);
  d->imageSupport = number(ClDevice_ImageSupport, u32);
  d->maxReadImageArgs = number(ClDevice_MaxReadImageArgs, u32);
  d->maxWriteImageArgs = number(ClDevice_MaxWriteImageArgs, u32);
  d->image2dMaxWidth = number(ClDevice_Image2dMaxWidth, size);
  d->image2dMaxHeight = number(ClDevice_Image2dMaxHeight, size);
  d->image3dMaxWidth = number(ClDevice_Image3dMaxWidth, size);
  d->image3dMaxHeight = number(ClDevice_Image3dMaxHeight, size);
  d->image3dMaxDepth = number(ClDevice_Image3dMaxDepth, size);
  d->maxSamplers = number(ClDevice_MaxSamplers, u32);
}

void read_device(const ClQueryApi& api, cl_device_id id, std::size_t index, vexa3d::Plugin* log,
                 ClDeviceRecord* device) {
  kova_cl::read_device_identity(api, id, device);
  log->tracef("- Device %lu - name: %s - Compute units: %d @ %dMHz", as_ulong(index), device->name,
              static_cast<int>(device->computeUnits), static_cast<int>(device->maxClockMHz));
  read_device_limits(api, id, device);
  kova_cl::read_device_extensions(api, id, device);
}

void read_devices(const ClQueryApi& api, cl_platform_id id, std::size_t index,
                  vexa3d::Plugin* log, ClPlatformRecord* platform) {
  cl_uint count = 0;
  // A failed or zero device count leaves the device list untouched and logs nothing.
  if (!kova_cl::query_device_count(api, id, &count) || count == 0) return;
  log->tracef("Platform %lu - devices count: %lu", as_ulong(index), as_ulong(count));
  // Sized before the ids are fetched, so a failed id query leaves count default-built device
  // records.
  platform->devices.resize(count);
  std::vector<cl_device_id> ids;
  if (!kova_cl::query_device_ids(api, id, count, &ids)) return;
  // The device index d is both the record slot and the number in the log line.
  for (std::size_t d = 0; d < ids.size(); ++d) read_device(api, ids[d], d, log, &platform->devices[d]);
}

void read_platform(const ClQueryApi& api, cl_platform_id id, std::size_t index,
                   vexa3d::Plugin* log, ClPlatformRecord* platform) {
  platform->platformId = id;
  kova_cl::read_platform_texts(api, id, platform);
  log->tracef("Platform %lu", as_ulong(index));
  log->tracef("- vendor: %s", platform->vendor);
  log->tracef("- name: %s", platform->name);
  log->tracef("- profile: %s", platform->profile);
  log->tracef("- version: %s", platform->version);
  std::string extensions;
  if (kova_cl::query_platform_extensions(api, id, &extensions)) {
    // The extensions arrive as one string and are split into separate names in
    // platform->extensions.
    kova_cl::split_extension_names(extensions.c_str(), 0, &platform->extensions);
  }
  read_devices(api, id, index, log, platform);
}

}  // namespace

bool enumerate_platforms(const ClQueryApi& api, vexa3d::Plugin* log,
                         std::vector<ClPlatformRecord>* platforms) {
  // Emptied first, so a failed count read returns false with no records left.
  platforms->clear();
  log->tracef("initializing OpenCL data...");
  cl_uint count = 0;
  if (!kova_cl::query_platform_count(api, &count)) return false;
  platforms->resize(count);
  log->tracef("found %lu OpenCL platform(s)", as_ulong(count));
  std::vector<cl_platform_id> ids;
  // NOTE: without the ids nothing can be asked; the records stay empty.
  if (kova_cl::query_platform_ids(api, count, &ids)) {
    // The position p doubles as the platform's number in the log and its record slot.
    for (std::size_t p = 0; p < ids.size(); ++p) read_platform(api, ids[p], p, log, &(*platforms)[p]);
  }
  log->tracef("OpenCL data initialized ok.");
  // True once the count was read, even if no platform ids could be fetched.
  return true;
}

}  // namespace opencl_plugin
