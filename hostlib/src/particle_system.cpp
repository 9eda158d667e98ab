#include "vexa3d/particle_system.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl_state.h"
#include "vexa3d/renderer.h"

namespace vexa3d {

namespace {
const u64 kMaxParticles = 1ull << 24;

template <class T>
T* zeroed(u64 count) {
  return static_cast<T*>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
}
}  // namespace

ParticleSystem::ParticleSystem() { std::memset(&m_data, 0, sizeof(m_data)); }
ParticleSystem::~ParticleSystem() { free_arrays(); }
int ParticleSystem::get_type() const { return NODE_TYPE_PARTICLE_SYSTEM; }

void ParticleSystem::free_arrays() {
  std::free(m_data.positions);
  std::free(m_data.velocities);
  std::free(m_data.killed_indices);
  std::free(m_data.spawned_indices);
  std::free(m_data.states);
  std::memset(&m_data, 0, sizeof(m_data));
}

bool ParticleSystem::create(u64 max_particles) {
  free_arrays();
  if (max_particles == 0 || max_particles > kMaxParticles) return false;
  m_data.positions = zeroed<vec3>(max_particles);
  m_data.velocities = zeroed<vec3>(max_particles);
  m_data.killed_indices = zeroed<u64>(max_particles);
  m_data.spawned_indices = zeroed<u64>(max_particles);
  m_data.states = zeroed<u32>(max_particles);
  if (m_data.positions == nullptr || m_data.velocities == nullptr ||
      m_data.killed_indices == nullptr || m_data.spawned_indices == nullptr ||
      m_data.states == nullptr) {
    free_arrays();
    return false;
  }
  m_data.max_particles = max_particles;
  return true;
}

u64 ParticleSystem::spawn(u64 count, const vec3& position, const vec3& velocity) {
  u64 spawned = 0;
  for (u64 i = 0; i < m_data.max_particles && spawned < count; ++i) {
    if (m_data.states[i] != PARTICLE_STATE_FREE) continue;
    m_data.states[i] = PARTICLE_STATE_ALIVE;
    m_data.positions[i] = position;
    m_data.velocities[i] = velocity;
    // NOTE: both lists hold at most max_particles entries: a slot is listed
    // once per synchronisation as spawned and once as killed.
    if (m_data.num_spawned < m_data.max_particles) {
      m_data.spawned_indices[m_data.num_spawned++] = i;
    }
    ++m_data.num_alive;
    ++spawned;
  }
  return spawned;
}

bool ParticleSystem::kill(u64 index) {
  if (index >= m_data.max_particles || m_data.states[index] != PARTICLE_STATE_ALIVE) return false;
  m_data.states[index] = PARTICLE_STATE_FREE;
  if (m_data.num_killed < m_data.max_particles) m_data.killed_indices[m_data.num_killed++] = index;
  --m_data.num_alive;
  return true;
}

void ParticleSystem::clear_sync_lists() {
  m_data.num_killed = 0;
  m_data.num_spawned = 0;
}

bool ParticleSystem::render(Renderer* renderer, Node*) {
  if (renderer == nullptr || m_data.max_particles == 0) return false;
  gl::begin_object_draw(renderer, this);
  gl::VertexArrays arrays;
  arrays.positions = &m_data.positions[0].x;
  arrays.position_size = 3;
  gl::enable_arrays(arrays);
  std::vector<GLuint> alive;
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
