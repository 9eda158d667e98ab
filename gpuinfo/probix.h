#pragma once
// Probix: the only door through which the programs reach the GPU-information
// library. It holds no data; every question goes to the HardwareCaps of the
// current render window. Per-GPU operations take the GPU index (the position
// in the GPU list); a bad index gives false, 0 (getGPUBusId: -1) or null.
// Out-parameters may be null. Texts stay valid until shutdown.

class Probix {
public:
    // [SECTION] Lifetime
    static Probix* getInstance();
    static void releaseInstance();
    static bool startup(int x, int y, int width, int height, int glMajor, int glMinor,
                        int glContextFlags);
    static bool shutdown();
    static bool scanGraphicsHardware();

    // [SECTION] GPUs
    static int getNumGPUs();
    static bool sortGPUsByBusId();
    static int getGPUBusId(int i);
    static const char* getGPUName(int i);
    static const char* getGPUBiosString(int i);
    static const char* getGPUDriverVersion(int i);
    static int getGPUMemorySize(int i);
    static bool getGPUTemperatures(int i, float* gpu, float* board, float* memory,
                                   float* powerSupply);
    static bool getGPUPCIIds(int i, int* vendor, int* device, int* subVendor, int* subDevice);
    static const char* getGPUMemoryType(int i);
    static int getGPUTDP(int i);
    static int getGPUNumCores(int i);
    static int getGPUNumShaderPipes(int i);
    static int getGPUNumPartitions(int i);
    static int getGPUNumPStates(int i);
    static bool getGPUPState(int i, int n, int* id, float* gpuMHz, float* memMHz,
                             float* shaderMHz, float* volts);
    static bool getGPUCurrentPState(int i, int* id, float* gpuMHz, float* memMHz,
                                    float* shaderMHz, float* volts);
    static bool getGPUPowerUsage(int i, float* percentTDP, float* milliwatts);
    static bool getGPUPowerPolicies(int i, float* minPercent, float* min2, float* maxPercent,
                                    float* max2, float* defaultPercent, float* default2);
    static bool getGPUPowerLimit(int i, float* percent, float* milliwatts);
    static bool updateGPULimitingPolicies(int i);
    // name: a buffer of at least 128 characters.
    static bool getGPULimitingPolicy(int i, int j, int* active, char* name);
    static bool getGPUFanSpeed(int i, float* percent, float* rpm);
    static bool getGPUUsage(int i, float* gpuUsage, float* frameBufferUsage);
    static bool getGPUVoltage(int i, float* volts);
    // type: 0 current, 1 base, 2 boost.
    static bool getGPUClocks(int i, int type, float* gpuMHz, float* memMHz);

    // [SECTION] Adapter, processor, operating system, OpenGL
    static bool isDisplayAdapterDetected();
    static int getPrimaryVendorId();
    static int getPrimaryDeviceId();
    static int getPrimarySubVendorId();
    static const char* getMainGPUName();
    static int getCPUSpeed();
    static int getCPUNumCores();
    static int getCPUNumLogicalCores();
    static const char* getCPUName();
    static const char* getOSName();
    static int getGLVersionMajor();
    static int getGLVersionMinor();
    static int getGLMaxTextureSize();
    static int getGLMaxViewportSize();

#ifdef GPUINFO_MONITOR_BUILD
    // [SECTION] OpenCL catalogue (the monitoring utility's build)
    // Loads the OpenCL runtime, copies every platform and device and unloads
    // it again; true when at least one platform was found.
    static bool OpenCL_Init();
    static bool OpenCL_Release();
    static unsigned getNumOpenCLPlatforms();
    static const char* getOpenCLPlatformVendor(int p);
    static unsigned getNumOpenCLDevices(int p);
    static const char* getOpenCLDeviceVersion(int p, int d);
    static unsigned long long getOpenCLDeviceType(int p, int d);
    static unsigned getOpenCLDeviceComputeUnits(int p, int d);
    static unsigned getOpenCLDeviceMaxClock(int p, int d);

    // [SECTION] GPUs and machine (the monitoring utility's build)
    static int getGPUNumTMUs(int i);                    // -1 for a bad index
    static int getGPUNumROPs(int i);                    // -1 for a bad index
    static const char* getGPUCodename(int i);
    // location: a buffer of locationSize bytes; the text is cut to fit and
    // always ended (nothing is written when the size is 0).
    static bool getGPUMemoryBusInfo(int i, int* busWidth, char* location, unsigned locationSize);
    static int getGPUNumVertexUnits(int i);
    static int getGPUNumPixelUnits(int i);
    static int getGPUPCIeWidth(int i);
    // NVIDIA GPUs only; the outputs are written only on success.
    static bool getGPUMemoryUsage(int i, int* totalKB, int* freeKB, float* usagePercent);
    static bool getGPUIRQ(int i, int* irq);
    static const char* getGPUDeviceString(int i);
    static int getNumGLExtensions();
    static int getNumGLOnlyExtensions();
    static int getNumWGLExtensions();
    static const char* getGLRenderer();
    static const char* getDriverBranch();
    static int getDriverVersionNumber();
    static int getPhysXVersion();
    static int getNumLogicalGPUs();
    static int getTotalPhysicalMemory();                // KB
#endif

private:
    Probix() = default;
    ~Probix() = default;
};
