// The two exports of a host plug-in library and its entry point.
#include <windows.h>

#include <new>

#include "plugin_frame.h"

extern "C" {

// NOTE: exported through plugin_exports.def (by name, ordinals 1 and 2); the
// .def file also keeps every other symbol of the library unexported.
vexa3d::Plugin* vexa3d_create_plugin() {
  void* block = ::operator new(static_cast<std::size_t>(kova_frame::plugin_object_size()),
                               std::nothrow);
  if (block == nullptr) {
    return nullptr;
  }
  return kova_frame::construct_plugin(block);
}

int vexa3d_destroy_plugin(vexa3d::Plugin* plugin) {
  if (plugin == nullptr) {
    return 0;
  }
  plugin->deleting_destructor(1);
  return 1;
}

// Loads no driver and starts nothing: work begins in initialize/start.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

}  // extern "C"
