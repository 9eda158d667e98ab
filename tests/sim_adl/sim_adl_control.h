// What a test uses to drive the simulated AMD Display Library: choose the
// scenario, choose which build of the library is found, read its counters.
#pragma once

#include <windows.h>

#include <string>

namespace sim_adl {

// The folder of the running test executable, with a trailing backslash.
std::string exeFolder();

// Path of a scenario fixture copied beside the executable (adl_scenarios/).
std::string fixture(const char* name);

// Names the scenario (a file path or the JSON text itself) that the next
// ADL_Main_Control_Create reads.
void setScenario(const std::string& pathOrJson);

// Which build of the simulated library a redirecting loader finds: the one
// beside the executable, or one of the variant folders.
enum Build { Build_Full, Build_XyOnly, Build_NoCaps, Build_None };

// Loads "atiadlxx.dll"/"atiadlxy.dll" from the folder of `build` (other names
// load normally). Set before the library under test loads.
void selectBuild(Build build);
HMODULE redirectingLoadLibrary(const char* name);

// Counters of the loaded simulated library (0 when it is not loaded).
int callCount(const char* exportName);
int overlapCount();
void resetCounters();

// Keeps the simulated library mapped for the life of the object, so its
// counters can be read after the code under test unloaded it.
class Pin {
 public:
  Pin();
  ~Pin();
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;

 private:
  HMODULE module_;
};

}  // namespace sim_adl
