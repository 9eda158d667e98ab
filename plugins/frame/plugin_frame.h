// What the four host plug-ins share: identity, build information, the slot-0
// deleting destructor and the guarded life-cycle steps with their log lines.
// A plug-in class derives from PluginFrame<Itself, Interface>, where
// Interface is vexa3d::Plugin or an interface class derived from it; the
// frame adds no virtual operation, so the interface's slot table stays as
// declared. The library exports come from plugin_exports.cpp (see
// plugin_frame.cmake) and need KOVA_PLUGIN_FACTORY(Class) once in the plug-in.
#pragma once

#include <new>

#include "vexa3d/log_mgr.h"
#include "vexa3d/plugin.h"

namespace kova_frame {

// One author text for all four plug-ins.
extern const char kPluginAuthor[];
const int kVersionMajor = 0;
const int kVersionMinor = 1;
const int kVersionPatch = 0;
const int kBuildInfoSize = 128;

// "BUILD_DATE: [<date>] - BUILD_TIME: [<time>]" into a cleared buffer of
// kBuildInfoSize bytes, cut to fit.
void format_build_info(char* out, const char* date, const char* time);
// The build information of this library (its compile date and time).
const char* library_build_info();

template <class Leaf, class Interface>
class PluginFrame : public Interface {
 public:
  // Slot 0: runs Leaf's destructor chain and, with bit 0 of flags, frees
  // the object with this library's allocator (the one that made it).
  void* deleting_destructor(unsigned int flags) override {
    Leaf* self = static_cast<Leaf*>(this);
    self->~Leaf();
    if (flags & 1u) {
      ::operator delete(static_cast<void*>(self));
    }
    return self;
  }

 protected:
  PluginFrame() {}
  ~PluginFrame() {}

  // Sets name, description, author, version, build information and type,
  // in that order.
  void set_identity(const char* name, const char* description, vexa3d::PLUGIN_TYPE type) {
    this->set_name(name);
    this->set_description(description);
    this->set_author(kPluginAuthor);
    this->set_version(kVersionMajor, kVersionMinor, kVersionPatch);
    this->set_build_info(library_build_info());
    this->set_type(type);
  }

  // "plugin <name> (id=<id>) - <step>()" at debug level.
  void log_lifecycle(const char* step) {
    this->tracef_debug("plugin %s (id=%d) - %s()", this->get_name(), this->getid(), step);
  }

  // A step that sets `flag` (initialize, start): true at once when the flag
  // is set; otherwise the log line (when log), then body(); the flag is set
  // only when body() succeeds, and body()'s result is returned.
  template <class Body>
  bool run_setting_step(bool& flag, const char* step, bool log, Body body) {
    if (flag) {
      return true;
    }
    if (log) {
      log_lifecycle(step);
    }
    if (!body()) {
      return false;
    }
    flag = true;
    return true;
  }

  // A step that clears `flag` (terminate, stop): true at once when the flag
  // is clear; otherwise the log line (when log), body(), and the flag is
  // cleared whatever body() gives, which is returned.
  template <class Body>
  bool run_clearing_step(bool& flag, const char* step, bool log, Body body) {
    if (!flag) {
      return true;
    }
    if (log) {
      log_lifecycle(step);
    }
    const bool ok = body();
    flag = false;
    return ok;
  }
};

// Builds the plug-in object in a block of its size (called by the export).
vexa3d::Plugin* construct_plugin(void* block);
unsigned long long plugin_object_size();

}  // namespace kova_frame

// Once per plug-in library, at namespace scope: names the class that
// vexa3d_create_plugin makes.
#define KOVA_PLUGIN_FACTORY(Class)                                                          \
  namespace kova_frame {                                                                    \
  vexa3d::Plugin* construct_plugin(void* block) { return new (block) Class(); }             \
  unsigned long long plugin_object_size() { return sizeof(Class); }                         \
  }
