// Scenes, their default scene (id 0) and the fixed-step simulation.
#include "physx3.h"

#include "vexa3d/core.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace physx3 {

namespace {

const vexa3d::u32 kScratchCount = 0x40000;  // u32 values: 1 MiB
const vexa3d::u64 kScratchAlignment = 16;

template <class Entry>
Entry* find_entry(const std::vector<Entry*>& list, int id) {
  for (Entry* entry : list)
    if (entry->id == id) return entry;
  return nullptr;
}

}  // namespace

PxScene* PhysX3::find_scene(int id) const {
  if (id == 0) return m_default_scene;
  SceneEntry* entry = find_entry(m_scenes, id);
  return entry ? entry->scene : nullptr;
}

int PhysX3::create_scene(bool gpu, float bounce_threshold_velocity) {
  if (!m_started) return 0;
  PxTolerancesScale scale;
  scale.length = m_scale_length;
  scale.mass = m_scale_mass;
  scale.speed = m_scale_speed;
  PxSceneDesc desc(scale);
  desc.gravity = PxVec3(0, -9.81f, 0);
  desc.bounceThresholdVelocity = bounce_threshold_velocity;
  desc.flags |= PxSceneFlag::eENABLE_CCD | PxSceneFlag::eENABLE_ACTIVETRANSFORMS;
  if (gpu && m_cuda_context_manager) desc.gpuDispatcher = m_cuda_context_manager->getGpuDispatcher();
  PxDefaultCpuDispatcher* dispatcher = PxDefaultCpuDispatcherCreate(m_cpu_dispatcher_threads);
  if (!dispatcher) log_error("PhysX3::create_scene(): PxDefaultCpuDispatcherCreate failed.");
  desc.cpuDispatcher = dispatcher;
  desc.filterShader = PxDefaultSimulationFilterShader;
  PxScene* scene = m_physics->createScene(desc);
  if (!scene) {
    if (dispatcher) dispatcher->release();
    log_error("PhysX3::create_scene() failed.");
    return -1;
  }
  m_cpu_dispatcher = dispatcher;
  SceneEntry* entry = new SceneEntry{vexa3d::GenId(), scene, dispatcher};
  m_scenes.push_back(entry);
  m_time_accumulator = 0.0f;
  if (!m_default_scene) m_default_scene = scene;
  scene->setVisualizationParameter(PxVisualizationParameter::eJOINT_LOCAL_FRAMES, 1.0f);
  scene->setVisualizationParameter(PxVisualizationParameter::eJOINT_LIMITS, 1.0f);
  return entry->id;
}

// The scene goes first: its dispatcher must outlive it.
void PhysX3::release_scene_entry(SceneEntry* entry) {
  entry->scene->release();
  if (entry->dispatcher) entry->dispatcher->release();
  if (m_cpu_dispatcher == entry->dispatcher) m_cpu_dispatcher = nullptr;
  delete entry;
}

bool PhysX3::release_scene(int scene) {
  std::vector<SceneEntry*>::iterator it;
  if (scene < 1) {
    if (!m_default_scene) return false;
    it = std::find_if(m_scenes.begin(), m_scenes.end(), [&](SceneEntry* e) { return e->scene == m_default_scene; });
  } else {
    it = std::find_if(m_scenes.begin(), m_scenes.end(), [&](SceneEntry* e) { return e->id == scene; });
  }
  if (it == m_scenes.end()) return false;
  SceneEntry* entry = *it;
  m_scenes.erase(it);
  if (m_default_scene == entry->scene) m_default_scene = nullptr;
  release_scene_entry(entry);
  return true;
}

bool PhysX3::release_all_scenes() {
  for (SceneEntry* entry : m_scenes) release_scene_entry(entry);
  m_scenes.clear();
  m_default_scene = nullptr;
  return true;
}

void* PhysX3::get_scene_entry(int scene) { return find_entry(m_scenes, scene); }

bool PhysX3::set_scene_gravity(int scene, float x, float y, float z) {
  PxScene* s = find_scene(scene);
  if (!s) return false;
  s->setGravity(PxVec3(x, y, z));
  return true;
}

bool PhysX3::run_simulation(int scene, float elapsed, float step) {
  PxScene* s = find_scene(scene);
  if (!s) return false;
  // NOTE: the accumulator is carried from call to call: an elapsed time
  // that is NaN, infinite or negative, a step that is NaN or infinite, or a
  // sum past the float range would stop or run away every later step (an
  // infinite accumulator less an infinite step is NaN), and a step of 0 or
  // less is none. Such a call is refused whole, the accumulator as it was,
  // with a line for each argument that was wrong.
  const bool elapsed_ok = std::isfinite(elapsed) && elapsed >= 0;
  const bool step_ok = std::isfinite(step) && step > 0;
  if (!elapsed_ok) log_error("PhysX3::run_simulation(): the elapsed time must be a finite time of 0 or more.");
  if (!step_ok) log_error("PhysX3::run_simulation(): the step must be a finite time above 0.");
  if (!elapsed_ok || !step_ok) return false;
  const float gathered = m_time_accumulator + elapsed;
  if (!std::isfinite(gathered)) {
    log_error("PhysX3::run_simulation(): the elapsed time would take the gathered time past the float range.");
    return false;
  }
  m_time_accumulator = gathered;
  if (m_time_accumulator < step) return false;
  m_time_accumulator -= step;
  if (!m_scratch_block) {
    m_scratch_block = vexa3d::AlignedNew_u32(kScratchCount, kScratchAlignment, m_scratch_raw);
    m_scratch_count = m_scratch_block ? kScratchCount : 0;
  }
  if (!s->simulate(step, nullptr, m_scratch_block, m_scratch_count * 4, true)) return false;
  if (m_cuda_context_manager) {
    PxGpuDispatcher* gpu = m_cuda_context_manager->getGpuDispatcher();
    if (gpu && gpu->failureDetected()) log_warning("GPU PhysX - CUDA context failure detected.");
  }
  return s->fetchResults(true);
}

}  // namespace physx3
