// The cooker: turns a triangle-mesh description into cooked bytes.
#pragma once

#include "px_scene.h"
#include "px_triangle_mesh.h"

namespace physx {

struct PxCookingParams {
  explicit PxCookingParams(const PxTolerancesScale& s) : scale(s) {}
  PxTolerancesScale scale;
};

class PxCooking : public PxUserAllocated {
 public:
  void release() { delete this; }
  const PxCookingParams& getParams() const { return m_params; }
  // False (reported) for an invalid description or a failing stream.
  bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const;

 private:
  friend PxCooking* PxCreateCooking(PxU32, PxFoundation&, const PxCookingParams&);
  explicit PxCooking(const PxCookingParams& params) : m_params(params) {}
  PxCookingParams m_params;
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

}  // namespace physx
