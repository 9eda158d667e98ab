#include "cl_runtime_module.h"

#include <windows.h>

namespace kova_cl {

namespace {

void* win32_load_library(const wchar_t* name) { return LoadLibraryW(name); }

void* win32_get_proc_address(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void win32_free_library(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

const ClModuleApi kWin32ModuleApi = {win32_load_library, win32_get_proc_address,
                                     win32_free_library};

const ClModuleApi* g_module_api = &kWin32ModuleApi;

}  // namespace

const wchar_t kClRuntimeName[] = L"OpenCL.dll";

const ClModuleApi& cl_win32_module_api() { return kWin32ModuleApi; }

const ClModuleApi& cl_module_api() { return *g_module_api; }

void cl_set_module_api(const ClModuleApi* api) {
  g_module_api = api != nullptr ? api : &kWin32ModuleApi;
}

bool ClRuntimeModule::load() {
  unload();
  m_api = &cl_module_api();
  m_module = m_api->load_library(kClRuntimeName);
  return m_module != nullptr;
}

void ClRuntimeModule::unload() {
  if (m_module == nullptr) return;
  m_api->free_library(m_module);
  m_module = nullptr;
}

void* ClRuntimeModule::resolve(const char* name) const {
  if (m_module == nullptr) return nullptr;
  return m_api->get_proc_address(m_module, name);
}

}  // namespace kova_cl
