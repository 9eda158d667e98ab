// Byte streams the cooker writes to and the physics object reads from.
#pragma once

#include "px_math.h"

namespace physx {

class PxOutputStream {
 public:
  virtual PxU32 write(const void* src, PxU32 count) = 0;
  virtual ~PxOutputStream() {}
};

class PxInputStream {
 public:
  virtual PxU32 read(void* dest, PxU32 count) = 0;
  virtual ~PxInputStream() {}
};

class PxInputData : public PxInputStream {
 public:
  virtual PxU32 getLength() const = 0;
  virtual void seek(PxU32 offset) = 0;
  virtual PxU32 tell() const = 0;
};

}  // namespace physx
