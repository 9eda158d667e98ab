#pragma once
// The library's single global state, built by static initialisation before
// the program's entry runs and destroyed at exit.

#include <windows.h>

#include "log_file.h"
#include "ptr_list.h"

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

    // Replaces one of the library-owned texts above with a copy of value.
    static void setText(char*& field, const char* value);
};

extern ProbixState g_probix;
