// Read-only view of a raw (RCDATA) resource of a module.
#pragma once

#include <windows.h>

struct EmbeddedData {
  const void* bytes = nullptr;  // valid while the module is loaded
  DWORD size = 0;
};

// The resource's bytes, or an empty view when it is missing.
inline EmbeddedData findEmbeddedData(HMODULE module, int id) {
  EmbeddedData data;
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!resource) return data;
  HGLOBAL loaded = LoadResource(module, resource);
  if (!loaded) return data;
  data.bytes = LockResource(loaded);
  data.size = data.bytes ? SizeofResource(module, resource) : 0;
  return data;
}
