// GPU and CUDA queries: answered from the CUDA context manager when start
// made one, "no GPU" values otherwise.
#include "physx3.h"

#include <cstring>

using namespace physx;

namespace physx3 {

// False when there is no CUDA context manager, and also when one exists but its context is not
// valid.
bool PhysX3::gpu_is_supported() { return m_cuda_context_manager && m_cuda_context_manager->contextIsValid(); }

const char* PhysX3::gpu_get_name() {
  // Null when start made no manager.
  return m_cuda_context_manager ? m_cuda_context_manager->getDeviceName() : nullptr;
}

vexa3d::i64 PhysX3::gpu_get_num_multiprocessors() {
  return m_cuda_context_manager ? vexa3d::i64(m_cuda_context_manager->getMultiprocessorCount()) : 0;
}

vexa3d::u32 PhysX3::gpu_get_clock_frequency_khz() {
  return m_cuda_context_manager ? vexa3d::u32(m_cuda_context_manager->getClockRate()) : 0;
}

vexa3d::u64 PhysX3::gpu_get_memory_size_kb() {
  // Device bytes shifted right by 10 give kilobytes: 2147483648 bytes answer 2097152.
  return m_cuda_context_manager ? vexa3d::u64(m_cuda_context_manager->getDeviceTotalMemBytes()) >> 10 : 0;
}

bool PhysX3::gpu_is_dedicated() {
  // Only a result of exactly 1 counts as dedicated.
  return m_cuda_context_manager && m_cuda_context_manager->usingDedicatedPhysXGPU() == 1;
}

bool PhysX3::gpu_supports_architecture(const char* name) {
  if (!m_cuda_context_manager || !name) return false;
  struct Architecture {
    const char* name;
    bool (PxCudaContextManager::*supports)() const;
  };
  static const Architecture kArchitectures[] = {
      {"SM10", &PxCudaContextManager::supportsArchSM10}, {"SM12", &PxCudaContextManager::supportsArchSM12},
      {"SM13", &PxCudaContextManager::supportsArchSM13}, {"SM20", &PxCudaContextManager::supportsArchSM20},
      {"SM30", &PxCudaContextManager::supportsArchSM30}, {"SM35", &PxCudaContextManager::supportsArchSM35},
  };
  // strncmp over 8 characters covers these short names and their terminator, so "SM20" matches but
  // "SM200" and "sm20" do not. A name that is not listed answers false.
  for (const Architecture& a : kArchitectures)
    if (strncmp(name, a.name, 8) == 0) return (m_cuda_context_manager->*a.supports)();
  return false;
}

vexa3d::u32 PhysX3::get_physx_version() { return vexa3d::u32(m_physx_version); }

}  // namespace physx3
