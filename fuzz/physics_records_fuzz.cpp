// The records the 3D host hands the physics plug-in, as a script's calls
// with them between steps: host meshes made into triangle-mesh actors and
// cloth and copied to and from cloth, vertex pools and host particle-system
// records fed to and from particle actors. Each record is one the host
// could hold: its arrays are as long as its counts and capacities say, and
// everything in them and in its other fields is the input's.
//
// Checked beyond the sanitizers: nothing is thrown; a cloth has a particle
// per host vertex; positions copied into a mesh are the cloth's; a host
// particle record synchronised only through the plug-in says alive exactly
// for the particles in the physics and counts them; releasing the input's
// actors leaves none in the scene (LeakSanitizer finds what they leave
// unreachable).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "physx3.h"
#include "vexa3d/mesh.h"
#include "vexa3d/particle_system.h"
#include "vexa3d/vertex_pool.h"

using namespace physx;
using vexa3d::u32;
using vexa3d::u64;

namespace {

constexpr u32 kMaxVertices = 256;
constexpr u32 kMaxFaces = 256;
constexpr int kMaxParticles = 128;
constexpr int kMaxCalls = 24;
constexpr int kMaxSteps = 3;
// A record claiming more than this keeps arrays of this many.
constexpr u64 kMaxHeldSlots = 4 * kMaxParticles;

bool no_registry(unsigned long*) { return false; }

const physx3::PhysX3System kSystem = {no_registry, PxCreateCudaContextManager};

}  // namespace

// The product's table reads the registry; the fuzz build has none.
const physx3::PhysX3System& physx3::windows_system() { return kSystem; }

