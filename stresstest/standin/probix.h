// Stand-in for the GPU-information library's facade while that library is
// not part of the build: only the members the stress-test program calls,
// with the library's names and argument types. It answers like a machine
// with one display adapter, "Stand-in Adapter", and no GPU records.
#pragma once

class Probix {
public:
    static Probix* getInstance();
    static void releaseInstance();
    static bool startup(int x, int y, int width, int height, int glMajor, int glMinor,
                        int glContextFlags);
    static bool shutdown();

    int getNumGPUs();
    bool isDisplayAdapterDetected();
    int getPrimaryVendorId();
    int getPrimaryDeviceId();
    const char* getMainGPUName();
    int getCPUSpeed();
    int getCPUNumCores();
    int getCPUNumLogicalCores();
    const char* getCPUName();
    const char* getOSName();
    int getGLVersionMajor();
    int getGLVersionMinor();
    int getGLMaxTextureSize();
    int getGLMaxViewportSize();
};
