// What the OpenCL information plug-in keeps of each platform and device
// between start and stop; the query slots read only these. Texts start
// empty and numbers 0.
#pragma once

#include <cstdint>
#include <vector>

#include "cl_extension_names.h"
#include "opencl_api.h"

namespace opencl_plugin {

using kova_cl::ClText;
using kova_cl::kClTextSize;

struct ClDeviceRecord {
  char name[kClTextSize]{};
  std::uint64_t type{};  // CL_DEVICE_TYPE bits
  char vendor[kClTextSize]{};
  char version[kClTextSize]{};
  char driverVersion[kClTextSize]{};
  char profile[kClTextSize]{};
  std::uint64_t vendorId{};
  std::uint64_t computeUnits{};
  std::uint64_t maxClockMHz{};
  std::uint64_t computePower{};  // computeUnits x maxClockMHz
  std::uint64_t maxWorkItemDimensions{};
  std::uint64_t maxWorkItemSizes[3]{};
  std::uint64_t maxWorkGroupSize{};
  std::uint64_t addressBits{};
  std::uint64_t maxMemAllocSize{};         // bytes
  std::uint64_t globalMemSize{};           // bytes
  std::uint64_t maxParameterSize{};        // bytes
  std::uint64_t globalMemCachelineSize{};  // bytes
  std::uint64_t globalMemCacheSize{};      // bytes
  std::uint64_t errorCorrectionSupport{};
  char localMemType[kClTextSize]{};  // "Local" or "Global"
  std::uint64_t localMemSize{};           // bytes
  std::uint64_t maxConstantBufferSize{};  // bytes
  std::uint64_t queueProperties{};
  std::uint64_t imageSupport{};
  std::uint64_t maxReadImageArgs{};
  std::uint64_t maxWriteImageArgs{};
  std::uint64_t image2dMaxWidth{};  // pixels
  std::uint64_t image2dMaxHeight{};
  std::uint64_t image3dMaxWidth{};
  std::uint64_t image3dMaxHeight{};
  std::uint64_t image3dMaxDepth{};
  std::uint64_t maxSamplers{};
  std::vector<ClText> extensions;
};

struct ClPlatformRecord {
  char name[kClTextSize]{};
  char version[kClTextSize]{};
  char profile[kClTextSize]{};
  char vendor[kClTextSize]{};
  std::vector<ClText> extensions;
  cl_platform_id platformId{};  // null when the runtime gave no id
  std::vector<ClDeviceRecord> devices;
};

}  // namespace opencl_plugin
