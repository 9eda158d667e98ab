// Objects the user and the layer's own objects share (materials, triangle
// meshes): the user's release and each holder drop one reference; the last
// one deletes.
#pragma once

#include "px_foundation.h"

namespace physx {

class PxRefCounted : public PxUserAllocated {
 public:
  void acquireReference() { ++m_references; }
  void release() { releaseReference(); }
  PxU32 getReferenceCount() const { return m_references; }

 protected:
  virtual ~PxRefCounted() {}
  void releaseReference() {
    if (--m_references == 0) delete this;
  }

 private:
  PxU32 m_references = 1;
};

}  // namespace physx
