// The plug-in object, start and stop of the SDK, the log members and the
// visual-debugger slots.
#include "physx3.h"

#include "vexa3d/core.h"
#include "vexa3d/log_mgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace physx;

namespace physx3 {

namespace {

// The application GUID handed to the CUDA context manager.
const char kApplicationGuid[] = "5B9A2C64-8E1D-4F37-A0B2-6C4E19D7F350";
// The time limit for a visual-debugger connection attempt, in milliseconds.
const PxU32 kPvdTimeoutMs = 500;
const PxU32 kPvdFlags =
    PxVisualDebuggerConnectionFlag::eDEBUG | PxVisualDebuggerConnectionFlag::ePROFILE | PxVisualDebuggerConnectionFlag::eMEMORY;

const char* yes_no(bool value) { return value ? "YES" : "NO"; }

// The buffer is zeroed and vsnprintf writes at most 2047 bytes, so the text always ends in a zero
// byte and longer messages are cut. Each line is prefixed with the plug-in name in brackets, as in
// "[PhysX3] ..." that the tests look for; info and unknown levels go to plain tracef.
void log_line(vexa3d::LOG_LEVEL level, const char* name, const char* format, va_list args) {
  char text[2048];
  memset(text, 0, sizeof text);
  vsnprintf(text, 2047, format, args);
  vexa3d::LogMgr* log = vexa3d::LogMgr::get();
  switch (level) {
    case vexa3d::LOG_LEVEL_ERROR: log->tracef_error("[%s] %s", name, text); break;
    case vexa3d::LOG_LEVEL_WARNING: log->tracef_warning("[%s] %s", name, text); break;
    case vexa3d::LOG_LEVEL_DEBUG: log->tracef_debug("[%s] %s", name, text); break;
    default: log->tracef("[%s] %s", name, text); break;
  }
}

}  // namespace

// va_start needs format as the last named parameter, so each member using this macro must name its
// last fixed parameter format.
#define PHYSX3_LOG(level)                      \
  va_list args;                                \
  va_start(args, format);                      \
  log_line(level, get_name(), format, args);   \
  va_end(args)

void PhysX3::log_error(const char* format, ...) { PHYSX3_LOG(vexa3d::LOG_LEVEL_ERROR); }
void PhysX3::log_warning(const char* format, ...) { PHYSX3_LOG(vexa3d::LOG_LEVEL_WARNING); }
void PhysX3::log_info(const char* format, ...) { PHYSX3_LOG(vexa3d::LOG_LEVEL_INFO); }
void PhysX3::log_debug(const char* format, ...) { PHYSX3_LOG(vexa3d::LOG_LEVEL_DEBUG); }

// The default table reads the registry and creates a real CUDA context manager; tests pass their
// own table to the other constructor.
PhysX3::PhysX3() : PhysX3(windows_system()) {}

PhysX3::PhysX3(const PhysX3System& system) : m_system(system), m_error_callback(*this) {
  set_identity("PhysX3", "NVIDIA PhysX3 plugin for vexa3d.", vexa3d::PLUGIN_TYPE_PHYSX);
}

// NOTE: the host stops a plug-in before destroying it; one destroyed while
// started is stopped here rather than leaving the SDK and its blocks behind.
PhysX3::~PhysX3() {
  // stop clears m_started first, so its work runs only once.
  if (m_started) PhysX3::stop();
}

bool PhysX3::set_simulation_scales(float length, float mass, float speed) {
  // Stored only: the values are used at the next start and create_scene, and are not checked here.
  m_scale_length = length;
  m_scale_mass = mass;
  m_scale_speed = speed;
  return true;
}

bool PhysX3::start() {
  if (m_started) return true;
  tracef_debug("plugin %s (id=%d) - start()", get_name(), getid());

  // Reset so a failed registry read leaves 0.
  m_physx_version = 0;
  unsigned long version = 0;
  if (m_system.read_physx_version(&version)) {
    m_physx_version = version;
    log_info("PhysX version detected (Windows): %lu", m_physx_version);
  }

  m_foundation = PxCreateFoundation(PX_PHYSICS_VERSION, m_allocator, m_error_callback);
  // Nothing else has been made yet, so this path needs no release.
  if (!m_foundation) {
    log_error("unable to create a PxFoundation instance.");
    return false;
  }
  log_info("PhysX SDK v%d.%d.%d", 3, 3, 1);
  m_profile_zone_manager = PxProfileZoneManager::createProfileZoneManager(m_foundation);

  PxCudaContextManagerDesc cuda_desc;
  cuda_desc.appGUID = kApplicationGuid;
  m_cuda_context_manager = m_system.create_cuda_context_manager(*m_foundation, cuda_desc, m_profile_zone_manager);
  // A missing or invalid CUDA context is logged but not fatal: the plug-in goes on without a GPU,
  // and the null pointer tells create_scene and run_simulation that there is none.
  if (!m_cuda_context_manager) {
    log_error("GPU PhysX init failed, unable to create a CUDA context manager.");
  } else if (m_cuda_context_manager->contextIsValid()) {
    log_cuda_device();
  } else {
    m_cuda_context_manager->release();
    m_cuda_context_manager = nullptr;
    log_error("GPU PhysX init failed, CUDA context manager not valid.");
  }

  PxTolerancesScale scale;
  scale.length = m_scale_length;
  scale.mass = m_scale_mass;
  scale.speed = m_scale_speed;
  // Base physics holds no optional modules; the registrations below add them, particles among them
  // for the particle members.
  m_physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *m_foundation, scale, false, m_profile_zone_manager);
  if (!m_physics) {
    log_error("unable to create a PxPhysics instance.");
    release_sdk();
    return false;
  }
  PxRegisterArticulations(*m_physics);
  PxRegisterHeightFields(*m_physics);
  PxRegisterCloth(*m_physics);
  PxRegisterParticles(*m_physics);

