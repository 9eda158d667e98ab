#pragma once
// The AMD Display Library's adapter records: fetching them, bounded, and
// choosing the ones that become GPU records.

#include <vector>

#include "adl/adl_types.h"

enum {
    AmdAdapters_Max = 256                           // real boards report a few records each
};

// Asks the started library for its adapter records: a zeroed C-heap block
// (free with std::free) of *count records, their texts terminated. Null
// when the driver fails either call or reports no adapter.
AdlAdapterInfo* fetchAdlAdapters(int* count);

// Positions of the records that become GPUs, in record order: AMD (vendor
// 1002), present and existing, and the first such record of its bus.
// NOTE: drivers report one record per display output, so a board appears
// several times on one bus; only a record that became a GPU marks its bus.
std::vector<int> usableAdlAdapters(const AdlAdapterInfo* records, int count);
