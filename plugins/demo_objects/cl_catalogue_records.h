// The demo-objects plug-in's catalogue records of OpenCL platforms and
// devices. The Julia renderer keeps its per-device and per-platform state
// beside the catalogue fields. Texts start empty, numbers and handles 0.
#pragma once

#include <cstdint>
#include <vector>

#include "cl_extension_names.h"
#include "opencl_api.h"

namespace vexa3d {
class Texture;
}

struct ClDeviceRecord {
  cl_device_id deviceId{};
  char name[kova_cl::kClTextSize]{};
  std::uint64_t type{};  // CL_DEVICE_TYPE bits
  char vendor[kova_cl::kClTextSize]{};
  char version[kova_cl::kClTextSize]{};
  char driverVersion[kova_cl::kClTextSize]{};
  char profile[kova_cl::kClTextSize]{};
  std::uint64_t vendorId{};
  std::uint64_t computeUnits{};
  std::uint64_t maxClockMHz{};
  std::uint64_t computePower{};  // computeUnits x maxClockMHz
  std::vector<kova_cl::ClText> extensions;
  vexa3d::Texture* texture{};  // the device's own output texture; not owned
  // The Julia renderer's tint and share of the rows for this device, set by
  // the scripts; new records start from these.
  float colour[4]{};
  float ratio = 0.5f;
};

struct ClPlatformRecord {
  char name[kova_cl::kClTextSize]{};
  char version[kova_cl::kClTextSize]{};
  char profile[kova_cl::kClTextSize]{};
  char vendor[kova_cl::kClTextSize]{};
  std::vector<kova_cl::ClText> extensions;  // platform extensions are not read here
  cl_platform_id platformId{};
  std::vector<ClDeviceRecord> devices;
  std::uint64_t totalComputePower{};  // cpu + gpu
  std::uint64_t cpuComputePower{};    // over the platform's CPU devices
  std::uint64_t gpuComputePower{};    // over its GPU devices
};
