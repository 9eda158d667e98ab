/*
 * Builds, frees and orders the GpuInfo records that the GPU back ends place in a PtrList. The
 * constructor gives every field its unread value and allocates the sixteen limiting-policy name
 * buffers; freeGpuList later deletes those buffers together with the P-state table and the record
 * itself, while the defaulted destructor frees neither. sortGpuListByBusId rebuilds the list, so
 * it keeps the same record pointers and only their order changes.
 */
#include "gpu_info.h"

#include <cstring>
#include <vector>

#include "ptr_list.h"

// Works like strncpy with a forced terminator: with size 4 and "abcdef" it copies "abc" and writes
// '\0' at index 3. A null or zero-size destination is left untouched, and a null source yields an
// empty string.
void copyText(char* dest, unsigned size, const char* src) {
    if (!dest || size == 0)
        return;
    if (!src)
        src = "";
    std::strncpy(dest, src, size - 1);
    dest[size - 1] = '\0';
}

namespace {
// The starting value of each of the four sensors: current 0, minimum 1000 and maximum -1000.
const TemperatureSensor kUnreadSensor = {0.0f, 1000.0f, -1000.0f};
// Names for the first four policy slots; the constructor leaves the remaining twelve empty.
const char* const kPolicyNames[4] = {"power", "temperature", "voltage", "overvoltage"};
}

GpuInfo::GpuInfo() {
    // NOTE: irq is left as it is: nothing reads it before the NVIDIA back end sets it.
    backendKind = GpuBackendKind_DisplayList;
    busId = -1;
    overdriveVersion = 0;
    adlAdapterIndex = -1;
    nvPhysicalGpu = nullptr;
    nvDisplayHandle = nullptr;
    fullName[0] = codename[0] = memoryType[0] = '\0';
    gpuTemperature = powerSupplyTemperature = boardTemperature = memoryTemperature = kUnreadSensor;
    tmuCount = ropCount = tdpWatts = 0;
    memoryBusWidth = memoryLocation = 0;
    perfLevels = nullptr;
    numPerfLevels = 0;
    fanPercent = fanRPM = gpuUsage = frameBufferUsage = -1.0f;
    vendorId = deviceId = subVendorId = subDeviceId = 0;
    for (int k = 0; k < GpuInfo_NumLimitingPolicies; ++k) {
        limitingPolicyActive[k] = 0;
        // The trailing () zero-fills each 128-byte buffer, so the slots past 3 read as empty
        // strings.
        limitingPolicyName[k] = new char[GpuInfo_PolicyNameSize]();
        if (k < 4)
            copyText(limitingPolicyName[k], GpuInfo_PolicyNameSize, kPolicyNames[k]);
    }
    numCores = numShaderPipes = numPartitions = pcieWidth = memorySizeMB = 0;
    driverVersion[0] = driverDate[0] = releaseVersion[0] = '\0';
    catalystVersion[0] = adapterString[0] = biosString[0] = '\0';
#ifdef GPUINFO_MONITOR_BUILD
    memoryUsagePercent = -1.0f;
    memoryTotalKB = memoryFreeKB = 0;
    numVertexUnits = numPixelUnits = 0;
    nvAdapterString[0] = nvBuildBranch[0] = openGLDriverName[0] = '\0';
    nvDriverVersion = 0;
    displaySlot = GpuInfo_NoDisplaySlot;
    adapterDeviceID[0] = adapterDeviceName[0] = adapterDeviceString[0] = adapterDeviceKey[0] = '\0';
#endif
}

void freeGpuList(PtrList& gpus) {
    // Null entries are skipped; each node stays in the list until the clear below, so reading
    // node->next after deleting the record is still valid.
    for (PtrListNode* node = gpus.getNode(0); node; node = node->next) {
        GpuInfo* gpu = static_cast<GpuInfo*>(node->data);
        if (!gpu)
            continue;
        // Each name pointer is set to null once its buffer is deleted.
        for (char*& name : gpu->limitingPolicyName) {
            delete[] name;
            name = nullptr;
        }
        // NOTE: the P-state table belongs to the record; freeing it here
        // keeps a start-up/shutdown cycle from leaking it.
        delete[] gpu->perfLevels;
        delete gpu;
    }
    // Until this clear, the nodes still point at the deleted records.
    gpus.clear();
}

// Returns false only for an empty list; a single record is left where it is.
bool sortGpuListByBusId(PtrList& gpus) {
    if (gpus.getCount() == 0)
        return false;
    if (gpus.getCount() == 1)
        return true;

    // The pointers are sorted in a vector and the list is then rebuilt from it, so each record is
    // appended exactly once.
    std::vector<GpuInfo*> records;
    for (PtrListNode* node = gpus.head; node; node = node->next)
        records.push_back(static_cast<GpuInfo*>(node->data));

    // Stable insertion by bus number: a record moves only past greater ones,
    // so equal bus numbers (-1 included) keep their detection order.
    for (size_t k = 1; k < records.size(); ++k) {
        GpuInfo* moving = records[k];
        size_t j = k;
        // The strict > keeps equal bus numbers in order: buses 4, -1, 2, -1, 4, 2 come out as -1,
        // -1, 2, 2, 4, 4, with each pair in detection order.
        while (j > 0 && records[j - 1]->busId > moving->busId) {
            records[j] = records[j - 1];
            --j;
        }
        records[j] = moving;
    }

    gpus.clear();
    for (GpuInfo* record : records)
        gpus.append(record);
    return true;
}
