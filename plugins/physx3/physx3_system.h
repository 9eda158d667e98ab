// The Windows and SDK facilities the plug-in reads at start, behind a table
// of function pointers so that tests can stand in for the registry and for
// a CUDA device.
#pragma once

#include "px_api.h"

namespace physx3 {

struct PhysX3System {
  // The DWORD "PhysX Version" under HKLM "SOFTWARE\AGEIA Technologies":
  // false when the key cannot be opened; *value stays 0 when the value is
  // missing.
  bool (*read_physx_version)(unsigned long* value);
  physx::PxCudaContextManager* (*create_cuda_context_manager)(physx::PxFoundation& foundation,
                                                              const physx::PxCudaContextManagerDesc& desc,
                                                              physx::PxProfileZoneManager* zones);
};

// The product's table: the registry and the layer's CUDA creator.
const PhysX3System& windows_system();

}  // namespace physx3
