/*
 * Tests the cloth functions the plug-in offers the host, each run on a plug-in started on the fake
 * machine by StartedPlugin. ClothMesh builds a flat grid whose vertex w holds the inverse weight,
 * and make_cloth turns it into a cloth in scene 0. cloth_of and particles reach the underlying
 * PxCloth through the actor lookup, so each result is checked in the solver's own state rather
 * than in the host's view. Most tests build a cloth, step it with step(), then read particles
 * between lockParticleData and unlock. The last test swaps in AliasingPlugin to show that every
 * cloth call finds its actor through get_actor_entry.
 */
#include "fake_system.h"

#include "vexa3d/mesh.h"

#include <cmath>
#include <functional>
#include <vector>

using namespace physx3_test;

namespace {

// An n x n grid of 0.1 m squares in the xz plane at height 1, two
// triangles a square, every particle of weight 1 unless pinned.
struct ClothMesh {
  // The vertex count is multiplied in 64 bits and the face count is 2(n-1)^2: n = 10 gives 100
  // vertices and 162 faces. index_width is handed to alloc, so it picks 16- or 32-bit indices.
  // Vertex z*n + x sits at (0.1x, 1, 0.1z).
  explicit ClothMesh(int n, vexa3d::u32 index_width = 32) : n(n) {
    vexa3d::MeshData* data = mesh.get_mesh_data();
    EXPECT_TRUE(data->alloc(vexa3d::u64(n) * n, 2 * (n - 1) * (n - 1), index_width));
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) data->m_positions[z * n + x] = vexa3d::vec4(x * 0.1f, 1, z * 0.1f, 1);
    vexa3d::u32 face = 0;
    for (int z = 0; z + 1 < n; ++z)
      for (int x = 0; x + 1 < n; ++x) {
        // For n = 3 the square at x = 0, z = 0 has a = 0, b = 1, c = 3 and d = 4. It gives the
        // faces (0,3,1) and (1,3,4), which share the diagonal 1-3.
        vexa3d::u32 a = z * n + x, b = a + 1, c = a + n, d = c + 1;
        data->set_face(face++, a, c, b);
        data->set_face(face++, b, c, d);
      }
    // Clearing the flag lets a test see whether a later cloth_update_mesh set it.
    data->m_positions_changed = 0;
  }
  vexa3d::MeshData& data() { return *mesh.get_mesh_data(); }
  int n;
  vexa3d::Mesh mesh;
};

class ClothSlots : public StartedPlugin {
 protected:
  // Builds the cloth in scene 0 with a downward gravity of (0,-1,0). The id is positive on success
  // and -1 when creation is refused, as CreationRefusesBadMeshes checks.
  int make_cloth(ClothMesh& grid, bool gpu = false) {
    vexa3d::vec3 position, gravity(0, -1, 0);
    vexa3d::quat rotation;
    return host->create_cloth(gpu, 0, &grid.mesh, &position, &rotation, &gravity);
  }
  physx::PxCloth* cloth_of(int id) {
    // is<PxCloth>() yields null for an actor that is not a cloth, so this helper is only used on
    // ids made by make_cloth.
    return static_cast<physx3::ActorEntry*>(host->get_actor_entry(id))->actor->is<physx::PxCloth>();
  }
  // Every particle's position, through a read lock.
  std::vector<physx::PxVec3> particles(int id) {
    physx::PxCloth* cloth = cloth_of(id);
    physx::PxClothParticleData* data = cloth->lockParticleData();
    std::vector<physx::PxVec3> out;
    // The tests index the result like the mesh's vertices, so particle z*n + x is vertex z*n + x.
    for (physx::PxU32 i = 0; i < cloth->getNbParticles(); ++i) out.push_back(data->particles[i].pos);
    data->unlock();
    return out;
  }
};

}  // namespace

