// The test host's hold on one plug-in library: loads it by file name, takes
// the two exports by ordinal, creates the object, drives the life cycle in
// the order a host must keep, and destroys it. Calls out of order are
// refused with the step's failure value and a log line.
#pragma once

#include "vexa3d/plugin.h"

namespace kova_host {

class PluginHost {
 public:
  enum State {
    State_Unloaded = 0,  // no library
    State_Created,       // object made, not initialized
    State_Initialized,   // initialize succeeded
    State_Started,       // start succeeded
  };

  PluginHost();
  ~PluginHost();  // unloads

  // Loads the library and creates the plug-in object; false (with a log
  // line) when a plug-in is already loaded, the file does not load, an
  // export is missing or the library makes no object.
  bool load(const char* path);
  bool initialize();
  bool start();
  bool stop();
  bool terminate();
  // True when the plug-in's own operations may be called (initialized or
  // started); otherwise logs that `operation` was refused.
  bool require_operable(const char* operation);
  // Stops and terminates as needed, destroys the object and frees the
  // library. False (with a log line) when nothing is loaded.
  bool unload();

  State get_state() const { return m_state; }
  vexa3d::Plugin* get_plugin() const { return m_plugin; }
  vexa3d_create_plugin_fn get_create() const { return m_create; }
  vexa3d_destroy_plugin_fn get_destroy() const { return m_destroy; }
  void* get_module() const { return m_module; }

 private:
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;
  bool refuse(const char* step, const char* reason);
  void free_library();

  void* m_module;
  vexa3d_create_plugin_fn m_create;
  vexa3d_destroy_plugin_fn m_destroy;
  vexa3d::Plugin* m_plugin;
  State m_state;
};

// Number of names the library exports and whether the two plug-in exports
// have ordinals 1 and 2; false when the module has no export table.
struct ExportSummary {
  unsigned num_functions = 0;
  unsigned num_names = 0;
  unsigned ordinal_base = 0;
  bool create_is_ordinal_1 = false;
  bool destroy_is_ordinal_2 = false;
};
bool summarize_exports(void* module, ExportSummary* summary);

}  // namespace kova_host
