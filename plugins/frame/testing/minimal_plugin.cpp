// A plug-in with nothing but the frame, for the host's tests (of no kind
// the host drives through an interface): its life-cycle
// steps write the four debug lines and keep the flags, and its destructor
// leaves a line so a test can count how often it ran.
#include "plugin_frame.h"

class MinimalPlugin : public kova_frame::PluginFrame<MinimalPlugin, vexa3d::Plugin> {
 public:
  MinimalPlugin() { set_identity("Minimal", "Minimal test plug-in.", vexa3d::PLUGIN_TYPE_UNKNOWN); }
  ~MinimalPlugin() { vexa3d::LogMgr::get()->tracef_debug("minimal plug-in destroyed"); }

  bool initialize() override {
    return run_setting_step(m_initialized, "initialize", true, [] { return true; });
  }
  bool terminate() override {
    return run_clearing_step(m_initialized, "terminate", true, [this] { return stop(); });
  }
  bool start() override {
    if (!m_initialized && !initialize()) return false;
    return run_setting_step(m_started, "start", true, [] { return true; });
  }
  bool stop() override {
    return run_clearing_step(m_started, "stop", true, [] { return true; });
  }
};

KOVA_PLUGIN_FACTORY(MinimalPlugin)
