/*
 * Keeps fixed-size particle arrays shared with a physics plug-in through m_data, and queues spawn
 * and kill requests as index lists in that struct. The caller side appends to spawned_indices and
 * killed_indices. The plug-in empties a list once it has acted on it, and collect_synchronised
 * notices this when the counts drop. m_requests holds per-slot flag bits so a slot is not listed
 * twice while its request is outstanding. render draws only particles in the alive state, as
 * points.
 */
#include "vexa3d/particle_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl_state.h"
#include "vexa3d/renderer.h"

namespace vexa3d {

namespace {
const u64 kMaxParticles = 1ull << 24;
// Bits of ParticleSystem::m_requests.
const u8 kSpawnListed = 1;
const u8 kKillListed = 2;

template <class T>
T* zeroed(u64 count) {
  return static_cast<T*>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
}
}  // namespace

ParticleSystem::ParticleSystem() : m_requests(nullptr), m_spawns_listed(0), m_kills_listed(0) {
  // Zeroing m_data sets max_particles to 0, which spawn, kill and render all treat as not yet
  // created.
  std::memset(&m_data, 0, sizeof(m_data));
}
ParticleSystem::~ParticleSystem() { free_arrays(); }
int ParticleSystem::get_type() const { return NODE_TYPE_PARTICLE_SYSTEM; }

void ParticleSystem::free_arrays() {
  std::free(m_data.positions);
  std::free(m_data.velocities);
  std::free(m_data.killed_indices);
  std::free(m_data.spawned_indices);
  std::free(m_data.states);
  std::free(m_requests);
  std::memset(&m_data, 0, sizeof(m_data));
  m_requests = nullptr;
  m_spawns_listed = 0;
  m_kills_listed = 0;
}

bool ParticleSystem::create(u64 max_particles) {
  free_arrays();
  if (max_particles == 0 || max_particles > kMaxParticles) return false;
  m_data.positions = zeroed<vec3>(max_particles);
  m_data.velocities = zeroed<vec3>(max_particles);
  m_data.killed_indices = zeroed<u64>(max_particles);
  m_data.spawned_indices = zeroed<u64>(max_particles);
  m_data.states = zeroed<u32>(max_particles);
  m_requests = zeroed<u8>(max_particles);
  if (m_data.positions == nullptr || m_data.velocities == nullptr ||
      m_data.killed_indices == nullptr || m_data.spawned_indices == nullptr ||
      m_data.states == nullptr || m_requests == nullptr) {
    free_arrays();
    return false;
  }
  m_data.max_particles = max_particles;
  return true;
}

void ParticleSystem::collect_synchronised() {
  // The plug-in empties a list once it has acted on it, whether or not the
  // physics took every particle; until then its slots stay reserved.
  if (m_data.num_spawned < m_spawns_listed) {
    // Every previously listed slot loses its flag, and the list restarts from the plug-in's
    // remaining count.
    forget_requests(m_data.spawned_indices, m_spawns_listed, kSpawnListed);
    m_spawns_listed = m_data.num_spawned;
  }
  if (m_data.num_killed < m_kills_listed) {
    forget_requests(m_data.killed_indices, m_kills_listed, kKillListed);
    m_kills_listed = m_data.num_killed;
  }
}

void ParticleSystem::forget_requests(const u64* listed, u64 count, u8 request) {
  for (u64 k = 0; k < count; ++k) {
    // Indices at or past max_particles are skipped instead of being used to index m_requests.
    if (listed[k] < m_data.max_particles) m_requests[listed[k]] &= static_cast<u8>(~request);
  }
}

u64 ParticleSystem::spawn(u64 count, const vec3& position, const vec3& velocity) {
  if (m_data.max_particles == 0) return 0;
  collect_synchronised();
  u64 spawned = 0;
  // Each slot is listed at most once, so the list never outgrows the slots.
  for (u64 i = 0; i < m_data.max_particles && spawned < count && m_data.num_spawned < m_data.max_particles; ++i) {
    // Only free slots that are not already waiting to spawn are taken, and each scan starts at
    // slot 0. For example, with max 4, slot 1 alive and count 2, slots 0 and 2 are taken.
    if (m_data.states[i] != PARTICLE_STATE_FREE || (m_requests[i] & kSpawnListed) != 0) continue;
    m_data.positions[i] = position;
    m_data.velocities[i] = velocity;
    m_requests[i] |= kSpawnListed;
    m_data.spawned_indices[m_data.num_spawned++] = i;
    ++spawned;
  }
  m_spawns_listed = m_data.num_spawned;
  // May return fewer than count when free slots or list space run out.
  return spawned;
}

bool ParticleSystem::withdraw_spawn(u64 index) {
  u64* first = m_data.spawned_indices;
  // The min keeps the search inside the array even if num_spawned exceeds capacity.
  u64* last = first + std::min(m_data.num_spawned, m_data.max_particles);
  u64* found = std::find(first, last, index);
  if (found == last) return false;
  std::copy(found + 1, last, found);  // keeps the order the emitter asked in
  // The count is recomputed from the clamped range, minus the removed entry.
  m_data.num_spawned = static_cast<u64>(last - first) - 1;
  m_spawns_listed = m_data.num_spawned;
  m_requests[index] &= static_cast<u8>(~kSpawnListed);
  return true;
}

bool ParticleSystem::kill(u64 index) {
  if (index >= m_data.max_particles) return false;
  collect_synchronised();
  // Killing a particle that is still waiting to spawn cancels the spawn instead of queuing a kill.
  if ((m_requests[index] & kSpawnListed) != 0) return withdraw_spawn(index);
  // Only alive particles that are not already queued get listed.
  if (m_data.states[index] != PARTICLE_STATE_ALIVE || (m_requests[index] & kKillListed) != 0 ||
      m_data.num_killed >= m_data.max_particles) {
    return false;
  }
  m_requests[index] |= kKillListed;
  m_data.killed_indices[m_data.num_killed++] = index;
  m_kills_listed = m_data.num_killed;
  return true;
}

bool ParticleSystem::render(Renderer* renderer, Node*) {
  if (renderer == nullptr || m_data.max_particles == 0) return false;
  gl::begin_object_draw(renderer, this);
  gl::VertexArrays arrays;
  arrays.positions = &m_data.positions[0].x;
  arrays.position_size = 3;
  gl::enable_arrays(arrays);
  std::vector<GLuint> alive;
  // The index list holds only alive slots, so free or dying slots are never drawn. Positions are
  // read as three floats each.
  alive.reserve(static_cast<std::size_t>(m_data.num_alive));
  for (u64 i = 0; i < m_data.max_particles; ++i) {
    if (m_data.states[i] == PARTICLE_STATE_ALIVE) alive.push_back(static_cast<GLuint>(i));
  }
  if (!alive.empty()) {
    glDrawElements(GL_POINTS, static_cast<GLsizei>(alive.size()), GL_UNSIGNED_INT, alive.data());
  }
  gl::disable_arrays();
  return true;
}

}  // namespace vexa3d
