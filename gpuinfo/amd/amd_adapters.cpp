/*
 * Reads the driver's adapter records under the library lock and filters them down to one AMD
 * record per PCI bus. The back end fetches first, keeps the block, then asks for the usable
 * positions.
 */
#include "amd_adapters.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "adl/adl_library.h"

AdlAdapterInfo* fetchAdlAdapters(int* count) {
    *count = 0;
    std::lock_guard<std::mutex> lock(adl::callLock());
    int reported = 0;
    if (g_adl.ADL_Adapter_NumberOfAdapters_Get_I(&reported) != adl::kOk || reported < 1)
        return nullptr;
    // The count is capped at AmdAdapters_Max. Each record's size is set before the call, and the
    // byte count is n × 1572; for example, 3 records give 4716 bytes.
    const int n = std::min<int>(reported, AmdAdapters_Max);
    AdlAdapterInfo* records =
        static_cast<AdlAdapterInfo*>(std::calloc(static_cast<size_t>(n), sizeof *records));
    if (!records)
        return nullptr;
    for (int i = 0; i < n; ++i)
        records[i].size = sizeof *records;
    if (g_adl.ADL_Adapter_AdapterInfo_Get_I(records, n * static_cast<int>(sizeof *records)) !=
        adl::kOk) {
        std::free(records);
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        records[i].udid[sizeof records[i].udid - 1] = '\0';
        records[i].adapterName[sizeof records[i].adapterName - 1] = '\0';
    }
    *count = n;
    return records;
}

std::vector<int> usableAdlAdapters(const AdlAdapterInfo* records, int count) {
    std::vector<int> usable;
    std::vector<int> seenBuses;
    for (int i = 0; i < count; ++i) {
        const AdlAdapterInfo& r = records[i];
        if (r.vendorId != adl::kVendorAmd || !r.present || !r.exists)
            continue;
        // Only accepted records mark a bus. If record 0 on bus 1 is not present and record 1 on
        // bus 1 is, record 1 is kept.
        if (std::find(seenBuses.begin(), seenBuses.end(), r.busNumber) != seenBuses.end())
            continue;
        seenBuses.push_back(r.busNumber);
        usable.push_back(i);
    }
    return usable;
}