namespace {

// A started plug-in with scene 0 and one material, for the whole run (a
// scene costs tens of milliseconds to make).
struct Plugin {
  physx3::PhysX3 plugin{kSystem};
  vexa3d::PhysX* host = &plugin;
  PxScene* scene = nullptr;
  int material = 0;
  Plugin() {
    FUZZ_CHECK(host->start());
    const int id = host->create_scene(false, 0.2f);
    FUZZ_CHECK(id > 0);
    scene = static_cast<physx3::SceneEntry*>(host->get_scene_entry(id))->scene;
    material = host->create_material(0.5f, 0.5f, 0.2f);
    FUZZ_CHECK(material > 0);
  }
};

Plugin& plugin() {
  static Plugin* p = new Plugin();
  return *p;
}

template <class T>
void fill_raw(FuzzedDataProvider& in, T* array, size_t count) {
  std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(count * sizeof(T));
  if (!bytes.empty()) std::memcpy(static_cast<void*>(array), bytes.data(), bytes.size());
}

// Positions: small coordinates (the cooker and the cloth take them) or any
// float bits.
void fill_positions(FuzzedDataProvider& in, vexa3d::vec4* positions, u64 count) {
  if (in.ConsumeBool()) {
    fill_raw(in, positions, count);
    return;
  }
  for (u64 i = 0; i < count; ++i)
    positions[i] = vexa3d::vec4(in.ConsumeIntegralInRange<int>(-8, 8) * 0.25f, in.ConsumeIntegralInRange<int>(-8, 8) * 0.25f,
                                in.ConsumeIntegralInRange<int>(-8, 8) * 0.25f, in.ConsumeIntegralInRange<int>(0, 2) * 0.5f);
}

// Indices: within the vertices, or any bits.
template <class Index>
void fill_indices(FuzzedDataProvider& in, Index* indices, u64 count, u64 vertices) {
  fill_raw(in, indices, count);
  if (in.ConsumeBool())
    for (u64 k = 0; k < count; ++k) indices[k] = Index(indices[k] % vertices);
}

// A host mesh: the host library's arrays for its capacity, fewer vertices
// and faces in use or all, any index width that names the array it has,
// any position layout.
std::unique_ptr<vexa3d::Mesh> consume_mesh(FuzzedDataProvider& in) {
  std::unique_ptr<vexa3d::Mesh> mesh(new vexa3d::Mesh());
  vexa3d::MeshData& data = *mesh->get_mesh_data();
  const u32 vertices = in.ConsumeIntegralInRange<u32>(1, kMaxVertices);
  const u32 faces = in.ConsumeIntegralInRange<u32>(0, kMaxFaces);
  FUZZ_CHECK(data.alloc(vertices, faces, in.ConsumeBool() ? 16 : 32));
  fill_positions(in, data.m_positions, vertices);
  if (data.m_index_width == 16) {
    fill_indices(in, data.m_indices16, u64(faces) * 3, vertices);
  } else {
    fill_indices(in, data.m_indices32, u64(faces) * 3, vertices);
    const u32 width = in.ConsumeIntegral<u32>();
    data.m_index_width = width == 16 ? 32 : width;
  }
  data.m_num_vertices = in.ConsumeIntegralInRange<u64>(0, vertices);
  data.m_num_faces = in.ConsumeIntegralInRange<u32>(0, faces);
  data.m_position_components = in.ConsumeIntegral<u32>();
  data.m_positions_plain = in.ConsumeIntegral<uint8_t>();
  data.m_positions_changed = data.m_normals_changed = 0;
  return mesh;
}

std::unique_ptr<vexa3d::VertexPool> consume_pool(FuzzedDataProvider& in, u64 size) {
  std::unique_ptr<vexa3d::VertexPool> pool(new vexa3d::VertexPool());
  FUZZ_CHECK(pool->create(size));
  vexa3d::VertexPoolData& data = *pool->get_vertex_pool_data();
  fill_raw(in, data.positions, size);
  data.positions_plain = in.ConsumeIntegral<uint8_t>();
  return pool;
}

// A host particle-system record with its arrays, all slots free.
struct HostParticles {
  explicit HostParticles(u64 slots)
      : positions(slots), velocities(slots), killed(slots), spawned(slots), states(slots) {
    std::memset(&record, 0, sizeof record);
    record.max_particles = slots;
    record.positions = positions.data();
    record.velocities = velocities.data();
    record.killed_indices = killed.data();
    record.spawned_indices = spawned.data();
    record.states = states.data();
  }
  vexa3d::ParticleSystemData record;
  std::vector<vexa3d::vec3> positions, velocities;
  std::vector<u64> killed, spawned;
  std::vector<u32> states;
};

struct Cloth {
  int id;
  std::unique_ptr<vexa3d::Mesh> mesh;  // the one it was made from
};

struct Particles {
  int id;
  u64 max;
  HostParticles host;
  // Fed only through the host record since creation: its states must
  // match the physics.
  bool only_through_record;
};

PxCloth* cloth_of(int id) {
  auto* entry = static_cast<physx3::ActorEntry*>(plugin().host->get_actor_entry(id));
  return entry->actor->is<PxCloth>();
}

PxParticleBase* particles_of(int id) {
  auto* entry = static_cast<physx3::ActorEntry*>(plugin().host->get_actor_entry(id));
  return entry->actor->is<PxParticleBase>();
}

template <class T>
T* pick(FuzzedDataProvider& in, std::vector<T>& list) {
  if (list.empty()) return nullptr;
  return &list[in.ConsumeIntegralInRange<size_t>(0, list.size() - 1)];
}

void create_mesh(FuzzedDataProvider& in) {
  std::unique_ptr<vexa3d::Mesh> mesh = consume_mesh(in);
  float density = in.ConsumeBool() ? 1.0f : 0.0f;
  plugin().host->create_mesh(0, mesh.get(), 0, 1, 0, density, plugin().material);
}

void create_cloth(FuzzedDataProvider& in, std::vector<Cloth>& cloths) {
  std::unique_ptr<vexa3d::Mesh> mesh = consume_mesh(in);
  vexa3d::vec3 position(0, in.ConsumeIntegralInRange<int>(-4, 4), 0), gravity(0, -1, 0);
  vexa3d::quat rotation;
  const int id = plugin().host->create_cloth(in.ConsumeBool(), 0, mesh.get(), &position, &rotation, &gravity);
  if (id <= 0) return;
  FUZZ_CHECK(cloth_of(id)->getNbParticles() == mesh->get_mesh_data()->m_num_vertices);
  cloths.push_back(Cloth{id, std::move(mesh)});
}

// The first min(particles, vertices) host positions are the particles'.
void check_positions_copied(PxCloth& cloth, const vexa3d::MeshData& data) {
  PxClothParticleData* locked = cloth.lockParticleData();
  FUZZ_CHECK(locked != nullptr);
  const u64 count = std::min<u64>(cloth.getNbParticles(), data.m_num_vertices);
  for (u64 i = 0; i < count; ++i) {
    float xyz[3];
    data.get_vertex_position(xyz, i);
    const PxVec3& p = locked->particles[i].pos;
    FUZZ_CHECK(std::memcmp(xyz, &p, sizeof xyz) == 0);
  }
  locked->unlock();
}

void update_mesh(FuzzedDataProvider& in, std::vector<Cloth>& cloths) {
  Cloth* cloth = pick(in, cloths);
  if (!cloth) return;
  std::unique_ptr<vexa3d::Mesh> other = in.ConsumeBool() ? consume_mesh(in) : nullptr;
  vexa3d::Mesh* mesh = other ? other.get() : cloth->mesh.get();
  const bool positions = in.ConsumeBool(), normals = in.ConsumeBool();
  plugin().host->cloth_update_mesh(cloth->id, mesh, positions, normals);
  if (positions) check_positions_copied(*cloth_of(cloth->id), *mesh->get_mesh_data());
}

void particles_from_mesh(FuzzedDataProvider& in, std::vector<Cloth>& cloths) {
  Cloth* cloth = pick(in, cloths);
  if (!cloth) return;
  std::unique_ptr<vexa3d::Mesh> mesh = consume_mesh(in);
  plugin().host->cloth_set_particles_from_mesh(cloth->id, mesh.get());
}

void create_particles(FuzzedDataProvider& in, std::vector<Particles>& systems) {
  const int max = in.ConsumeIntegralInRange<int>(1, kMaxParticles);
  const bool init = in.ConsumeBool(), gpu = in.ConsumeBool();
  const int id = in.ConsumeBool() ? plugin().host->particle_system_create(0, max, gpu, init)
                                  : plugin().host->particle_system_create_fluid(0, max, gpu, 0.2f, 1.0f, 20.0f, init);
  FUZZ_CHECK(id > 0);
  systems.push_back(Particles{id, u64(max), HostParticles(u64(max)), !init});
}

// Slots listed: within the record, or any number.
void list_slots(FuzzedDataProvider& in, u64* list, u64 count, u64 max) {
  for (u64 k = 0; k < count; ++k) {
    const u64 slot = in.ConsumeIntegral<u64>();
    list[k] = in.ConsumeBool() ? slot % max : slot;
  }
}

// The host record says alive exactly for the particles in the physics, and
// counts them.
void check_states_match(Particles& system) {
  PxParticleBase* actor = particles_of(system.id);
  u64 alive = 0;
  for (u64 i = 0; i < system.max; ++i) {
    const bool valid = actor->isParticleValid(PxU32(i));
    FUZZ_CHECK((system.host.states[i] == vexa3d::PARTICLE_STATE_ALIVE) == valid);
    alive += valid;
  }
  FUZZ_CHECK(system.host.record.num_alive == alive);
}

// The host's emitter lists spawns and kills as it does between frames,
// then the script synchronises.
void synchronise(FuzzedDataProvider& in, std::vector<Particles>& systems) {
  Particles* system = pick(in, systems);
  if (!system) return;
  vexa3d::ParticleSystemData& record = system->host.record;
  record.num_spawned = in.ConsumeIntegralInRange<u64>(0, system->max);
  list_slots(in, record.spawned_indices, record.num_spawned, system->max);
  record.num_killed = in.ConsumeIntegralInRange<u64>(0, system->max);
  list_slots(in, record.killed_indices, record.num_killed, system->max);
  fill_raw(in, record.positions, system->max);
  fill_raw(in, record.velocities, system->max);
  plugin().host->particle_system_from_vexa3d_ps(system->id, &record);
  if (system->only_through_record) check_states_match(*system);
  plugin().host->particle_system_to_vexa3d_ps(system->id, &record);
}

// A record the script has filled itself: any claim of slots, counts and
// states, with the arrays of the slots it claims (at most kMaxHeldSlots).
void damaged_record(FuzzedDataProvider& in, std::vector<Particles>& systems) {
  Particles* system = pick(in, systems);
  if (!system) return;
  const u64 claim = in.ConsumeBool() ? system->max : in.ConsumeIntegral<u64>();
  HostParticles host(std::min(claim, kMaxHeldSlots));
  vexa3d::ParticleSystemData& record = host.record;
  record.max_particles = claim;
  const u64 held = host.states.size();
  fill_raw(in, host.states.data(), held);
  fill_raw(in, host.killed.data(), held);
  fill_raw(in, host.spawned.data(), held);
  fill_raw(in, host.positions.data(), held);
  record.num_killed = in.ConsumeIntegral<u64>();
  record.num_spawned = in.ConsumeIntegral<u64>();
  record.num_alive = in.ConsumeIntegral<u64>();
  plugin().host->particle_system_from_vexa3d_ps(system->id, &record);
  plugin().host->particle_system_to_vexa3d_ps(system->id, &record);
  // The plug-in's own record no longer matches what the physics holds.
  system->only_through_record = false;
}

void feed_pool(FuzzedDataProvider& in, std::vector<Particles>& systems) {
  Particles* system = pick(in, systems);
  if (!system) return;
  const u64 size = in.ConsumeBool() ? system->max : in.ConsumeIntegralInRange<u64>(1, kMaxParticles);
  std::unique_ptr<vexa3d::VertexPool> pool = consume_pool(in, size);
  if (in.ConsumeBool()) {
    plugin().host->particle_system_to_vertex_pool(system->id, pool.get());
  } else if (plugin().host->particle_system_from_vertex_pool(system->id, pool.get())) {
    system->only_through_record = false;
  }
}

void run_script(FuzzedDataProvider& in) {
  std::vector<Cloth> cloths;
  std::vector<Particles> systems;
  int steps = 0;
  for (int call = 0; call < kMaxCalls && in.remaining_bytes() > 0; ++call) {
    const int op = in.ConsumeIntegralInRange<int>(0, 8);
    switch (op) {
      case 0: create_mesh(in); break;
      case 1: create_cloth(in, cloths); break;
      case 2: update_mesh(in, cloths); break;
      case 3: particles_from_mesh(in, cloths); break;
      case 4: create_particles(in, systems); break;
      case 5: synchronise(in, systems); break;
      case 6: damaged_record(in, systems); break;
      case 7: feed_pool(in, systems); break;
      case 8:
        if (steps++ < kMaxSteps) plugin().host->run_simulation(0, 0.01f, 0.01f);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  try {
    run_script(in);
  } catch (...) {
    FUZZ_CHECK(!"the plug-in let an exception out");
  }
  plugin().host->release_all_actors();
  FUZZ_CHECK(plugin().scene->getNbActors() == 0);
  return 0;
}
