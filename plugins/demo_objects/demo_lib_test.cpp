// The DemoLib object as the host meets it: identity, the slot table the
// host calls by, the life cycle with its log lines, and the fur parameters
// and layer list.
#include "demo_lib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "vtable_slots.h"

namespace {

// The log line the host layer prints for a step; for id 3 and "start" it is "plugin DemoLib (id=3)
// - start()".
std::string line(const DemoLib& plugin, const char* step) {
  return "plugin DemoLib (id=" + std::to_string(plugin.getid()) + ") - " + step + "()";
}

// A fresh object reports version 0.1.0 and is available, but is neither initialized nor started.
TEST(DemoLib, Identity) {
  DemoLib plugin;
  EXPECT_STREQ(plugin.get_name(), "DemoLib");
  EXPECT_STREQ(plugin.get_description(), "DemoLib plugin");
  EXPECT_EQ(plugin.get_type(), vexa3d::PLUGIN_TYPE_DEMO_LIB);
  int major = -1, minor = -1, patch = -1;
  plugin.get_version(&major, &minor, &patch);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 1);
  EXPECT_EQ(patch, 0);
  EXPECT_FALSE(plugin.is_initialized());
  EXPECT_FALSE(plugin.is_started());
  EXPECT_TRUE(plugin.is_available());
}

// Pins each virtual to its slot index. A failure here means the host, which calls by index, would
// reach the wrong method.
TEST(DemoLib, SlotTable) {
  expect_slots({
      SLOT(DemoLibPlugin, initialize, 5), SLOT(DemoLibPlugin, terminate, 6),
      SLOT(DemoLibPlugin, start, 7), SLOT(DemoLibPlugin, stop, 8),
      SLOT(DemoLibPlugin, is_available, 9), SLOT(DemoLibPlugin, set_progress_callback, 10),
      SLOT(DemoLibPlugin, set_fur_params, 11), SLOT(DemoLibPlugin, release_fur_resources, 12),
      SLOT(DemoLibPlugin, create_fur_program, 13), SLOT(DemoLibPlugin, release_fur_program, 14),
      SLOT(DemoLibPlugin, load_base_texture, 15), SLOT(DemoLibPlugin, release_base_texture, 16),
      SLOT(DemoLibPlugin, release_layer_textures, 17), SLOT(DemoLibPlugin, add_layer_texture, 18),
      SLOT(DemoLibPlugin, get_layer_texture, 19),
      SLOT(DemoLibPlugin, generate_layer_textures, 20),
      SLOT(DemoLibPlugin, upload_layer_textures, 21), SLOT(DemoLibPlugin, create_torus, 22),
      SLOT(DemoLibPlugin, release_torus, 23), SLOT(DemoLibPlugin, render_fur, 24),
      SLOT(DemoLibPlugin, julia4d_init_from_file, 25),
      SLOT(DemoLibPlugin, julia4d_init_from_source, 26),
      SLOT(DemoLibPlugin, julia4d_cleanup, 27), SLOT(DemoLibPlugin, julia4d_compute, 28),
      SLOT(DemoLibPlugin, julia4d_update_render_params, 29),
      SLOT(DemoLibPlugin, julia4d_update_global_params, 30),
      SLOT(DemoLibPlugin, julia4d_set_current_cl_platform, 31),
      SLOT(DemoLibPlugin, julia4d_update_device_params, 32),
      SLOT(DemoLibPlugin, julia4d_update_light_params, 33),
      SLOT(DemoLibPlugin, julia4d_update_camera_params, 34),
      SLOT(DemoLibPlugin, julia4d_update_mu_params, 35),
      SLOT(DemoLibPlugin, ensure_cl_catalogue, 36), SLOT(DemoLibPlugin, get_num_cl_platforms, 37),
      SLOT(DemoLibPlugin, get_cl_platform_name, 38),
      SLOT(DemoLibPlugin, get_num_cl_devices_by_type, 39),
      SLOT(DemoLibPlugin, get_num_cl_devices, 40), SLOT(DemoLibPlugin, get_cl_device_type, 41),
      SLOT(DemoLibPlugin, get_cl_device_name, 42), SLOT(DemoLibPlugin, get_cl_device_config, 43),
      SLOT(DemoLibPlugin, set_cl_device_texture, 44),
      SLOT(DemoLibPlugin, get_cl_device_texture_id, 45),
      SLOT(DemoLibPlugin, cl_device_indices_init, 46),
      SLOT(DemoLibPlugin, cl_device_indices_count, 47),
      SLOT(DemoLibPlugin, cl_device_indices_set_value, 48),
      SLOT(DemoLibPlugin, cl_device_indices_get_value, 49),
  });
}

