#include "px_math.h"

namespace physx {

PxTransform PxTransformFromPlaneEquation(const PxPlane& plane) {
  float length = plane.n.magnitude();
  PxVec3 n = plane.n * (1.0f / length);
  float d = plane.d / length;
  // The shortest rotation taking the x axis onto n; opposite vectors turn
  // half way round the y axis.
  PxQuat q;
  if (n.x < -0.99999f) {
    q = PxQuat(0, 1, 0, 0);
  } else {
    PxVec3 axis = PxVec3(1, 0, 0).cross(n);
    float w = 1.0f + n.x;
    float s = 1.0f / std::sqrt(axis.dot(axis) + w * w);
    q = PxQuat(axis.x * s, axis.y * s, axis.z * s, w * s);
  }
  return PxTransform(n * -d, q);
}

}  // namespace physx
