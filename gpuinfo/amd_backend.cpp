// AMD back end: stands in as "no driver found" until AMD Display Library
// support lands.

#include "hardware_caps.h"

// Every AMD entry point answers false, so callers treat the AMD path as having no driver. ATI_Init
// first empties the ADL module, adapter table and adapter count and sets the multi-GPU adapter
// count to 1. ATI_Release forwards to the display-library release, which also reports false.
bool HardwareCaps::ATI_Init() {
    adlModule = nullptr;
    adlAdapterInfo = nullptr;
    adlNumAdapters = 0;
    atiMultiGPUAdapters = 1;
    return false;
}

bool HardwareCaps::ATI_Release() { return AMD_Display_Library_Release(); }
bool HardwareCaps::AMD_Display_Library_Init() { return false; }
bool HardwareCaps::AMD_Display_Library_Release() { return false; }
bool HardwareCaps::AMD_Display_Library_ReadGpuTemperature(GpuInfo*) { return false; }
bool HardwareCaps::AMD_Display_Library_ReadFanSpeed(GpuInfo*) { return false; }
bool HardwareCaps::AMD_Display_Library_ReadGpuUsage(GpuInfo*) { return false; }
bool HardwareCaps::AMD_Display_Library_ReadCurrentActivity(GpuInfo*, int*, float*, float*,
                                                           float*) {
    return false;
}
bool HardwareCaps::AMD_Display_Library_ReadPerfLevels(GpuInfo*) { return false; }
