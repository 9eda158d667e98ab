// start's work: every platform and device of the runtime copied into the
// plug-in's records, with the information lines the host log shows.
#pragma once

#include <vector>

#include "cl_info_query.h"
#include "opencl_records.h"
#include "vexa3d/plugin.h"

namespace opencl_plugin {

// Fills platforms (emptied first) and logs through log. False, with nothing
// kept, when the platform count cannot be read.
bool enumerate_platforms(const kova_cl::ClQueryApi& api, vexa3d::Plugin* log,
                         std::vector<ClPlatformRecord>* platforms);

}  // namespace opencl_plugin
