/*
 * Supplies the Windows start-up table: a registry reader for the installed PhysX version and the
 * SDK's CUDA context-manager creator, returned as one static table.
 */
#include "physx3_system.h"

#include <windows.h>

namespace physx3 {

namespace {

bool read_physx_version_from_registry(unsigned long* value) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\AGEIA Technologies", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD data = 0, size = sizeof data;
  // size is in and out; the value is written only when the query succeeds, so otherwise *value
  // keeps what the caller set.
  if (RegQueryValueExA(key, "PhysX Version", nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS)
    *value = data;
  RegCloseKey(key);
  return true;
}

const PhysX3System kWindowsSystem = {
    read_physx_version_from_registry,
    physx::PxCreateCudaContextManager,
};

}  // namespace

const PhysX3System& windows_system() { return kWindowsSystem; }

}  // namespace physx3
