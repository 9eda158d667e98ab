#include "fake_gpuinfo_platform.h"

namespace {

GpuInfoPlatform g_platform = {};

}  // namespace

GpuInfoPlatform& fakeGpuInfoPlatform() { return g_platform; }

// The fuzz build's seam: the fake table always, never Win32.
const GpuInfoPlatform& gpuInfoPlatform() { return g_platform; }