// Calls through raw slot pointers as the host does, passing the object as the first argument. Slot
// 47 gives a count of 0 on a fresh object and refuses a null out-pointer.
TEST(DemoLib, RawSlotsReachTheOperations) {
  DemoLib plugin;
  typedef bool (*IsAvailable)(DemoLib*);
  typedef bool (*IndicesCount)(DemoLib*, vexa3d::u64, vexa3d::u64*);
  typedef bool (*SetFurParams)(DemoLib*, vexa3d::u64, vexa3d::u64, int, int, float);
  EXPECT_TRUE(slot_fn<IsAvailable>(&plugin, 9)(&plugin));
  vexa3d::u64 count = 99;
  EXPECT_TRUE(slot_fn<IndicesCount>(&plugin, 47)(&plugin, 0, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(slot_fn<IndicesCount>(&plugin, 47)(&plugin, 0, nullptr));
  EXPECT_TRUE(slot_fn<SetFurParams>(&plugin, 11)(&plugin, 4, 64, 100, 10, 1.5f));
}

// start on an uninitialized object runs initialize first, and both lines are logged at debug
// level. Repeated start and initialize calls log nothing.
TEST(DemoLib, StartOnAFreshObjectInitializesFirst) {
  LogCapture log;
  DemoLib plugin;
  ASSERT_TRUE(plugin.start());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{line(plugin, "initialize"), line(plugin, "start")}));
  for (const auto& entry : log.entries()) EXPECT_EQ(entry.first, vexa3d::LOG_LEVEL_DEBUG);
  EXPECT_TRUE(plugin.is_initialized());
  EXPECT_TRUE(plugin.is_started());
  log.clear();
  EXPECT_TRUE(plugin.start());
  EXPECT_TRUE(plugin.initialize());
  EXPECT_TRUE(log.lines().empty());
}

// terminate on a started object logs its own line before stop's. Later terminate and stop calls
// still return true but log nothing.
TEST(DemoLib, TerminateStopsAStartedObject) {
  LogCapture log;
  DemoLib plugin;
  ASSERT_TRUE(plugin.start());
  log.clear();
  EXPECT_TRUE(plugin.terminate());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{line(plugin, "terminate"), line(plugin, "stop")}));
  EXPECT_FALSE(plugin.is_initialized());
  EXPECT_FALSE(plugin.is_started());
  log.clear();
  EXPECT_TRUE(plugin.terminate());
  EXPECT_TRUE(plugin.stop());
  EXPECT_TRUE(log.lines().empty());
}

// Called one step at a time, the four lines appear in call order.
TEST(DemoLib, StopThenTerminate) {
  LogCapture log;
  DemoLib plugin;
  ASSERT_TRUE(plugin.initialize());
  ASSERT_TRUE(plugin.start());
  ASSERT_TRUE(plugin.stop());
  ASSERT_TRUE(plugin.terminate());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{line(plugin, "initialize"), line(plugin, "start"),
                                                   line(plugin, "stop"), line(plugin, "terminate")}));
}

// The two fake pointers are only stored and compared, never dereferenced. The test does not
// release them.
TEST(DemoLib, LayerTextureList) {
  DemoLib plugin;
  vexa3d::Texture* a = reinterpret_cast<vexa3d::Texture*>(0x1000);
  vexa3d::Texture* b = reinterpret_cast<vexa3d::Texture*>(0x2000);
  EXPECT_FALSE(plugin.add_layer_texture(nullptr));
  EXPECT_EQ(plugin.get_layer_texture(0), nullptr);
  ASSERT_TRUE(plugin.add_layer_texture(a));
  ASSERT_TRUE(plugin.add_layer_texture(b));
  EXPECT_EQ(plugin.get_layer_texture(0), a);
  EXPECT_EQ(plugin.get_layer_texture(1), b);
  EXPECT_EQ(plugin.get_layer_texture(2), nullptr);
  EXPECT_EQ(plugin.get_layer_texture(~0ull), nullptr);
}

}  // namespace
