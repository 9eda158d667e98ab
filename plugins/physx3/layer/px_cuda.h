// GPU side of the SDK. This machine's layer has no CUDA: the creator gives
// null and the plug-in takes its "no GPU" paths. The interfaces stay so
// that a device can be put in from outside (tests do).
#pragma once

#include "px_foundation.h"

namespace physx {

class PxProfileZoneManager;

class PxGpuDispatcher {
 public:
  virtual ~PxGpuDispatcher() {}
  // True once a CUDA error has been seen by the dispatcher.
  virtual bool failureDetected() const = 0;
};

struct PxCudaInteropMode {
  enum Enum { NO_INTEROP = 0, D3D10_INTEROP, D3D11_INTEROP, OGL_INTEROP };
};

struct PxCudaBufferMemorySpace {
  enum Enum { T_GPU = 0, T_PINNED_HOST, T_WRITE_COMBINED, T_HOST, COUNT };
};

struct PxCudaContextManagerDesc {
  void* ctx = nullptr;
  void* graphicsDevice = nullptr;
  const char* appGUID = nullptr;
  PxCudaInteropMode::Enum interopMode = PxCudaInteropMode::NO_INTEROP;
  PxU32 memoryBaseSize[PxCudaBufferMemorySpace::COUNT] = {0, 0, 0, 0};
  PxU32 memoryPageSize[PxCudaBufferMemorySpace::COUNT] = {2u << 20, 2u << 20, 2u << 20, 2u << 20};
  PxU32 maxMemorySize[PxCudaBufferMemorySpace::COUNT] = {~0u, ~0u, ~0u, ~0u};
};

class PxCudaContextManager {
 public:
  virtual ~PxCudaContextManager() {}
  virtual bool contextIsValid() const = 0;
  virtual bool supportsArchSM10() const = 0;
  virtual bool supportsArchSM11() const = 0;
  virtual bool supportsArchSM12() const = 0;
  virtual bool supportsArchSM13() const = 0;
  virtual bool supportsArchSM20() const = 0;
  virtual bool supportsArchSM30() const = 0;
  virtual bool supportsArchSM35() const = 0;
  virtual const char* getDeviceName() const = 0;
  virtual int getMultiprocessorCount() const = 0;
  virtual unsigned int getClockRate() const = 0;  // kHz
  virtual size_t getDeviceTotalMemBytes() const = 0;
  // 1: a GPU given over to PhysX alone.
  virtual int usingDedicatedPhysXGPU() const = 0;
  virtual void setUsingConcurrentStreams(bool value) = 0;
  virtual bool getUsingConcurrentStreams() const = 0;
  virtual PxGpuDispatcher* getGpuDispatcher() = 0;
  virtual void release() = 0;
};

// Null here: there is no CUDA device behind this layer.
PxCudaContextManager* PxCreateCudaContextManager(PxFoundation& foundation, const PxCudaContextManagerDesc& desc,
                                                 PxProfileZoneManager* profileZoneManager);

}  // namespace physx
