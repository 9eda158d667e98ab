// The built plug-in library as the host loads it: by its two exports, then
// by slot.
#include "vexa3d/log_mgr.h"
#include "vexa3d/physx.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(PhysX3Dll, HostLoadsStepsAndUnloadsThePlugin) {
  HMODULE dll = LoadLibraryA("Z:" PHYSX3_DLL_PATH);
  ASSERT_NE(dll, nullptr) << "error " << GetLastError();
  auto create = reinterpret_cast<vexa3d_create_plugin_fn>(reinterpret_cast<void*>(GetProcAddress(dll, "vexa3d_create_plugin")));
  auto destroy = reinterpret_cast<vexa3d_destroy_plugin_fn>(reinterpret_cast<void*>(GetProcAddress(dll, "vexa3d_destroy_plugin")));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(destroy, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(1))), reinterpret_cast<void*>(create));
  vexa3d::Plugin* plugin = create();
  ASSERT_NE(plugin, nullptr);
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
  for (int frame = 0; frame < 400; ++frame) steps += physx->run_simulation(0, 0.01f, 0.01f);
  EXPECT_EQ(steps, 400);
  vexa3d::vec4 p;
  ASSERT_TRUE(physx->actor_get_position(ball, &p));
  EXPECT_NEAR(p.y, 0.5f, 0.02f);
  ASSERT_TRUE(physx->actor_get_position(box, &p));
  EXPECT_NEAR(p.y, 0.5f, 0.02f);
  EXPECT_TRUE(physx->stop());
  EXPECT_TRUE(physx->terminate());
  EXPECT_EQ(destroy(plugin), 1);
  FreeLibrary(dll);
}
