#include "sim_runtime.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "cl_runtime_module.h"

namespace cl_test {

namespace {

// Shared by the table's functions and every SimRuntime; the constructor resets all four, so counts
// start from zero with each SimRuntime.
bool g_missing = false;
std::string g_hidden;
int g_loads = 0;
int g_frees = 0;

// A null module gives the test program's own path; everything after the last slash or backslash is
// dropped, so "dir\tests.exe" becomes "dir\" before the simulator's relative path is appended.
std::wstring simulator_path() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder + L"opencl_sim\\OpenCL.dll";
}

void* redirecting_load(const wchar_t* name) {
  // Only the runtime name, compared without regard to case, is redirected; any other name, and
  // every name while missing is set, fails like an absent library.
  if (g_missing || _wcsicmp(name, L"OpenCL.dll") != 0) return nullptr;
  void* module = LoadLibraryW(simulator_path().c_str());
  // Only successful loads are counted, so loads minus frees counts handles actually held.
  if (module != nullptr) ++g_loads;
  return module;
}

void* hiding_get_proc(void* module, const char* name) {
  // An export named exactly as the hidden one resolves to null, as if the simulator lacked it.
  if (g_hidden == name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void counting_free(void* module) {
  // Counted before the handle is freed, whatever FreeLibrary answers.
  ++g_frees;
  FreeLibrary(static_cast<HMODULE>(module));
}

const kova_cl::ClModuleApi kSimModuleApi = {redirecting_load, hiding_get_proc, counting_free};

}  // namespace

SimRuntime::SimRuntime(const nlohmann::json& scenario) {
  g_missing = false;
  g_hidden.clear();
  g_loads = g_frees = 0;
  set_scenario(scenario);
  // Installed last, after the scenario variable is already set for the simulator to read.
  kova_cl::cl_set_module_api(&kSimModuleApi);
}

// Null puts back the Win32 table for the whole process, so later code loads the machine's runtime
// again.
SimRuntime::~SimRuntime() { kova_cl::cl_set_module_api(nullptr); }

void SimRuntime::set_scenario(const nlohmann::json& scenario) {
  // NOTE: through the C runtime, which the simulated runtime reads too.
  const std::string assignment = "KOVA_SIM_OPENCL_SCENARIO=" + scenario.dump();
  // dump() writes the whole scenario as one line of JSON, so it fits in a single environment
  // value.
  _putenv(assignment.c_str());
}

void SimRuntime::set_missing(bool missing) { g_missing = missing; }

void SimRuntime::hide_entry(const std::string& name) { g_hidden = name; }

// Reads 0 when a plug-in has freed every handle it loaded through the table.
int SimRuntime::handles_held() const { return g_loads - g_frees; }

int SimRuntime::loads() const { return g_loads; }

namespace {

// A test hook of the loaded simulator, null when it is not loaded.
template <class Fn>
Fn sim_hook(const char* name) {
  // GetModuleHandleW finds the simulator only while something holds it loaded and takes no
  // reference, so reading hooks never changes loads or handles_held.
  HMODULE module = GetModuleHandleW(simulator_path().c_str());
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int sim_counter(const char* name) {
  typedef int (*CounterFn)();
  CounterFn counter = sim_hook<CounterFn>(name);
  // A missing hook reads as 0, the same as a counter that never moved.
  return counter != nullptr ? counter() : 0;
}

}  // namespace

int SimRuntime::call_count(const char* entry) const {
  typedef int (*CallCountFn)(const char*);
  CallCountFn count = sim_hook<CallCountFn>("SimOpenCL_CallCount");
  return count != nullptr ? count(entry) : 0;
}

std::vector<std::string> SimRuntime::trace() const {
  typedef size_t (*TraceFn)(char*, size_t);
  TraceFn read = sim_hook<TraceFn>("SimOpenCL_Trace");
  std::vector<std::string> lines;
  if (read == nullptr) return lines;
  // The first call, with a null buffer and size 0, is used to get the trace length; one byte more
  // leaves room for a terminator.
  std::string text(read(nullptr, 0) + 1, '\0');
  read(&text[0], text.size());
  std::string line;
  // Splits at newlines and stops at the first null; only text followed by a newline becomes a
  // line.
  for (char c : text) {
    if (c == '\0') break;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

void SimRuntime::clear_trace() {
  typedef void (*ClearFn)();
  ClearFn clear = sim_hook<ClearFn>("SimOpenCL_ClearTrace");
  if (clear != nullptr) clear();
}

int SimRuntime::live_objects() const { return sim_counter("SimOpenCL_LiveObjects"); }

int SimRuntime::bad_releases() const { return sim_counter("SimOpenCL_BadReleases"); }

// Three devices that set different subsets of fields: the first sets almost all of them, the
// second has type 5 (GPU plus the default bit) and a few numbers, the CPU the fewest; the first
// device's extension text holds a two-character name between longer ones.
nlohmann::json two_gpus_one_cpu() {
  return nlohmann::json::parse(R"({
  "platforms": [{
    "name": "KOVA Sim Platform", "vendor": "NVIDIA Corporation", "version": "OpenCL 1.2 CUDA 6.5.12",
    "profile": "FULL_PROFILE", "extensions": "cl_khr_icd  cl_khr_gl_sharing",
    "devices": [
      {"name": "GeForce GTX 980", "vendor": "NVIDIA Corporation", "version": "OpenCL 1.2 CUDA",
       "driver_version": "344.52", "profile": "FULL_PROFILE", "type": 4, "vendor_id": "0x10DE",
       "compute_units": 16, "max_clock": 1215, "max_work_item_dimensions": 3,
       "max_work_item_sizes": [1024, 512, 64], "max_work_group_size": 1024, "address_bits": 64,
       "max_mem_alloc_size": 1073741824, "global_mem_size": 6442450944, "max_parameter_size": 4352,
       "global_mem_cacheline_size": 128, "global_mem_cache_size": 262144, "error_correction_support": 1,
       "local_mem_type": 1, "local_mem_size": 49152, "max_constant_buffer_size": 65536,
       "queue_properties": 3, "image_support": 1, "max_read_image_args": 256, "max_write_image_args": 16,
       "image2d_max_width": 16384, "image2d_max_height": 16000, "image3d_max_width": 4096,
       "image3d_max_height": 4000, "image3d_max_depth": 2048, "max_samplers": 32,
       "extensions": "cl_khr_fp64 ab cl_nv_device_attribute_query"},
      {"name": "GeForce GTX 970", "vendor": "NVIDIA Corporation", "version": "OpenCL 1.2 CUDA",
       "driver_version": "344.52", "type": 5, "compute_units": 13, "max_clock": 1178,
       "global_mem_size": 4294967296, "local_mem_type": 2, "extensions": "cl_khr_icd "},
      {"name": "Sim CPU", "vendor": "KOVA", "version": "OpenCL 1.2", "driver_version": "1.0",
       "type": 2, "compute_units": 4, "max_clock": 3000, "max_samplers": 16}
    ]}]
})");
}

}  // namespace cl_test