TEST_F(ClothSlots, PinnedRowHoldsTheClothUp) {
  ClothMesh grid(10, 16);
  // An inverse weight of 0 pins the first row, the one at z = 0.
  for (int x = 0; x < grid.n; ++x) grid.data().m_positions[x].w = 0;
  int cloth = make_cloth(grid);
  ASSERT_GT(cloth, 0);
  // A 10 x 10 grid gives 10 * 10 = 100 particles.
  EXPECT_EQ(cloth_of(cloth)->getNbParticles(), 100u);
  step(200);
  std::vector<physx::PxVec3> p = particles(cloth);
  for (int x = 0; x < grid.n; ++x) EXPECT_FLOAT_EQ(p[x].y, 1.0f) << "pinned";
  // The far row has swung down under the pinned one, about as far as the
  // cloth is long: it hangs, it does not fall away.
  for (int x = 0; x < grid.n; ++x) {
    const physx::PxVec3& far = p[(grid.n - 1) * grid.n + x];
    // Each far-row vertex starts at y = 1, so this needs it at least 0.4 m lower.
    EXPECT_LT(far.y, 0.6f);
    // The far row starts at z = 0.9, so it lies 0.9 m from the pinned point above it. The bound
    // lets that length stretch by 10%, to 0.99 m.
    EXPECT_LT((far - physx::PxVec3(x * 0.1f, 1, 0)).magnitude(), 0.9f * 1.1f);
  }
}

TEST_F(ClothSlots, MotionConstraintsKeepParticlesWithinTheirRadius) {
  ClothMesh grid(6);
  int cloth = make_cloth(grid);
  std::vector<physx::PxVec3> start = particles(cloth);
  // Each particle may move at most 0.05 m from where it stood when the constraint was set.
  EXPECT_TRUE(host->cloth_set_motion_constraints(cloth, 0.05f));
  float worst = 0;
  for (int i = 0; i < 100; ++i) {
    step(1);
    std::vector<physx::PxVec3> p = particles(cloth);
    for (size_t k = 0; k < p.size(); ++k) worst = std::max(worst, (p[k] - start[k]).magnitude());
  }
  // The 1e-4 margin absorbs the solver's slack at the sphere's edge.
  EXPECT_LE(worst, 0.05f + 1e-4f);
  EXPECT_GT(worst, 0.04f) << "gravity pulls them to the edge of their spheres";
  EXPECT_FALSE(host->cloth_set_motion_constraints(cloth, NAN)) << "the cloth takes no NaN radius";
  EXPECT_FALSE(host->cloth_set_motion_constraints(cloth, INFINITY));
}

TEST_F(ClothSlots, ZeroOrNegativeRadiusHoldsEveryParticleInPlace) {
  for (float radius : {0.0f, -1.0f}) {
    SCOPED_TRACE(radius);
    ClothMesh grid(6);
    int cloth = make_cloth(grid);
    // The cloth is stepped first, so it is already moving when the constraint lands and must stop.
    step(5);
    std::vector<physx::PxVec3> start = particles(cloth);
    EXPECT_TRUE(host->cloth_set_motion_constraints(cloth, radius));
    step(50);
    std::vector<physx::PxVec3> p = particles(cloth);
    for (size_t k = 0; k < p.size(); ++k) EXPECT_LT((p[k] - start[k]).magnitude(), 1e-5f) << k;
    // Each radius gets its own cloth, released here before the next pass.
    EXPECT_TRUE(host->release_actor(cloth));
  }
}

