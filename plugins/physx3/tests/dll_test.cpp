// The built plug-in library as the host loads it: by its two exports, then
// by slot.
#include "vexa3d/log_mgr.h"
#include "vexa3d/mesh.h"
#include "vexa3d/particle_system.h"
#include "vexa3d/physx.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(PhysX3Dll, HostLoadsStepsAndUnloadsThePlugin) {
  // The "Z:" prefix is joined to PHYSX3_DLL_PATH at compile time by string-literal concatenation.
  HMODULE dll = LoadLibraryA("Z:" PHYSX3_DLL_PATH);
  ASSERT_NE(dll, nullptr) << "error " << GetLastError();
  // GetProcAddress returns a FARPROC, so the pointer passes through void* on its way to the
  // plug-in's function types.
  auto create = reinterpret_cast<vexa3d_create_plugin_fn>(reinterpret_cast<void*>(GetProcAddress(dll, "vexa3d_create_plugin")));
  auto destroy = reinterpret_cast<vexa3d_destroy_plugin_fn>(reinterpret_cast<void*>(GetProcAddress(dll, "vexa3d_destroy_plugin")));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);
  // Export ordinal 1 must resolve to the same function as vexa3d_create_plugin.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(1))), reinterpret_cast<void*>(create));
  vexa3d::Plugin* plugin = create();
  ASSERT_NE(plugin, nullptr);
  // The type is checked before the static_cast to PhysX depends on it.
  ASSERT_EQ(plugin->get_type(), vexa3d::PLUGIN_TYPE_PHYSX);
  auto* physx = static_cast<vexa3d::PhysX*>(plugin);
  EXPECT_TRUE(physx->initialize());
  ASSERT_TRUE(physx->start());
  int scene = physx->create_scene(false, 0.2f);
  int material = physx->create_material(0.5f, 0.5f, 0.1f);
  ASSERT_GT(physx->create_plane(scene, 0, 1, 0, 0, material), 0);
  int ball = physx->create_sphere(0, 0.5f, 0, 3, 0, 1000, material);
  int box = physx->create_box(0, 1, 1, 1, 2, 3, 0, 1000, material, 0, 0, 0);
  int steps = 0;
  // run_simulation's results are summed, and 400 frames of 0.01 s must give one step each.
  for (int frame = 0; frame < 400; ++frame) steps += physx->run_simulation(0, 0.01f, 0.01f);
  EXPECT_EQ(steps, 400);
  vexa3d::vec4 p;
  ASSERT_TRUE(physx->actor_get_position(ball, &p));
  // After 4 s the sphere of radius 0.5 rests with its centre 0.5 m above the plane.
  EXPECT_NEAR(p.y, 0.5f, 0.02f);
  ASSERT_TRUE(physx->actor_get_position(box, &p));
  EXPECT_NEAR(p.y, 0.5f, 0.02f);
  EXPECT_TRUE(physx->stop());
  EXPECT_TRUE(physx->terminate());
  // destroy answers 1 when it has released the plug-in.
  EXPECT_EQ(destroy(plugin), 1);
  FreeLibrary(dll);
}

// Joints, cloth and particles through the library's own slots: each
// answers from its place in the table.
TEST(PhysX3Dll, JointsClothAndParticlesAnswerThroughTheirSlots) {
  HMODULE dll = LoadLibraryA("Z:" PHYSX3_DLL_PATH);
  ASSERT_NE(dll, nullptr) << "error " << GetLastError();
  auto create = reinterpret_cast<vexa3d_create_plugin_fn>(reinterpret_cast<void*>(GetProcAddress(dll, "vexa3d_create_plugin")));
  auto destroy = reinterpret_cast<vexa3d_destroy_plugin_fn>(reinterpret_cast<void*>(GetProcAddress(dll, "vexa3d_destroy_plugin")));
  auto* physx = static_cast<vexa3d::PhysX*>(create());
  ASSERT_TRUE(physx->start());
  int scene = physx->create_scene(false, 0.2f);
  int material = physx->create_material(0.5f, 0.5f, 0.1f);
  ASSERT_GT(physx->create_plane(scene, 0, 1, 0, 0, material), 0);

  // A box hanging 1 m under a world anchor at 4 m.
  int box = physx->create_box(0, 0.5f, 0.5f, 0.5f, 0, 3, 0, 1000, material, 0, 0, 0);
  vexa3d::vec3 local(0, 1, 0), world(0, 4, 0);
  vexa3d::quat identity;
  int joint = physx->create_joint(0, box, &local, &identity, 999999, &world, &identity);
  EXPECT_GT(joint, 0);
  EXPECT_NE(physx->get_joint_entry(joint), nullptr);
  EXPECT_TRUE(physx->spherical_joint_set_limit_cone(joint, 0.5f, 0.5f, -1));
  // Distance limits on this joint are refused.
  EXPECT_FALSE(physx->distance_joint_set_limits(joint, 0, 1));

  // A 3 x 3 cloth pinned along its first row, and a particle system.
  vexa3d::Mesh mesh;
  vexa3d::MeshData* data = mesh.get_mesh_data();
  ASSERT_TRUE(data->alloc(9, 8, 32));
  // i < 3 gives the first row an inverse weight of 0, pinning it at y = 2. The rest have weight 1.
  for (int i = 0; i < 9; ++i) data->m_positions[i] = vexa3d::vec4(float(i % 3) * 0.1f, 2, float(i / 3) * 0.1f, i < 3 ? 0 : 1);
  for (int z = 0, f = 0; z < 2; ++z)
    for (int x = 0; x < 2; ++x, f += 2) {
      vexa3d::u32 a = z * 3 + x;
      data->set_face(f, a, a + 3, a + 1);
      data->set_face(f + 1, a + 1, a + 3, a + 4);
    }
  vexa3d::vec3 position, down(0, -1, 0);
  int cloth = physx->create_cloth(false, scene, &mesh, &position, &identity, &down);
  EXPECT_GT(cloth, 0);
  EXPECT_TRUE(physx->cloth_set_motion_constraints(cloth, 0.5f));
  int ps = physx->particle_system_create(scene, 64, false, true);
  EXPECT_GT(ps, 0);

  for (int frame = 0; frame < 100; ++frame) physx->run_simulation(0, 0.01f, 0.01f);
  vexa3d::vec4 p;
  ASSERT_TRUE(physx->actor_get_position(box, &p));
  // The joint holds the box near its starting height of 3 m.
  EXPECT_NEAR(p.y, 3.0f, 0.05f);
  EXPECT_TRUE(physx->cloth_update_mesh(cloth, &mesh, true, true));
  EXPECT_FLOAT_EQ(data->m_positions[0].y, 2.0f) << "pinned";
  // Vertex 8 is the corner farthest from the pinned row.
  EXPECT_LT(data->m_positions[8].y, 2.0f) << "fell";
  EXPECT_EQ(data->m_normals_changed, 1);
  vexa3d::ParticleSystem host_ps;
  ASSERT_TRUE(host_ps.create(64));
  EXPECT_TRUE(physx->particle_system_to_vexa3d_ps(ps, host_ps.get_particle_system_data()));
  // The first particle must not have passed below the plane at y = 0.
  EXPECT_GE(host_ps.get_particle_system_data()->positions[0].y, 0.0f) << "on the plane, not through it";
  EXPECT_TRUE(physx->release_joint(joint));
  EXPECT_TRUE(physx->stop());
  EXPECT_EQ(destroy(physx), 1);
  FreeLibrary(dll);
}