  m_extensions_open = PxInitExtensions(*m_physics);
  // A failure here is only logged; the flag keeps release_sdk from closing extensions that were
  // never opened.
  if (!m_extensions_open) log_error("unable to initialize extensions SDK.");

  // Cooking is required because create_mesh refuses to run without it.
  m_cooking = PxCreateCooking(PX_PHYSICS_VERSION, *m_foundation, PxCookingParams(scale));
  if (!m_cooking) {
    log_error("unable to create a PxCooking instance.");
    release_sdk();
    return false;
  }
  log_info("started ok.");
  // Set last, so a failed start leaves the plug-in stopped and a later start begins again.
  m_started = true;
  return true;
}

void PhysX3::log_cuda_device() {
  PxCudaContextManager* cuda = m_cuda_context_manager;
  log_info("GPU PhysX init ok (valid CUDA context manager).");
  const char* name = gpu_get_name();
  log_info("GPU PhysX - CUDA device name: %s", name ? name : "");
  log_info("GPU PhysX - CUDA device multiprocessors: %d @ %dMHz", int(gpu_get_num_multiprocessors()),
           int(gpu_get_clock_frequency_khz() / 1000));
  // Kilobytes shifted right by 10 give megabytes: 4194304 KB reports 4096MB.
  log_info("GPU PhysX - CUDA device memory size: %dMB", int(gpu_get_memory_size_kb() >> 10));
  log_info("GPU PhysX - Dedicated PhysX GPU: %s", yes_no(gpu_is_dedicated()));
  log_info("GPU PhysX - SM10(G80):%s", yes_no(cuda->supportsArchSM10()));
  log_info("GPU PhysX - SM12(GT200):%s", yes_no(cuda->supportsArchSM12()));
  log_info("GPU PhysX - SM13(GT260):%s", yes_no(cuda->supportsArchSM13()));
  log_info("GPU PhysX - SM20(GF100):%s", yes_no(cuda->supportsArchSM20()));
  log_info("GPU PhysX - SM30(GK100):%s", yes_no(cuda->supportsArchSM30()));
  log_info("GPU PhysX - SM35(GK110):%s", yes_no(cuda->supportsArchSM35()));
  cuda->setUsingConcurrentStreams(false);
}

bool PhysX3::stop() {
  if (!m_started) return true;
  tracef_debug("plugin %s (id=%d) - stop()", get_name(), getid());
  // Cleared first, so a nested or repeated stop returns at once.
  m_started = false;
  // Joints go before actors, and actors and materials before the scenes holding them; the SDK is
  // released only after everything made from it.
  release_all_joints();
  release_all_actors();
  release_all_materials();
  release_all_scenes();
  pvd_disconnect();
  m_cpu_dispatcher = nullptr;
  release_sdk();
  // The scratch block that run_simulation allocated is freed with the count it was made with.
  if (m_scratch_block) {
    vexa3d::AlignedDelete_u32(m_scratch_block, m_scratch_count, m_scratch_raw);
    m_scratch_block = nullptr;
    m_scratch_raw = nullptr;
    m_scratch_count = 0;
  }
  return true;
}

// Also what a failed start made: a start that fails leaves nothing behind.
void PhysX3::release_sdk() {
  // Released in reverse order of creation, the foundation last since the others were made from it;
  // every pointer is nulled, so a second call does nothing.
  if (m_cooking) m_cooking->release();
  m_cooking = nullptr;
  if (m_extensions_open) PxCloseExtensions();
  m_extensions_open = false;
  if (m_physics) m_physics->release();
  m_physics = nullptr;
  if (m_cuda_context_manager) m_cuda_context_manager->release();
  m_cuda_context_manager = nullptr;
  if (m_profile_zone_manager) m_profile_zone_manager->release();
  m_profile_zone_manager = nullptr;
  if (m_foundation) m_foundation->release();
  m_foundation = nullptr;
}

bool PhysX3::pvd_connect(const char* host, int port) {
  if (!m_physics) return false;
  PxVisualDebuggerConnectionManager* manager = m_physics->getPvdConnectionManager();
  if (!manager) return false;
  // Any existing connection is dropped first; the result says whether the new one was made.
  pvd_disconnect();
  m_pvd_connection = PxVisualDebuggerExt::createConnection(manager, host, port, kPvdTimeoutMs, kPvdFlags);
  return m_pvd_connection != nullptr;
}

bool PhysX3::pvd_disconnect() {
  if (m_pvd_connection) m_pvd_connection->release();
  m_pvd_connection = nullptr;
  return true;
}

}  // namespace physx3