TEST_F(ClothSlots, ZeroStiffnessLeavesTheFreeParticlesFalling) {
  ClothMesh grid(6);
  for (int x = 0; x < grid.n; ++x) grid.data().m_positions[x].w = 0;
  int cloth = make_cloth(grid);
  // The value is read back from the vertical stretch phase, so the setter must reach the fabric's
  // stretch configuration.
  EXPECT_TRUE(host->cloth_set_stiffness(cloth, 0));
  EXPECT_FLOAT_EQ(cloth_of(cloth)->getStretchConfig(physx::PxClothFabricPhaseType::eVERTICAL).stiffness, 0.0f);
  step(50);
  std::vector<physx::PxVec3> p = particles(cloth);
  for (int x = 0; x < grid.n; ++x) EXPECT_FLOAT_EQ(p[x].y, 1.0f) << "pinned";
  // Nothing holds the far row: it fell as far as a dropped stone would
  // (1.2 m in 0.5 s), not the 0.5 m the cloth's length allows.
  for (int x = 0; x < grid.n; ++x) EXPECT_LT(p[(grid.n - 1) * grid.n + x].y, -0.1f) << x;
}

// Each edge of the grid with its length in the mesh as made.
std::vector<std::pair<std::pair<int, int>, float>> fabric_edges(ClothMesh& grid) {
  // Each face adds its three edges in winding order, so an edge shared by two triangles is listed
  // twice. The worst-ratio check is not changed by the repeats. The function reads m_indices32, so
  // it fits grids built with the default 32-bit width.
  std::vector<std::pair<std::pair<int, int>, float>> edges;
  vexa3d::MeshData& data = grid.data();
  for (vexa3d::u32 f = 0; f < data.m_num_faces; ++f)
    for (int k = 0; k < 3; ++k) {
      int a = int(data.m_indices32[3 * f + k]), b = int(data.m_indices32[3 * f + (k + 1) % 3]);
      const vexa3d::vec4 &pa = data.m_positions[a], &pb = data.m_positions[b];
      // The length uses x, y and z only; the w weight is left out.
      edges.push_back({{a, b}, std::sqrt((pa.x - pb.x) * (pa.x - pb.x) + (pa.y - pb.y) * (pa.y - pb.y) +
                                         (pa.z - pb.z) * (pa.z - pb.z))});
    }
  return edges;
}

TEST_F(ClothSlots, HangingClothKeepsItsRestLengthsWhateverTheSteps) {
  ClothMesh grid(10);
  for (int x = 0; x < grid.n; ++x) grid.data().m_positions[x].w = 0;
  // The edges are taken from the mesh before the cloth exists, so they hold the lengths as made.
  auto edges = fabric_edges(grid);
  int cloth = make_cloth(grid);
  EXPECT_TRUE(host->cloth_set_stiffness(cloth, 0.9f));
  EXPECT_TRUE(host->cloth_set_damping_coefficient(cloth, 0.5f)) << "so that it comes to hang at rest";
  // Frame times as steps, each a little different from the last.
  const float frames[] = {1 / 60.0f, 1 / 55.0f, 1 / 62.0f, 1 / 48.0f, 1 / 70.0f};
  // i % 5 cycles through the five frame times: 500 steps, 100 of each.
  for (int i = 0; i < 500; ++i) step(1, frames[i % 5]);
  std::vector<physx::PxVec3> p = particles(cloth);
  float worst = 0;
  for (const auto& e : edges) {
    float length = (p[e.first.first] - p[e.first.second]).magnitude();
    // This is the relative error. An edge of 0.1 m that now measures 0.101 m scores |1.01 - 1| =
    // 0.01.
    worst = std::max(worst, std::fabs(length / e.second - 1));
  }
  EXPECT_LT(worst, 0.02f) << "the largest share by which an edge is longer or shorter than made";
}

