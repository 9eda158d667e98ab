#include "sim_adl_control.h"

#include <cstdlib>
#include <cstring>

namespace sim_adl {
namespace {

Build g_build = Build_Full;

const char* folderOf(Build build) {
  switch (build) {
    case Build_Full: return "";
    case Build_XyOnly: return "adl_xy_only\\";
    case Build_NoCaps: return "adl_no_caps\\";
    case Build_None: break;
  }
  return "no_adl_here\\";
}

bool isAdlName(const char* name) {
  return _stricmp(name, "atiadlxx.dll") == 0 || _stricmp(name, "atiadlxy.dll") == 0;
}

// The simulated library as it is loaded now, whichever build and name.
HMODULE loadedSimulator() {
  HMODULE module = GetModuleHandleA("atiadlxx.dll");
  return module ? module : GetModuleHandleA("atiadlxy.dll");
}

template <typename Fn>
Fn hook(const char* name) {
  HMODULE module = loadedSimulator();
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

std::string exeFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  char* slash = std::strrchr(path, '\\');
  if (slash) slash[1] = '\0';
  return path;
}

std::string fixture(const char* name) { return exeFolder() + "adl_scenarios\\" + name; }

void setScenario(const std::string& pathOrJson) {
  // NOTE: through the C runtime, which the simulator reads (both share msvcrt).
  std::string assignment = "KOVA_SIM_ADL_SCENARIO=" + pathOrJson;
  _putenv(assignment.c_str());
}

void selectBuild(Build build) { g_build = build; }

HMODULE redirectingLoadLibrary(const char* name) {
  if (!isAdlName(name)) return LoadLibraryA(name);
  std::string path = exeFolder() + folderOf(g_build) + name;
  return LoadLibraryA(path.c_str());
}

int callCount(const char* exportName) {
  auto fn = hook<int (*)(const char*)>("SimAdl_CallCount");
  return fn ? fn(exportName) : 0;
}

int overlapCount() {
  auto fn = hook<int (*)()>("SimAdl_OverlapCount");
  return fn ? fn() : 0;
}

void resetCounters() {
  auto fn = hook<void (*)()>("SimAdl_ResetCounters");
  if (fn) fn();
}

Pin::Pin() : module_(redirectingLoadLibrary("atiadlxx.dll")) {
  if (!module_) module_ = redirectingLoadLibrary("atiadlxy.dll");
}

Pin::~Pin() {
  if (module_) FreeLibrary(module_);
}

}  // namespace sim_adl
