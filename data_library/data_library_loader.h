// Test helper: the data library loaded by file name, as the host loads it.
#pragma once

#include <windows.h>

#include "torvane_data.h"

struct TorvaneData {
  HMODULE module = nullptr;
  data_get_buffer_fn data_get_buffer_I = nullptr;
  data_get_buffer_size_fn data_get_buffer_size_I = nullptr;
  mesh_get_count_fn mesh_get_num_vertices_I = nullptr;
  mesh_get_count_fn mesh_get_num_faces_I = nullptr;
  mesh_get_array_fn mesh_get_vertices_I = nullptr;
  mesh_get_array_fn mesh_get_faces_I = nullptr;

  bool complete() const {
    return module && data_get_buffer_I && data_get_buffer_size_I && mesh_get_num_vertices_I &&
           mesh_get_num_faces_I && mesh_get_vertices_I && mesh_get_faces_I;
  }
};

// Loaded once per test program and never unloaded.
inline const TorvaneData& torvaneData() {
  static const TorvaneData data = [] {
    TorvaneData d;
    d.module = LoadLibraryA("torvane_data_x64.dll");
    if (!d.module) return d;
    auto resolve = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(d.module, name)); };
    d.data_get_buffer_I = reinterpret_cast<data_get_buffer_fn>(resolve("data_get_buffer"));
    d.data_get_buffer_size_I = reinterpret_cast<data_get_buffer_size_fn>(resolve("data_get_buffer_size"));
    d.mesh_get_num_vertices_I = reinterpret_cast<mesh_get_count_fn>(resolve("mesh_get_num_vertices"));
    d.mesh_get_num_faces_I = reinterpret_cast<mesh_get_count_fn>(resolve("mesh_get_num_faces"));
    d.mesh_get_vertices_I = reinterpret_cast<mesh_get_array_fn>(resolve("mesh_get_vertices"));
    d.mesh_get_faces_I = reinterpret_cast<mesh_get_array_fn>(resolve("mesh_get_faces"));
    return d;
  }();
  return data;
}
