#include "probix.h"

namespace {

Probix* g_instance = nullptr;
bool g_started = false;

} // namespace

Probix* Probix::getInstance()
{
    static Probix instance;
    g_instance = &instance;
    return g_instance;
}

void Probix::releaseInstance()
{
    g_instance = nullptr;
}

bool Probix::startup(int, int, int, int, int, int, int)
{
    if (!g_instance)
        return false;
    g_started = true;
    return true;
}

bool Probix::shutdown()
{
    if (!g_started)
        return false;
    g_started = false;
    releaseInstance();
    return true;
}

int Probix::getNumGPUs() { return 0; }
bool Probix::isDisplayAdapterDetected() { return true; }
int Probix::getPrimaryVendorId() { return 0; }
int Probix::getPrimaryDeviceId() { return 0; }
const char* Probix::getMainGPUName() { return "Stand-in Adapter"; }
int Probix::getCPUSpeed() { return 0; }
int Probix::getCPUNumCores() { return 1; }
int Probix::getCPUNumLogicalCores() { return 1; }
const char* Probix::getCPUName() { return "Stand-in CPU"; }
const char* Probix::getOSName() { return "Stand-in Windows"; }
int Probix::getGLVersionMajor() { return 2; }
int Probix::getGLVersionMinor() { return 1; }
int Probix::getGLMaxTextureSize() { return 1024; }
int Probix::getGLMaxViewportSize() { return 1024; }
