// The facade's getters of the OpenCL catalogue. Texts point into the
// catalogue and stay valid until Probix::OpenCL_Release.

#include "opencl_catalogue.h"
#include "probix.h"
#include "probix_state.h"

namespace {

const OpenCLPlatformInfo* platformAt(int p) {
    if (p < 0 || static_cast<unsigned>(p) >= g_probix.numOpenCLPlatforms || !g_probix.openCLPlatforms)
        return nullptr;
    return &g_probix.openCLPlatforms[p];
}

const OpenCLDeviceInfo* deviceAt(int p, int d) {
    if (p < 0 || d < 0)
        return nullptr;
    return openCLDeviceAt(static_cast<unsigned>(p), static_cast<unsigned>(d));
}

}  // namespace

unsigned Probix::getNumOpenCLPlatforms() { return g_probix.openCLPlatforms ? g_probix.numOpenCLPlatforms : 0; }

const char* Probix::getOpenCLPlatformVendor(int p) {
    const OpenCLPlatformInfo* platform = platformAt(p);
    return platform ? platform->vendor : nullptr;
}

unsigned Probix::getNumOpenCLDevices(int p) {
    const OpenCLPlatformInfo* platform = platformAt(p);
    return platform && platform->devices ? platform->numDevices : 0;
}

const char* Probix::getOpenCLDeviceVersion(int p, int d) {
    const OpenCLDeviceInfo* device = deviceAt(p, d);
    return device ? device->version : nullptr;
}

unsigned long long Probix::getOpenCLDeviceType(int p, int d) {
    const OpenCLDeviceInfo* device = deviceAt(p, d);
    return device ? device->type : 0;
}

unsigned Probix::getOpenCLDeviceComputeUnits(int p, int d) {
    const OpenCLDeviceInfo* device = deviceAt(p, d);
    return device ? device->computeUnits : 0;
}

unsigned Probix::getOpenCLDeviceMaxClock(int p, int d) {
    const OpenCLDeviceInfo* device = deviceAt(p, d);
    return device ? device->maxClockMHz : 0;
}
