/*
 * Drives the OpenCL information plug-in through its two flags, m_cl_initialized and m_cl_started.
 * initialize loads OpenCL.dll and resolves the query table. start runs initialize first when
 * needed, then enumerates into m_platforms. stop frees the records and terminate unloads the
 * runtime. enumerate refuses to run until the table is resolved, so the records are only built
 * after a successful load.
 */
#include "opencl_plugin_impl.h"

#include "opencl_enumeration.h"

namespace vexa3d {

OpenCLPluginImpl::OpenCLPluginImpl()
    : m_cl_initialized(false), m_cl_started(false), m_api_loaded(false) {
  // Registers the name, description and type the host reads to identify the plug-in.
  set_identity("OpenCL", "OpenCL computing plugin (OpenCL 1.1, 1.2).", PLUGIN_TYPE_OPENCL);
}

// NOTE: the host calls stop and terminate before it destroys the plug-in;
// the members free what is left in any case.
OpenCLPluginImpl::~OpenCLPluginImpl() {}

bool OpenCLPluginImpl::load_runtime() {
  if (!m_runtime.load()) {
    tracef_error("OpenCL compute layer plugin - unable to load OpenCL.dll.");
    return false;
  }
  m_api_loaded = kova_cl::resolve_query_api(m_runtime, &m_api);
  // If any entry fails to resolve, the table is reset and the library unloaded, so no half-filled
  // table survives.
  if (!m_api_loaded) {
    m_api = kova_cl::ClQueryApi();
    m_runtime.unload();
  }
  return m_api_loaded;
}

void OpenCLPluginImpl::unload_runtime() {
  // The table is cleared before the library goes away, so no entry outlives the code it pointed
  // into.
  m_api = kova_cl::ClQueryApi();
  m_api_loaded = false;
  m_runtime.unload();
}

bool OpenCLPluginImpl::initialize() {
  return run_setting_step(m_cl_initialized, "initialize", true, [this] {
    if (load_runtime()) return true;
    tracef_error("plugin %s (id=%d) - initialize() failed.", get_name(), getid());
    return false;
  });
}

bool OpenCLPluginImpl::terminate() {
  return run_clearing_step(m_cl_initialized, "terminate", true, [this] {
    unload_runtime();
    return true;
  });
}

bool OpenCLPluginImpl::start() {
  if (m_cl_started) return true;
  // start performs initialize itself when it has not run yet, and fails if that fails.
  if (!m_cl_initialized && !initialize()) return false;
  return run_setting_step(m_cl_started, "start", true, [this] { return enumerate(); });
}

bool OpenCLPluginImpl::stop() {
  return run_clearing_step(m_cl_started, "stop", true, [this] {
    free_records();
    return true;
  });
}

bool OpenCLPluginImpl::enumerate() {
  if (!m_api_loaded) {
    tracef_error("OpenCL function pointers not initialized. Call initialize() before.");
    return false;
  }
  return opencl_plugin::enumerate_platforms(m_api, this, &m_platforms);
}

void OpenCLPluginImpl::free_records() {
  m_platforms.clear();
  // clear keeps the vector's capacity; shrink_to_fit asks for that memory to be released as well.
  m_platforms.shrink_to_fit();
}

}  // namespace vexa3d
