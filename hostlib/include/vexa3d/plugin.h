// Base class of every plug-in the host loads. The host calls the plug-in by
// virtual slot, so the slot order below is binding:
//   0 deleting destructor (flag bit 0 set: also free the object)
//   1-4 tracef, tracef_warning, tracef_error, tracef_debug
//   5-8 initialize, terminate, start, stop
// Slots from 9 on belong to the plug-in's interface class.
//
// NOTE: the class has no C++ virtual destructor on purpose. mingw's C++ ABI
// gives a virtual destructor two slots (complete and deleting), which would
// shift every later slot; slot 0 is therefore an ordinary virtual that the
// most derived class implements (plugins/frame gives it), and the
// destructor is protected and non-virtual.
#pragma once

#include "vexa3d/api.h"

namespace vexa3d {

// Kinds of plug-in the host knows.
enum PLUGIN_TYPE {
  PLUGIN_TYPE_UNKNOWN = 0,
  PLUGIN_TYPE_OPENCL = 10,       // OpenCL information
  PLUGIN_TYPE_PHYSX = 11,        // physics
  PLUGIN_TYPE_GPU_MONITOR = 12,  // GPU monitor
  PLUGIN_TYPE_DEMO_LIB = 13,     // demo objects
};

class VEXA3D_API Plugin {
 public:
  // Slot 0: runs the destructor chain of the most derived class and, when
  // bit 0 of flags is set, frees the object with the allocator of the
  // library that made it. Returns this.
  virtual void* deleting_destructor(unsigned int flags) = 0;

  // Slots 1-4: one line each to the host log (LogMgr), printf-style.
  virtual void tracef(const char* format, ...);
  virtual void tracef_warning(const char* format, ...);
  virtual void tracef_error(const char* format, ...);
  virtual void tracef_debug(const char* format, ...);

  // Slots 5-8: the base forms only set and clear the flags.
  virtual bool initialize();
  virtual bool terminate();
  virtual bool start();
  virtual bool stop();

  const char* get_name() const { return m_name; }
  const char* get_description() const { return m_description; }
  const char* get_author() const { return m_author; }
  const char* get_build_info() const { return m_build_info; }
  void get_version(int* major, int* minor, int* patch) const;
  PLUGIN_TYPE get_type() const { return m_type; }
  int getid() const { return m_id; }
  // The host assigns the id after creation (the constructor takes GenId()).
  void setid(int id) { m_id = id; }
  bool is_initialized() const { return m_initialized; }
  bool is_started() const { return m_started; }

  static const int kNameSize = 64;
  static const int kDescriptionSize = 256;
  static const int kAuthorSize = 128;
  static const int kBuildInfoSize = 128;

 protected:
  Plugin();
  ~Plugin();

  // Texts are copied and cut to their field size.
  void set_name(const char* name);
  void set_description(const char* description);
  void set_author(const char* author);
  void set_version(int major, int minor, int patch);
  void set_build_info(const char* build_info);
  void set_type(PLUGIN_TYPE type);

  bool m_initialized;  // false after the base constructor
  bool m_started;      // false after the base constructor

 private:
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  char m_name[kNameSize];
  char m_description[kDescriptionSize];
  char m_author[kAuthorSize];
  char m_build_info[kBuildInfoSize];
  int m_version[3];
  PLUGIN_TYPE m_type;
  int m_id;
};

}  // namespace vexa3d

// The two exports every plug-in library has (ordinals 1 and 2).
extern "C" {
typedef vexa3d::Plugin* (*vexa3d_create_plugin_fn)();
typedef int (*vexa3d_destroy_plugin_fn)(vexa3d::Plugin* plugin);
}
