// The GPU-information library's Windows seam for the fuzz targets: every
// member fails unless a target sets it.
#pragma once

#include "gpuinfo_platform.h"

// The table gpuInfoPlatform() answers with; targets fill the members they use.
GpuInfoPlatform& fakeGpuInfoPlatform();
