// The data library's exports: constant buffers and the logo mesh by name.
// Names are compared on at most 63 characters; a name that is not a key
// (or a null name) gives null or 0.
#pragma once

#ifdef TORVANE_DATA_BUILD
#define TORVANE_DATA_API extern "C" __declspec(dllexport)
#else
#define TORVANE_DATA_API extern "C" __declspec(dllimport)
#endif

TORVANE_DATA_API const void* data_get_buffer(const char* name);
TORVANE_DATA_API int data_get_buffer_size(const char* name);
TORVANE_DATA_API int mesh_get_num_vertices(const char* name);
TORVANE_DATA_API int mesh_get_num_faces(const char* name);
TORVANE_DATA_API const void* mesh_get_vertices(const char* name);
TORVANE_DATA_API const void* mesh_get_faces(const char* name);

// Function types for callers that load the library by file name.
typedef const void* (*data_get_buffer_fn)(const char* name);
typedef int (*data_get_buffer_size_fn)(const char* name);
typedef int (*mesh_get_count_fn)(const char* name);
typedef const void* (*mesh_get_array_fn)(const char* name);
