#pragma once
// The library's single global state, built by static initialisation before
// the program's entry runs and destroyed at exit.

#include <windows.h>

#include <cstdint>

#include "log_file.h"
#include "ptr_list.h"
#ifdef GPUINFO_MONITOR_BUILD
#include "opencl/opencl_catalogue.h"
#endif

namespace Probixnm { class RenderWindow; }

struct ProbixState {
    ProbixState();
    ~ProbixState();

    ProbixState(const ProbixState&) = delete;
    ProbixState& operator=(const ProbixState&) = delete;

    LogFile log;                                        // main library log, disabled
    bool started;                                       // start-up reached the scan
    PtrList gpuList;                                    // GpuInfo records, GPU-index order
    PtrList renderWindows;                              // Probixnm::RenderWindow
    bool displayAdapterDetected;
    Probixnm::RenderWindow* currentRenderWindow;
    HWND dummyWindow;                                   // hidden window of start-up
    int physxVersion;                                   // registry "PhysX Version"
    char* mainGpuName;
    int primaryVendorId;                                // -1 before the scan
    int primaryDeviceId;
    int numLogicalGpus;                                 // NVIDIA logical GPUs or AMD multi-GPU adapters
    char* cpuName;
    char* osName;
    int glMajor;
    int glMinor;
    int maxTextureSize;
    int maxViewportSize;
    PtrList extensionNames;                             // the current caps' strings, not copies
    int numGLExtensions;
    int numWGLExtensions;

#ifdef GPUINFO_MONITOR_BUILD
    // The OpenCL catalogue: the runtime is loaded only while it is built.
    HMODULE openCLModule;
    OpenCLPlatformInfo* openCLPlatforms;                // array of numOpenCLPlatforms records
    std::uint32_t numOpenCLPlatforms;
    PFN_clGetPlatformIDs clGetPlatformIDs_I;            // null until first resolved
    PFN_clGetPlatformInfo clGetPlatformInfo_I;
    PFN_clGetDeviceIDs clGetDeviceIDs_I;
    PFN_clGetDeviceInfo clGetDeviceInfo_I;
#endif

    // Replaces one of the library-owned texts above with a copy of value.
    static void setText(char*& field, const char* value);
};

extern ProbixState g_probix;