TEST_F(ClothSlots, DampingIsPerSecondWhateverTheStep) {
  float speeds[2];
  const int rates[2] = {60, 240};
  for (int r = 0; r < 2; ++r) {
    ClothMesh grid(5);
    int cloth = make_cloth(grid);
    EXPECT_TRUE(host->cloth_set_damping_coefficient(cloth, 0.5f));
    float dt = 1.0f / rates[r];
    // 2 * rate steps of 1/rate s each come to 2 s of simulated time at either rate.
    step(2 * rates[r], dt);
    physx::PxCloth* c = cloth_of(cloth);
    physx::PxClothParticleData* data = c->lockParticleData();
    float sum = 0;
    for (physx::PxU32 i = 0; i < c->getNbParticles(); ++i)
      sum += (data->particles[i].pos - data->previousParticles[i].pos).magnitude() / dt;
    data->unlock();
    speeds[r] = sum / c->getNbParticles();
    // Releasing the cloth leaves the second pass with a scene holding only its own cloth.
    EXPECT_TRUE(host->release_actor(cloth));
  }
  // Half the speed lost each second: the fall levels out near g / ln 2.
  EXPECT_NEAR(speeds[0], 9.81f / std::log(2.0f) * 0.75f, 1.0f);
  EXPECT_NEAR(speeds[1] / speeds[0], 1.0f, 0.05f) << speeds[0] << " m/s at 60 Hz, " << speeds[1] << " at 240 Hz";
}

TEST_F(ClothSlots, CollisionPlanesEachStopTheCloth) {
  ClothMesh grid(5);
  int cloth = make_cloth(grid);
  // A floor far below, then one at 0.5: both must act.
  vexa3d::vec4 low(0, 1, 0, 10), floor(0, 1, 0, -0.5f);
  EXPECT_TRUE(host->cloth_add_collision_plane(cloth, &low));
  EXPECT_TRUE(host->cloth_add_collision_plane(cloth, &floor));
  step(150);
  for (const physx::PxVec3& p : particles(cloth)) EXPECT_NEAR(p.y, 0.5f, 1e-3f);
  // A zero normal is refused, and so is a null pointer.
  vexa3d::vec4 flat(0, 0, 0, 1);
  EXPECT_FALSE(host->cloth_add_collision_plane(cloth, &flat));
  EXPECT_FALSE(host->cloth_add_collision_plane(cloth, nullptr));
}

// A plane the cloth cannot take (no normal, a part that is not finite, a
// 33rd) is answered false and gets no convex; a convex would name the
// planes it has, not the one refused.
TEST_F(ClothSlots, RefusedCollisionPlanesAnswerFalseAndAddNoConvex) {
  ClothMesh grid(3);
  int cloth = make_cloth(grid);
  physx::PxCloth* c = cloth_of(cloth);
  vexa3d::vec4 floor(0, 1, 0, 5);
  // This floor at y = -5 is taken, which leaves one plane and one convex as the baseline for the
  // refusals.
  ASSERT_TRUE(host->cloth_add_collision_plane(cloth, &floor));
  const vexa3d::vec4 refused[] = {
      {0, 0, 0, 1}, {NAN, 1, 0, 0}, {0, INFINITY, 0, 0}, {0, 1, 0, NAN}, {0, 1, 0, -INFINITY},
  };
  for (const vexa3d::vec4& plane : refused) {
    SCOPED_TRACE(testing::Message() << plane.x << " " << plane.y << " " << plane.z << " " << plane.w);
    EXPECT_FALSE(host->cloth_add_collision_plane(cloth, &plane));
    EXPECT_EQ(c->getNbCollisionPlanes(), 1u);
    // Each refusal must leave the plane and convex counts at 1.
    EXPECT_EQ(c->getNbCollisionConvexes(), 1u);
  }
  // The 31 further planes bring the total to 32.
  for (int more = 1; more < 32; ++more) ASSERT_TRUE(host->cloth_add_collision_plane(cloth, &floor)) << more;
  EXPECT_FALSE(host->cloth_add_collision_plane(cloth, &floor)) << "a 33rd plane";
  EXPECT_EQ(c->getNbCollisionPlanes(), 32u);
  EXPECT_EQ(c->getNbCollisionConvexes(), 32u);
}

// One setter under test. name labels the trace, set calls the host's setter, get reads the value
// back from the PxCloth, taken is a value that must be accepted, and refused lists values that
// must answer false.
struct ClothSetterRow {
  const char* name;
  std::function<bool(vexa3d::PhysX*, int, float)> set;
  std::function<float(physx::PxCloth*)> get;
  float taken;
  std::vector<float> refused;
};

