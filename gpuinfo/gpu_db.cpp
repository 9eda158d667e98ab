// The GPU database tables and their lookups.

#include "gpu_db.h"

#include <cstring>

#include "hardware_caps.h"

namespace {

// The rows file uses these three macros: GPU_DB_TABLE opens a constant array, each GPU_DB_ROW
// becomes one initializer, and GPU_DB_END adds the all-zero closing row and closes the array. The
// row arrays used below, such as kNvidiaRows, are named through GPU_DB_TABLE.
#define GPU_DB_TABLE(name) const GpuDbEntry name[] = {
#define GPU_DB_ROW(device, codename, shortName, fullName, dx, shaders, vertex, pixel, tmus, rops, tdp) \
    {device, codename, shortName, fullName, dx, shaders, vertex, pixel, tmus, rops, tdp},
#define GPU_DB_END() {0, "", "", "", 0, 0, 0, 0, 0, 0, 0}};
#include "gpu_db_rows.inc"
#undef GPU_DB_TABLE
#undef GPU_DB_ROW
#undef GPU_DB_END

// N is deduced from the array, so count includes the closing all-zero row.
template <unsigned N>
constexpr GpuDbTable tableOf(const GpuDbEntry (&rows)[N]) {
    return GpuDbTable{rows, N};
}

const GpuDbTable kNvidiaTable = tableOf(kNvidiaRows);
const GpuDbTable kAmdTable = tableOf(kAmdRows);
const GpuDbTable kS3Table = tableOf(kS3Rows);
const GpuDbTable kIntelTable = tableOf(kIntelRows);

const char kUnknown[] = "Unknown";

// Null for a vendor without a table, a negative row such as the -1 from a failed gpuDbFind, or a
// row at or past count. Row count - 1 is the closing row, which reads as empty names and zero
// figures.
const GpuDbEntry* rowOf(int vendor, int row) {
    const GpuDbTable* table = gpuDbTableForVendor(vendor);
    if (!table || row < 0 || static_cast<unsigned>(row) >= table->count)
        return nullptr;
    return &table->rows[row];
}

}  // namespace

const GpuDbTable* gpuDbTableForVendor(int vendorId) {
    switch (vendorId) {
    case PciVendor_Nvidia: return &kNvidiaTable;
    case PciVendor_Amd: return &kAmdTable;
    case PciVendor_S3: return &kS3Table;
    case PciVendor_Intel: return &kIntelTable;
    default: return nullptr;
    }
}

// Linear, first match wins. A device of 0 matches the closing row, or an earlier row with that id.
int gpuDbFind(const GpuDbTable& table, std::uint32_t device) {
    for (unsigned row = 0; row < table.count; ++row)
        if (table.rows[row].deviceId == device)
            return static_cast<int>(row);
    return -1;
}

// A null adapter name gets the R9 280X name.
const char* amdTahitiBoardName(const char* adapterName) {
    return adapterName && std::strstr(adapterName, "Radeon HD 7900") ? "AMD Radeon HD 7970"
                                                                     : "AMD Radeon R9 280X";
}

const char* amdFixedNameBySubsystem(std::uint32_t device, std::uint32_t subDevice) {
    return device == AmdDevice_Cedar && subDevice == AmdSubDevice_Cedar6350 ? "ATI Radeon HD 6350"
                                                                            : nullptr;
}

int HardwareCaps::findGpuDbEntry(int vendor, int device) const {
    const GpuDbTable* table = gpuDbTableForVendor(vendor);
    // -1 both for a vendor without a table and for a device not in it.
    return table ? gpuDbFind(*table, static_cast<std::uint32_t>(device)) : -1;
}

// Each getter answers "Unknown" or 0 when rowOf finds no row, and the numeric ones pass columns
// through gpuDbPositive, so a -1 meaning none reads as 0.
const char* HardwareCaps::getGpuDbFullName(int vendor, int row) const {
    const GpuDbEntry* entry = rowOf(vendor, row);
    return entry ? entry->fullName : kUnknown;
}

const char* HardwareCaps::getGpuDbCodename(int vendor, int row) const {
    const GpuDbEntry* entry = rowOf(vendor, row);
    return entry ? entry->codename : kUnknown;
}

int HardwareCaps::getGpuDbTDP(int vendor, int row) const {
    const GpuDbEntry* entry = rowOf(vendor, row);
    return entry ? gpuDbPositive(entry->tdpWatts) : 0;
}

int HardwareCaps::getGpuDbUnifiedShaders(int vendor, int row) const {
    const GpuDbEntry* entry = rowOf(vendor, row);
    return entry ? gpuDbPositive(entry->unifiedShaders) : 0;
}

int HardwareCaps::getGpuDbTMUs(int vendor, int row) const {
    const GpuDbEntry* entry = rowOf(vendor, row);
    return entry ? gpuDbPositive(entry->tmus) : 0;
}

int HardwareCaps::getGpuDbROPs(int vendor, int row) const {
    const GpuDbEntry* entry = rowOf(vendor, row);
    return entry ? gpuDbPositive(entry->rops) : 0;
}

#ifdef GPUINFO_MONITOR_BUILD
// NOTE: the raw column: -1 stands for "none" in the tables.
int HardwareCaps::getGpuDbVertexUnits(int vendor, int row) const {
    const GpuDbEntry* entry = rowOf(vendor, row);
    return entry ? entry->vertexUnits : 0;
}

int HardwareCaps::getGpuDbPixelUnits(int vendor, int row) const {
    const GpuDbEntry* entry = rowOf(vendor, row);
    return entry ? entry->pixelUnits : 0;
}
#endif

// Looks up the primaryVendorId and primaryDeviceId members.
int HardwareCaps::findPrimaryGpuDbEntry() const {
    return findGpuDbEntry(primaryVendorId, primaryDeviceId);
}

const char* HardwareCaps::getPrimaryGpuDbFullName(int row) const {
    const GpuDbEntry* entry = rowOf(primaryVendorId, row);
    if (!entry)
        return kUnknown;
    // The subsystem rule applies only when the row is the primary device's own, so a row index
    // reached some other way keeps the table's name. With AmdDevice_Cedar and subsystem
    // AmdSubDevice_Cedar6350 the answer is "ATI Radeon HD 6350"; any other subsystem keeps the
    // table's full name.
    if (primaryVendorId == PciVendor_Amd &&
        entry->deviceId == static_cast<std::uint32_t>(primaryDeviceId)) {
        const char* fixed = amdFixedNameBySubsystem(entry->deviceId,
                                                    static_cast<std::uint32_t>(primarySubDeviceId));
        if (fixed)
            return fixed;
    }
    return entry->fullName;
}
