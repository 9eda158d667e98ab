/*
 * Returns null for every foundation, description and profile manager.
 */
#include "px_cuda.h"

namespace physx {

PxCudaContextManager* PxCreateCudaContextManager(PxFoundation&, const PxCudaContextManagerDesc&, PxProfileZoneManager*) {
  return nullptr;
}

}  // namespace physx