// Each setter answers whether the cloth took the value: a value it refuses
// leaves the one before.
TEST_F(ClothSlots, SettersAnswerFalseForAValueTheClothRefuses) {
  using physx::PxCloth;
  // Every row acts on the same cloth in turn, and each refusal is compared only with its own row's
  // taken value.
  const ClothSetterRow rows[] = {
      {"external acceleration",
       [](vexa3d::PhysX* h, int id, float v) {
         vexa3d::vec3 a(v, 0, 0);
         return h->cloth_set_external_acceleration(id, &a);
       },
       [](PxCloth* c) { return c->getExternalAcceleration().x; }, 2.0f, {NAN, INFINITY, -INFINITY}},
      {"damping", [](vexa3d::PhysX* h, int id, float v) { return h->cloth_set_damping_coefficient(id, v); },
       [](PxCloth* c) { return c->getDampingCoefficient().z; }, 0.3f, {-0.1f, 1.5f, NAN, INFINITY}},
      {"friction", [](vexa3d::PhysX* h, int id, float v) { return h->cloth_set_friction_coefficient(id, v); },
       [](PxCloth* c) { return c->getFrictionCoefficient(); }, 0.4f, {-0.1f, 1.5f, NAN}},
      {"drag", [](vexa3d::PhysX* h, int id, float v) { return h->cloth_set_drag_coefficient(id, v); },
       [](PxCloth* c) { return c->getDragCoefficient(); }, 0.2f, {-0.1f, 1.5f, NAN}},
      {"collision mass scale",
       [](vexa3d::PhysX* h, int id, float v) { return h->cloth_set_collision_mass_scale(id, v); },
       [](PxCloth* c) { return c->getCollisionMassScale(); }, 2.0f, {-1.0f, INFINITY, NAN}},
      {"solver frequency", [](vexa3d::PhysX* h, int id, float v) { return h->cloth_set_solver_frequency(id, v); },
       [](PxCloth* c) { return c->getSolverFrequency(); }, 120.0f, {0.0f, -60.0f, INFINITY, NAN}},
      {"stiffness", [](vexa3d::PhysX* h, int id, float v) { return h->cloth_set_stiffness(id, v); },
       [](PxCloth* c) { return c->getStretchConfig(physx::PxClothFabricPhaseType::eVERTICAL).stiffness; }, 0.7f,
       {-0.1f, 1.5f, NAN}},
  };
  ClothMesh grid(3);
  int cloth = make_cloth(grid);
  physx::PxCloth* c = cloth_of(cloth);
  for (const ClothSetterRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.set(host, cloth, row.taken));
    // This is an exact comparison, so the setter must store the value unchanged.
    EXPECT_EQ(row.get(c), row.taken);
    for (float value : row.refused) {
      EXPECT_FALSE(row.set(host, cloth, value)) << value;
      EXPECT_EQ(row.get(c), row.taken) << value;
    }
  }
}

// A mesh whose triangles name vertices the cloth does not have gives no
// normals: the mesh keeps the ones it had and is not marked.
TEST_F(ClothSlots, UpdateMeshSetsNoNormalsItCannotBuild) {
  // The cloth has 16 particles, while larger has 25 vertices and faces that index up to vertex 24.
  ClothMesh grid(4), larger(5);
  int cloth = make_cloth(grid);
  step(5);
  vexa3d::MeshData& data = larger.data();
  data.m_normals_changed = 0;
  // The z = 7 normals act as a marker; any write to them would show.
  for (vexa3d::u64 i = 0; i < data.m_num_vertices; ++i) data.m_normals[i] = vexa3d::vec4(0, 0, 7, 0);
  EXPECT_FALSE(host->cloth_update_mesh(cloth, &larger.mesh, false, true));
  EXPECT_EQ(data.m_normals_changed, 0);
  for (vexa3d::u64 i = 0; i < data.m_num_vertices; ++i) EXPECT_EQ(data.m_normals[i].z, 7.0f) << i;
  // The refusal left the cloth usable.
  EXPECT_TRUE(host->cloth_update_mesh(cloth, &grid.mesh, false, true)) << "its own mesh still takes them";
}

