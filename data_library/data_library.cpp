// Exports of torvane_data_x64.dll. No state and no initialisation: every
// answer comes from constant tables, so any thread may call at any time.
#include <windows.h>

#include <cstring>

#include "buffer_blob.h"
#include "logo_mesh.h"
#include "torvane_data.h"

namespace {

constexpr std::size_t kNameLimit = 63;  // callers' names are compared on this many characters

constexpr int kSizeOrderOf[] = {
#define KOVA_DATA_BUFFER(row, key, size_order, file, width, height, channels, tail) size_order,
#include "buffer_table.inc"
#undef KOVA_DATA_BUFFER
};
constexpr int kRows = int(sizeof kSizeOrderOf / sizeof kSizeOrderOf[0]);

struct SizeOrder {
  int rows[kRows];
};

// Table rows in the order data_get_buffer_size tests the names.
constexpr SizeOrder makeSizeOrder() {
  SizeOrder order{};
  for (int row = 0; row < kRows; ++row) order.rows[kSizeOrderOf[row] - 1] = row;
  return order;
}
constexpr SizeOrder kSizeOrder = makeSizeOrder();

constexpr bool isPermutation() {
  bool seen[kRows] = {};
  for (int position : kSizeOrderOf) {
    if (position < 1 || position > kRows || seen[position - 1]) return false;
    seen[position - 1] = true;
  }
  return true;
}
static_assert(isPermutation(), "the size order must name every row once");

bool sameName(const char* name, const char* key) { return std::strncmp(name, key, kNameLimit) == 0; }

// NOTE: the host is free to pass a null name; it gets "not found", not a crash.
bool isLogo(const char* name) { return name && sameName(name, kLogoMeshName); }

const unsigned char* logoBytes() { return kova_logo_mesh; }

}  // namespace

TORVANE_DATA_API const void* data_get_buffer(const char* name) {
  if (!name) return nullptr;
  for (int row = 0; row < kRows; ++row)
    if (sameName(name, kDataBuffers[row].key)) return kDataBuffers[row].bytes;
  return nullptr;
}

TORVANE_DATA_API int data_get_buffer_size(const char* name) {
  if (!name) return 0;
  for (int row : kSizeOrder.rows)
    if (sameName(name, kDataBuffers[row].key)) return *kDataBuffers[row].size;
  return 0;
}

TORVANE_DATA_API int mesh_get_num_vertices(const char* name) { return isLogo(name) ? kLogoMeshVertexCount : 0; }

TORVANE_DATA_API int mesh_get_num_faces(const char* name) { return isLogo(name) ? kLogoMeshFaceCount : 0; }

TORVANE_DATA_API const void* mesh_get_vertices(const char* name) { return isLogo(name) ? logoBytes() : nullptr; }

TORVANE_DATA_API const void* mesh_get_faces(const char* name) {
  return isLogo(name) ? logoBytes() + kLogoMeshVertexCount * sizeof(LogoMeshVertex) : nullptr;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
