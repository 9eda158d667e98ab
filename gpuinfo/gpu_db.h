#pragma once
// The GPU database: one constant table per PCI vendor, searched by device id.
// The rows come from gpu_db_rows.inc; each table ends with an all-zero row
// that belongs to the table for the search.

#include <cstdint>

struct GpuDbEntry {
    std::uint32_t deviceId;                             // all bits set in reference rows
    const char* codename;
    const char* shortName;
    const char* fullName;
    int directXLevel;                                   // DirectX version times ten
    int unifiedShaders;
    int vertexUnits;
    int pixelUnits;
    int tmus;
    int rops;
    int tdpWatts;                                       // watts
};

struct GpuDbTable {
    const GpuDbEntry* rows;
    unsigned count;                                     // the closing all-zero row included
};

// The table of a PCI vendor id, null for a vendor without one.
const GpuDbTable* gpuDbTableForVendor(int vendorId);

// First row whose device id equals device, -1 when none does.
int gpuDbFind(const GpuDbTable& table, std::uint32_t device);

// A column read as the getters hand it out: any value below 1 is 0.
inline int gpuDbPositive(int value) { return value < 1 ? 0 : value; }

// Fixed names of two AMD boards that the tables cannot express.
// Rule A (device 0x6798): chosen by the adapter's own name text.
const char* amdTahitiBoardName(const char* adapterName);
// Rule B (device 0x68F9, subsystem device 0x2126); null when it does not apply.
const char* amdFixedNameBySubsystem(std::uint32_t device, std::uint32_t subDevice);

enum {
    AmdDevice_Tahiti = 0x6798,
    AmdDevice_Cedar = 0x68F9,
    AmdSubDevice_Cedar6350 = 0x2126
};