TEST_F(ClothSlots, UpdateMeshCopiesPositionsAndNormals) {
  ClothMesh grid(4);
  int cloth = make_cloth(grid);
  step(10);
  std::vector<physx::PxVec3> p = particles(cloth);
  vexa3d::MeshData& data = grid.data();

  // The third argument copies positions and the fourth copies normals. This call asks for normals
  // only.
  EXPECT_TRUE(host->cloth_update_mesh(cloth, &grid.mesh, false, true));
  EXPECT_EQ(data.m_positions_changed, 0) << "positions untouched";
  EXPECT_EQ(data.m_normals_changed, 1);
  // Particles moved during step(10), yet vertex 5 keeps its built height because positions were
  // not copied.
  EXPECT_FLOAT_EQ(data.m_positions[5].y, 1.0f);
  for (int i = 0; i < 16; ++i) {
    // A flat cloth: unit normals along y, flipped from the winding's +y.
    EXPECT_NEAR(data.m_normals[i].y, -1.0f, 1e-4f) << i;
  }

  // A positions-only copy, with no step since p was read, so the two must match.
  EXPECT_TRUE(host->cloth_update_mesh(cloth, &grid.mesh, true, false));
  EXPECT_EQ(data.m_positions_changed, 1);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(data.m_positions[i].y, p[i].y);
    EXPECT_FLOAT_EQ(data.m_positions[i].w, 1.0f) << "the inverse weight rides along";
  }
  // A null mesh is refused.
  EXPECT_FALSE(host->cloth_update_mesh(cloth, nullptr, true, true));
}

TEST_F(ClothSlots, MeshCopiesTakeTheSmallerCount) {
  // big has 16 vertices and small has 4.
  ClothMesh big(4), small(2);
  int cloth = make_cloth(big);
  step(10);
  // Into a smaller mesh: its four vertices only.
  EXPECT_TRUE(host->cloth_update_mesh(cloth, &small.mesh, true, false));
  // From a smaller mesh: the first four particles move, the rest stay.
  std::vector<physx::PxVec3> before = particles(cloth);
  // The marker position (5,5,5) shows which particles took the mesh's positions.
  for (int i = 0; i < 4; ++i) small.data().m_positions[i] = vexa3d::vec4(5, 5, 5, 1);
  EXPECT_TRUE(host->cloth_set_particles_from_mesh(cloth, &small.mesh));
  std::vector<physx::PxVec3> after = particles(cloth);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(after[i].x, 5.0f);
  // Particles 4 through 15 lie past small's vertex count, so they keep their heights.
  for (int i = 4; i < 16; ++i) EXPECT_FLOAT_EQ(after[i].y, before[i].y);
  EXPECT_FALSE(host->cloth_set_particles_from_mesh(cloth, nullptr));
}

