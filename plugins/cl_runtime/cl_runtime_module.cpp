/*
 * Loads the runtime library by name through the replaceable loading table and resolves exports
 * from it; the module keeps the table that loaded its handle, and unload and resolve do nothing
 * while no handle is held.
 */
#include "cl_runtime_module.h"

namespace kova_cl {

namespace {

// Null: the Win32 table.
const ClModuleApi* g_module_api = nullptr;

}  // namespace

const wchar_t kClRuntimeName[] = L"OpenCL.dll";

const ClModuleApi& cl_module_api() { return g_module_api != nullptr ? *g_module_api : cl_win32_module_api(); }

void cl_set_module_api(const ClModuleApi* api) { g_module_api = api; }

bool ClRuntimeModule::load() {
  unload();
  // Taken only after unload, so a table swapped since the last load never frees a handle it did
  // not load.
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
