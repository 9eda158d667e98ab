/*
 * Creates the cooker only when the version matches, the foundation passed is the layer's own and
 * the tolerance scale is valid. Cooking checks the triangle mesh description before handing it to
 * the layer's writer, and it reports every failure before returning null or false.
 */
#include "px_cooking.h"

namespace physx {

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params) {
  if (version != PX_PHYSICS_VERSION || &foundation != layer::foundation() || !params.scale.isValid()) {
    PX_REPORT(eINVALID_PARAMETER, "PxCreateCooking: wrong version, foundation or tolerance scale");
    return nullptr;
  }
  return new PxCooking(params);
}

bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const {
  if (!desc.isValid()) {
    PX_REPORT(eINVALID_PARAMETER, "PxCooking::cookTriangleMesh: invalid triangle mesh description");
    return false;
  }
  if (!layer::writeCookedMesh(desc, stream)) {
    PX_REPORT(eINTERNAL_ERROR, "PxCooking::cookTriangleMesh: the output stream took fewer bytes than written");
    return false;
  }
  return true;
}

}  // namespace physx