TEST_F(ClothSlots, OperationsRefuseActorsThatAreNotCloth) {
  int box = host->create_box(0, 1, 1, 1, 0, 0, 0, 1, material, 0, 0, 0);
  ClothMesh grid(3);
  vexa3d::vec3 a(1, 0, 0);
  vexa3d::vec4 plane(0, 1, 0, 0);
  // These checks run on a real actor of another kind and on an id that was never made; every cloth
  // call must answer false for both.
  for (int id : {box, 4242}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(host->cloth_get_gpu_state(id));
    EXPECT_FALSE(host->cloth_set_gpu_state(id, true));
    EXPECT_FALSE(host->cloth_update_mesh(id, &grid.mesh, true, true));
    EXPECT_FALSE(host->cloth_set_particles_from_mesh(id, &grid.mesh));
    EXPECT_FALSE(host->cloth_set_external_acceleration(id, &a));
    EXPECT_FALSE(host->cloth_set_damping_coefficient(id, 0.1f));
    EXPECT_FALSE(host->cloth_set_friction_coefficient(id, 0.1f));
    EXPECT_FALSE(host->cloth_set_drag_coefficient(id, 0.1f));
    EXPECT_FALSE(host->cloth_set_collision_mass_scale(id, 0.1f));
    EXPECT_FALSE(host->cloth_set_solver_frequency(id, 60));
    EXPECT_FALSE(host->cloth_set_stiffness(id, 0.5f));
    EXPECT_FALSE(host->cloth_add_collision_plane(id, &plane));
    EXPECT_FALSE(host->cloth_set_motion_constraints(id, 0.1f));
  }
  EXPECT_FALSE(host->cloth_reserved_a());
  EXPECT_FALSE(host->cloth_reserved_b());
}

TEST_F(ClothSlots, SettersAndStates) {
  ClothMesh grid(3);
  int cloth = make_cloth(grid);
  // A cloth created with gpu false reports false until it is set. One created with gpu true
  // reports true at once.
  EXPECT_FALSE(host->cloth_get_gpu_state(cloth));
  EXPECT_TRUE(host->cloth_set_gpu_state(cloth, true));
  EXPECT_TRUE(host->cloth_get_gpu_state(cloth));
  ClothMesh other(3);
  EXPECT_TRUE(host->cloth_get_gpu_state(make_cloth(other, true)));

  physx::PxCloth* c = cloth_of(cloth);
  // These are the values the plug-in sets when it creates the cloth.
  EXPECT_FLOAT_EQ(c->getStiffnessFrequency(), 10.0f);
  EXPECT_FLOAT_EQ(c->getInertiaScale(), 1.0f);
  EXPECT_TRUE(host->cloth_set_stiffness(cloth, 0.5f));
  EXPECT_FLOAT_EQ(c->getStretchConfig(physx::PxClothFabricPhaseType::eVERTICAL).stiffness, 0.5f);
  for (float bad : {-1.0f, 2.0f, NAN}) EXPECT_FALSE(host->cloth_set_stiffness(cloth, bad)) << bad;
  EXPECT_TRUE(host->cloth_set_damping_coefficient(cloth, 0.2f));
  EXPECT_FLOAT_EQ(c->getDampingCoefficient().z, 0.2f);
  EXPECT_FALSE(host->cloth_set_damping_coefficient(cloth, 3.0f));
  EXPECT_TRUE(host->cloth_set_solver_frequency(cloth, 120));
  EXPECT_FALSE(host->cloth_set_solver_frequency(cloth, 0));
  vexa3d::vec3 wind(2, 0, 0);
  EXPECT_TRUE(host->cloth_set_external_acceleration(cloth, &wind));
  EXPECT_FLOAT_EQ(c->getExternalAcceleration().x, 2.0f);
}

TEST_F(ClothSlots, CreationRefusesBadMeshes) {
  vexa3d::vec3 position, gravity(0, -1, 0);
  vexa3d::quat rotation;
  vexa3d::Mesh empty;
  // Each refusal returns -1: an empty mesh, a null mesh, scene 999, and a face index outside the
  // vertices.
  EXPECT_EQ(host->create_cloth(false, 0, &empty, &position, &rotation, &gravity), -1);
  EXPECT_EQ(host->create_cloth(false, 0, nullptr, &position, &rotation, &gravity), -1);
  ClothMesh grid(3);
  EXPECT_EQ(host->create_cloth(false, 999, &grid.mesh, &position, &rotation, &gravity), -1) << "no such scene";
  // Index 4 is face 1's second vertex, and 77 lies past the grid's 9 vertices.
  grid.data().m_indices32[4] = 77;  // past the vertices
  EXPECT_EQ(host->create_cloth(false, 0, &grid.mesh, &position, &rotation, &gravity), -1);
}

