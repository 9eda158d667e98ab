/*
 * Defines the one global state and how it is built and torn down. Every field starts at a fixed
 * default, and the three library-owned texts start as empty heap strings, so they are never null.
 * Destruction empties the lists, freeing only the nodes, and then frees those texts.
 */
#include "probix_state.h"

#include <cstring>

// NOTE: built before the framework log (300) and the programs' objects (400,
// 500), destroyed after them.
ProbixState g_probix __attribute__((init_priority(220)));

ProbixState::ProbixState()
    : started(false),
      displayAdapterDetected(false),
      currentRenderWindow(nullptr),
      dummyWindow(nullptr),
      physxVersion(0),
      mainGpuName(nullptr),
      primaryVendorId(-1),
      primaryDeviceId(-1),
      numLogicalGpus(1),
      cpuName(nullptr),
      osName(nullptr),
      glMajor(1),
      glMinor(1),
      maxTextureSize(1024),
      maxViewportSize(1024),
      numGLExtensions(0),
      numWGLExtensions(0)
#ifdef GPUINFO_MONITOR_BUILD
      ,
      openCLModule(nullptr),
      openCLPlatforms(nullptr),
      numOpenCLPlatforms(0),
      clGetPlatformIDs_I(nullptr),
      clGetPlatformInfo_I(nullptr),
      clGetDeviceIDs_I(nullptr),
      clGetDeviceInfo_I(nullptr)
#endif
{
    setText(mainGpuName, "");
    setText(cpuName, "");
    setText(osName, "");
}

ProbixState::~ProbixState() {
    extensionNames.clear();
    renderWindows.clear();
    gpuList.clear();
    delete[] mainGpuName;
    delete[] cpuName;
    delete[] osName;
    mainGpuName = cpuName = osName = nullptr;
}

// A null value is stored as the empty string. The copy is made before the old text is freed, so
// value may point into field's own text.
void ProbixState::setText(char*& field, const char* value) {
    if (!value)
        value = "";
    size_t length = std::strlen(value);
    char* copy = new char[length + 1];
    std::memcpy(copy, value, length + 1);
    delete[] field;
    field = copy;
}
