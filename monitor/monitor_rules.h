#pragma once
// The monitoring utility's decisions that need no window and no driver:
// SLI, OpenCL pairing, board makers and the texts of the main dialog.

#include <cstddef>

#ifndef BRAND_PCI_VENDOR_ID
#define BRAND_PCI_VENDOR_ID 0x1D4B
#endif

struct SliState {
    bool enabled;
    int wayCount;
};

// From the NVIDIA GPUs alone: the logical GPU count NVAPI reports against
// the NVIDIA physical count (other vendors' GPUs play no part).
SliState sliStateOf(int nvidiaGpus, int logicalGpus);

// PCI vendor of an OpenCL platform by its vendor text: 0x10DE, 0x1002, or
// 0 for any other vendor (which pairs with no GPU).
int openCLPlatformPciVendor(const char* vendorText);

// The first GPU of that vendor not paired yet, -1 when none (or vendor 0).
int nextUnpairedGpu(const int* vendorIds, const unsigned char* paired, int count, int vendor);

// "OpenCL x.y": the first 10 characters of a device version text, or
// "OpenCL" without one. out holds at least 128 characters.
void openCLVersionText(const char* version, char* out);

// The board maker of a PCI subsystem vendor id; "NVIDIA" for any id not in
// the table.
const char* boardMakerName(int subVendorId);

// Memory bandwidth in GB/s: bus bytes x effective (double data rate) clock.
float memoryBandwidthGBs(int busWidthBits, float memoryClockMHz);

// Graphics memory in use, MB: 0 when the driver reports more free memory
// than there is.
unsigned usedMemoryMB(unsigned totalKB, unsigned freeKB);

// The temperature text "T°C, F°F" (degree sign 0xB0 of the ANSI code page).
void temperatureText(float celsius, char* out, size_t size);

// The GPU text of field 1037 from codename and core count.
void gpuCoresText(const char* codename, int cores, char* out, size_t size);