// A mesh record may claim more vertices than the cloth's solver can index
// (as int) and than it holds: the claim is refused before a vertex is read
// or a buffer made for it.
TEST_F(ClothSlots, CreationRefusesAVertexCountPastTheIntRange) {
  // 0x80000000 is 2^31, the first count past the int range. 0x100000003 also lies past it and
  // would read as 3 if cut to 32 bits.
  const vexa3d::u64 claims[] = {0x80000000ull, 0x100000003ull};
  for (vexa3d::u64 claim : claims) {
    SCOPED_TRACE(claim);
    ClothMesh grid(3);
    const vexa3d::u64 held = grid.data().m_num_vertices;
    grid.data().m_num_vertices = claim;
    EXPECT_EQ(make_cloth(grid), -1);
    // Putting back the real count makes the record match its buffers again before the next pass.
    grid.data().m_num_vertices = held;
  }
  ClothMesh grid(3);
  EXPECT_GT(make_cloth(grid), 0) << "the plug-in still makes cloth";
}

namespace {

// A plug-in whose actor lookup (slot 22) also answers for an alias id.
class AliasingPlugin : public physx3::PhysX3 {
 public:
  using physx3::PhysX3::PhysX3;
  // Lookups for alias go to target. A cloth call that works on alias can therefore only have found
  // its cloth through this virtual lookup. With both fields at 0, id 0 maps to itself.
  void* get_actor_entry(int actor) override { return physx3::PhysX3::get_actor_entry(actor == alias ? target : actor); }
  int alias = 0, target = 0;
};

}  // namespace

TEST(ClothLookup, EveryClothOperationFindsItsClothThroughTheActorLookup) {
  // This test has no fixture, so it resets the fake machine itself.
  machine() = FakeMachine();
  AliasingPlugin plugin(fake_system());
  vexa3d::PhysX* host = &plugin;
  ASSERT_TRUE(host->start());
  ASSERT_GT(host->create_scene(false, 0.2f), 0);
  ClothMesh grid(4);
  vexa3d::vec3 position, gravity(0, -1, 0), wind(1, 0, 0);
  vexa3d::quat rotation;
  plugin.target = host->create_cloth(false, 0, &grid.mesh, &position, &rotation, &gravity);
  ASSERT_GT(plugin.target, 0);
  // alias is set only after creation, so creation and every earlier lookup are left untouched.
  plugin.alias = 4242;
  const int id = plugin.alias;
  vexa3d::vec4 plane(0, 1, 0, 5);
  EXPECT_TRUE(host->cloth_set_gpu_state(id, true));
  EXPECT_TRUE(host->cloth_get_gpu_state(id));
  EXPECT_TRUE(host->cloth_update_mesh(id, &grid.mesh, true, true));
  EXPECT_TRUE(host->cloth_set_particles_from_mesh(id, &grid.mesh));
  EXPECT_TRUE(host->cloth_set_external_acceleration(id, &wind));
  EXPECT_TRUE(host->cloth_set_damping_coefficient(id, 0.1f));
  EXPECT_TRUE(host->cloth_set_friction_coefficient(id, 0.1f));
  EXPECT_TRUE(host->cloth_set_drag_coefficient(id, 0.1f));
  EXPECT_TRUE(host->cloth_set_collision_mass_scale(id, 0.1f));
  EXPECT_TRUE(host->cloth_set_solver_frequency(id, 120));
  EXPECT_TRUE(host->cloth_set_stiffness(id, 0.5f));
  EXPECT_TRUE(host->cloth_add_collision_plane(id, &plane));
  EXPECT_TRUE(host->cloth_set_motion_constraints(id, 0.1f));
  EXPECT_TRUE(host->stop());
  // No SDK blocks may remain after stop.
  EXPECT_EQ(plugin.sdk_blocks(), 0);
}

