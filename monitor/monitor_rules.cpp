/*
 * Rules behind the monitoring dialog that need no window or driver call: the linked-GPU state,
 * pairing OpenCL devices with detected GPUs by PCI vendor, board-maker lookup, bandwidth and
 * used-memory arithmetic, and the temperature and core texts. The two pairing functions work
 * together: the caller marks each returned index as paired before the next lookup.
 */
#include "monitor_rules.h"

#include <cstdio>
#include <cstring>

#include "whole_reading.h"

namespace {

struct BoardMaker {
    int subVendorId;
    const char* name;
};

// The lookup scans this table in order and takes the first match, so an id missing here gets the
// fallback name in boardMakerName.
const BoardMaker kBoardMakers[] = {
    {0x1002, "AMD"},       {0x5333, "S3"},        {0x8086, "Intel"},     {BRAND_PCI_VENDOR_ID, "KOVA"},
    {0x1043, "ASUS"},      {0x1458, "Gigabyte"},  {0x1462, "MSI"},       {0x3842, "EVGA"},
    {0x174B, "Sapphire"},  {0x19DA, "Zotac"},     {0x1682, "XFX"},       {0x1569, "Palit"},
    {0x10B0, "Gainward"},  {0x1DA2, "Sapphire"},  {0x148C, "PowerColor"}, {0x1787, "HIS"},
    {0x196D, "Club 3D"},
};

}  // namespace

SliState sliStateOf(int nvidiaGpus, int logicalGpus) {
    SliState state = {false, 0};
    if (nvidiaGpus > 1 && logicalGpus != nvidiaGpus) {
        state.enabled = true;
        // With one logical GPU, every board joins one group, so 2 boards give 2 ways. Otherwise
        // the count is the difference, so 4 boards seen as 2 logical GPUs give 4 - 2 = 2.
        state.wayCount = logicalGpus == 1 ? nvidiaGpus : nvidiaGpus - logicalGpus;
    }
    return state;
}

int openCLPlatformPciVendor(const char* vendorText) {
    if (!vendorText)
        return 0;
    if (std::strstr(vendorText, "NVIDIA"))
        return 0x10DE;
    if (std::strstr(vendorText, "Advanced Micro Devices"))
        return 0x1002;
    return 0;
}

int nextUnpairedGpu(const int* vendorIds, const unsigned char* paired, int count, int vendor) {
    // Vendor 0 stands for an unrecognised platform. Without this check it would pair with a GPU
    // whose own vendor id is 0.
    if (vendor == 0)
        return -1;
    for (int k = 0; k < count; ++k)
        if (vendorIds[k] == vendor && !paired[k])
            return k;
    return -1;
}

void openCLVersionText(const char* version, char* out) {
    if (!version) {
        std::snprintf(out, 128, "OpenCL");
        return;
    }
    std::snprintf(out, 128, "%.10s", version);
}

const char* boardMakerName(int subVendorId) {
    for (const BoardMaker& maker : kBoardMakers)
        if (maker.subVendorId == subVendorId)
            return maker.name;
    return "NVIDIA";
}

float memoryBandwidthGBs(int busWidthBits, float memoryClockMHz) {
    // The bus width is divided by 8 in integers first, so 12 bits count as 1 byte, not 1.5.
    return static_cast<float>((busWidthBits / 8) * static_cast<double>(memoryClockMHz) * 2.0 / 1000.0);
}

unsigned usedMemoryMB(unsigned totalKB, unsigned freeKB) {
    // NOTE: the two figures come from the driver apart; the difference of a
    // free figure above the total would wrap to some four million MB.
    return totalKB >= freeKB ? (totalKB - freeKB) / 1024 : 0;
}

void temperatureText(float celsius, char* out, size_t size) {
    const float fahrenheit = celsius * 1.8f + 32.0f;
    std::snprintf(out, size, "%d\xB0" "C, %d\xB0" "F", whole_reading(celsius), whole_reading(fahrenheit));
}

void gpuCoresText(const char* codename, int cores, char* out, size_t size) {
    const bool hasName = codename && codename[0];
    if (hasName && cores > 0)
        std::snprintf(out, size, "%s (%d cores)", codename, cores);
    else if (cores > 0)
        std::snprintf(out, size, "%d cores", cores);
    else if (hasName)
        std::snprintf(out, size, "%s", codename);
    else if (size > 0)
        out[0] = '\0';
}
