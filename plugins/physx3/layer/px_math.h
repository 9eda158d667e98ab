// Vector, quaternion, transform and plane types of the physics layer, with
// the conversions to and from Bullet's types.
#pragma once

#include <LinearMath/btTransform.h>

#include <cmath>
#include <cstdint>

namespace physx {

typedef uint32_t PxU32;
typedef int32_t PxI32;
typedef uint16_t PxU16;
typedef uint8_t PxU8;
typedef float PxReal;
typedef float PxF32;

struct PxVec3 {
  float x = 0, y = 0, z = 0;
  PxVec3() = default;
  PxVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  PxVec3 operator+(const PxVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  PxVec3 operator-(const PxVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  PxVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  PxVec3 operator-() const { return {-x, -y, -z}; }
  float dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
  PxVec3 cross(const PxVec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float magnitude() const { return std::sqrt(dot(*this)); }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

// x, y, z, w: the vector part first.
struct PxQuat {
  float x = 0, y = 0, z = 0, w = 1;
  PxQuat() = default;
  PxQuat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
  // Unit length within a loose tolerance: callers hand over float
  // quaternions that went through a few multiplications.
  bool isSane() const { return isFinite() && std::fabs(x * x + y * y + z * z + w * w - 1.0f) < 1e-3f; }
};

struct PxTransform {
  PxVec3 p;
  PxQuat q;
  PxTransform() = default;
  explicit PxTransform(const PxVec3& p_) : p(p_) {}
  PxTransform(const PxVec3& p_, const PxQuat& q_) : p(p_), q(q_) {}
  bool isValid() const { return p.isFinite() && q.isSane(); }
};

// The points p with n.p + d = 0.
struct PxPlane {
  PxVec3 n;
  float d = 0;
  PxPlane() = default;
  PxPlane(float nx, float ny, float nz, float d_) : n(nx, ny, nz), d(d_) {}
  PxPlane(const PxVec3& n_, float d_) : n(n_), d(d_) {}
};

// A pose whose x axis is the plane's normal and whose origin lies on the
// plane: plane shapes are the plane x = 0 of their actor's frame.
PxTransform PxTransformFromPlaneEquation(const PxPlane& plane);

inline btVector3 toBt(const PxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion toBt(const PxQuat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform toBt(const PxTransform& t) { return btTransform(toBt(t.q), toBt(t.p)); }
inline PxVec3 toPx(const btVector3& v) { return PxVec3(v.x(), v.y(), v.z()); }
inline PxQuat toPx(const btQuaternion& q) { return PxQuat(q.x(), q.y(), q.z(), q.w()); }
inline PxTransform toPx(const btTransform& t) { return PxTransform(toPx(t.getOrigin()), toPx(t.getRotation())); }

}  // namespace physx
