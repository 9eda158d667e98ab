// The OpenCL runtime library of a plug-in: "OpenCL.dll" loaded by name
// through a seam that tests can redirect, and its exports resolved by name.
#pragma once

namespace kova_cl {

// How a runtime library is loaded; Win32 in the product, redirects in tests.
struct ClModuleApi {
  void* (*load_library)(const wchar_t* name);
  void* (*get_proc_address)(void* module, const char* name);
  void (*free_library)(void* module);
};

const ClModuleApi& cl_win32_module_api();
// The table in use: Win32 unless a test has set another.
const ClModuleApi& cl_module_api();
// Replaces the table for the whole process; null restores Win32.
void cl_set_module_api(const ClModuleApi* api);

extern const wchar_t kClRuntimeName[];  // L"OpenCL.dll"

class ClRuntimeModule {
 public:
  ClRuntimeModule() : m_module(nullptr), m_api(nullptr) {}
  ~ClRuntimeModule() { unload(); }
  ClRuntimeModule(const ClRuntimeModule&) = delete;
  ClRuntimeModule& operator=(const ClRuntimeModule&) = delete;

  // Loads the runtime; a handle kept from an earlier load is freed first, so
  // a retry never holds the library twice. False when it does not load.
  bool load();
  void unload();
  bool is_loaded() const { return m_module != nullptr; }
  // The export of that name, null when missing or nothing is loaded.
  void* resolve(const char* name) const;

 private:
  void* m_module;
  const ClModuleApi* m_api;  // the table that loaded m_module frees it
};

// An export as a typed function pointer.
template <class Fn>
Fn resolve_as(const ClRuntimeModule& module, const char* name) {
  return reinterpret_cast<Fn>(module.resolve(name));
}

}  // namespace kova_cl
