// The host calls plug-ins, and plug-ins call the host, by virtual slot and
// read records in place: every fixed slot and offset is checked here, from
// the Itanium member-pointer encoding (1 + byte offset in the vtable) and by
// calling through the raw vtable.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "log_capture.h"
#include "vtable_slots.h"
#include "plugin_frame.h"
#include "vexa3d/opencl_plugin.h"
#include "vexa3d/physx.h"
#include "vexa3d/vexa3d.h"

using namespace vexa3d;

namespace {


// A plug-in object recording which life-cycle slot ran.
class Recorder : public kova_frame::PluginFrame<Recorder, Plugin> {
 public:
  explicit Recorder(std::string* trace) : m_trace(trace) {
    set_identity("Recorder", "slot recorder", PLUGIN_TYPE_DEMO_LIB);
  }
  ~Recorder() { m_trace->append("~"); }
  bool initialize() override { return note("i"); }
  bool terminate() override { return note("t"); }
  bool start() override { return note("s"); }
  bool stop() override { return note("p"); }

 private:
  bool note(const char* step) {
    m_trace->append(step);
    return true;
  }
  std::string* m_trace;
};

}  // namespace

TEST(PluginSlots, BaseTableIsBinding) {
  expect_slots({SLOT(Plugin, deleting_destructor, 0), SLOT(Plugin, tracef, 1),
                SLOT(Plugin, tracef_warning, 2), SLOT(Plugin, tracef_error, 3),
                SLOT(Plugin, tracef_debug, 4), SLOT(Plugin, initialize, 5),
                SLOT(Plugin, terminate, 6), SLOT(Plugin, start, 7), SLOT(Plugin, stop, 8)});
}

TEST(PluginSlots, RawVtableReachesLifeCycleAndLog) {
  std::string trace;
  Recorder* recorder = new Recorder(&trace);
  Plugin* plugin = recorder;
  typedef bool (*Step)(Plugin*);
  EXPECT_TRUE(slot_fn<Step>(plugin, 5)(plugin));
  EXPECT_TRUE(slot_fn<Step>(plugin, 6)(plugin));
  EXPECT_TRUE(slot_fn<Step>(plugin, 7)(plugin));
  EXPECT_TRUE(slot_fn<Step>(plugin, 8)(plugin));
  EXPECT_EQ(trace, "itsp");

  LogCapture log;
  typedef void (*Trace)(Plugin*, const char*, ...);
  for (int slot = 1; slot <= 4; ++slot) slot_fn<Trace>(plugin, slot)(plugin, "line %d", slot);
  ASSERT_EQ(log.entries().size(), 4u);
  const LOG_LEVEL levels[] = {LOG_LEVEL_INFO, LOG_LEVEL_WARNING, LOG_LEVEL_ERROR, LOG_LEVEL_DEBUG};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(log.entries()[i].first, levels[i]);
    EXPECT_EQ(log.entries()[i].second, "line " + std::to_string(i + 1));
  }

  typedef void* (*Deleting)(Plugin*, unsigned int);
  slot_fn<Deleting>(plugin, 0)(plugin, 1);
  EXPECT_EQ(trace, "itsp~");
}

TEST(PluginSlots, DeletingDestructorWithoutFreeFlagKeepsTheMemory) {
  std::string trace;
  alignas(Recorder) unsigned char block[sizeof(Recorder)];
  Plugin* plugin = new (block) Recorder(&trace);
  typedef void* (*Deleting)(Plugin*, unsigned int);
  EXPECT_EQ(slot_fn<Deleting>(plugin, 0)(plugin, 0), static_cast<void*>(block));
  EXPECT_EQ(trace, "~");  // destructor ran once; the stack block was not freed
}

TEST(InterfaceSlots, PhysXTable) {
  expect_slots({
      SLOT(PhysX, set_simulation_scales, 9), SLOT(PhysX, create_scene, 10),
      SLOT(PhysX, release_scene, 11), SLOT(PhysX, release_all_scenes, 12),
      SLOT(PhysX, get_scene_entry, 13), SLOT(PhysX, set_scene_gravity, 14),
      SLOT(PhysX, run_simulation, 15), SLOT(PhysX, create_material, 16),
      SLOT(PhysX, release_material, 17), SLOT(PhysX, release_all_materials, 18),
      SLOT(PhysX, get_material_entry, 19), SLOT(PhysX, release_actor, 20),
      SLOT(PhysX, release_all_actors, 21), SLOT(PhysX, get_actor_entry, 22),
      SLOT(PhysX, actor_set_pose, 23), SLOT(PhysX, actor_set_position, 24),
      SLOT(PhysX, actor_set_orientation, 25), SLOT(PhysX, actor_get_position, 26),
      SLOT(PhysX, actor_get_orientation, 27), SLOT(PhysX, create_plane, 28),
      SLOT(PhysX, create_sphere, 29), SLOT(PhysX, create_box, 30),
      SLOT(PhysX, actor_set_sleep_threshold, 31), SLOT(PhysX, actor_get_sleep_threshold, 32),
      SLOT(PhysX, actor_is_sleeping, 33), SLOT(PhysX, actor_put_to_sleep, 34),
      SLOT(PhysX, actor_wake_up, 35), SLOT(PhysX, actor_set_linear_damping, 36),
      SLOT(PhysX, actor_set_angular_damping, 37), SLOT(PhysX, actor_set_linear_velocity, 38),
      SLOT(PhysX, actor_set_angular_velocity, 39), SLOT(PhysX, actor_set_kinematic, 40),
      SLOT(PhysX, actor_disable_gravity, 41), SLOT(PhysX, actor_set_kinematic_target, 42),
      SLOT(PhysX, actor_add_force, 43), SLOT(PhysX, actor_add_force_at_pos, 44),
      SLOT(PhysX, pvd_connect, 45), SLOT(PhysX, pvd_disconnect, 46),
      SLOT(PhysX, create_cloth, 47), SLOT(PhysX, cloth_get_gpu_state, 48),
      SLOT(PhysX, cloth_set_gpu_state, 49), SLOT(PhysX, cloth_update_mesh, 50),
      SLOT(PhysX, cloth_set_particles_from_mesh, 51),
      SLOT(PhysX, cloth_set_external_acceleration, 52),
      SLOT(PhysX, cloth_set_damping_coefficient, 53),
      SLOT(PhysX, cloth_set_friction_coefficient, 54),
      SLOT(PhysX, cloth_set_drag_coefficient, 55),
      SLOT(PhysX, cloth_set_collision_mass_scale, 56),
      SLOT(PhysX, cloth_set_solver_frequency, 57), SLOT(PhysX, cloth_reserved_a, 58),
      SLOT(PhysX, cloth_set_stiffness, 59), SLOT(PhysX, cloth_add_collision_plane, 60),
      SLOT(PhysX, cloth_reserved_b, 61), SLOT(PhysX, gpu_is_supported, 62),
      SLOT(PhysX, gpu_get_name, 63), SLOT(PhysX, gpu_get_num_multiprocessors, 64),
      SLOT(PhysX, gpu_get_clock_frequency_khz, 65), SLOT(PhysX, gpu_get_memory_size_kb, 66),
      SLOT(PhysX, gpu_is_dedicated, 67), SLOT(PhysX, gpu_supports_architecture, 68),
      SLOT(PhysX, get_physx_version, 69), SLOT(PhysX, particle_system_create, 70),
      SLOT(PhysX, particle_system_create_fluid, 71),
      SLOT(PhysX, particle_system_to_vertex_pool, 72),
      SLOT(PhysX, particle_system_from_vertex_pool, 73),
      SLOT(PhysX, particle_system_from_vexa3d_ps, 74),
      SLOT(PhysX, particle_system_to_vexa3d_ps, 75),
      SLOT(PhysX, particle_system_set_gpu_state, 76), SLOT(PhysX, create_mesh, 77),
      SLOT(PhysX, create_joint, 78), SLOT(PhysX, release_joint, 79),
      SLOT(PhysX, release_all_joints, 80), SLOT(PhysX, get_joint_entry, 81),
      SLOT(PhysX, joint_set_break_force, 82), SLOT(PhysX, distance_joint_set_limits, 83),
      SLOT(PhysX, joint_reserved_a, 84), SLOT(PhysX, prismatic_joint_set_limits, 85),
      SLOT(PhysX, joint_reserved_b, 86), SLOT(PhysX, revolute_joint_set_drive_velocity, 87),
      SLOT(PhysX, spherical_joint_set_limit_cone, 88),
      SLOT(PhysX, cloth_set_motion_constraints, 89),
  });
}

TEST(InterfaceSlots, OpenCLTable) {
  expect_slots({
      SLOT(OpenCLPlugin, get_num_platforms, 9), SLOT(OpenCLPlugin, get_platform_info, 10),
      SLOT(OpenCLPlugin, get_num_devices, 11), SLOT(OpenCLPlugin, get_device_info_strings, 12),
      SLOT(OpenCLPlugin, get_device_type, 13), SLOT(OpenCLPlugin, get_device_compute_info, 14),
      SLOT(OpenCLPlugin, get_num_device_extensions, 15),
      SLOT(OpenCLPlugin, get_device_extension, 16),
      SLOT(OpenCLPlugin, get_device_global_mem_size, 17),
      SLOT(OpenCLPlugin, get_device_local_mem_size, 18),
      SLOT(OpenCLPlugin, get_device_image2d_max_size, 19),
      SLOT(OpenCLPlugin, get_device_image3d_max_size, 20),
      SLOT(OpenCLPlugin, get_device_max_samplers, 21),
  });
}

TEST(HostSlots, RendererWindowListNodeMeshDataProgramManager) {
  expect_slots({
      SLOT(Renderer, get_gl_renderer, 30), SLOT(Renderer, get_gl_vendor, 31),
      SLOT(Renderer, get_gl_version_string, 34), SLOT(Renderer, get_gl_version, 35),
      SLOT(Renderer, get_gl_limit, 52), SLOT(Renderer, set_depth_test, 80),
      SLOT(Renderer, set_scissor_test, 81), SLOT(Renderer, set_depth_write, 82),
      SLOT(Renderer, set_blending, 83), SLOT(Renderer, set_blend_factors, 84),
      SLOT(Renderer, set_face_culling, 85), SLOT(Renderer, reset_polygon_mode, 90),
      SLOT(Renderer, restore_active_program, 117), SLOT(Renderer, set_active_program, 118),
      SLOT(Renderer, get_active_program, 119),
      SLOT(Renderer, update_texture_from_pixel_buffer, 200),
      SLOT(Renderer, update_texture_pixels, 201), SLOT(Renderer, finish, 227),
      SLOT(RenderWindow, get_dc, 9), SLOT(RenderWindow, get_gl_context_data, 21),
      SLOT(ExtensionList, get_count, 16), SLOT(ExtensionList, get_name, 20),
      SLOT(Node, build, 4), SLOT(Node, render, 5), SLOT(Mesh, render, 5),
      SLOT(MeshTorus, build, 4), SLOT(Graph2d, render, 5),
      SLOT(MeshData, get_position_stride, 5), SLOT(MeshData, get_position_components, 11),
      SLOT(MeshData, get_position_array, 23), SLOT(MeshData, get_vertex_position, 29),
      SLOT(MeshData, set_vertex_position, 38), SLOT(MeshData, set_vertex_normal, 39),
      SLOT(GpuProgramMgr, release_gpu_program, 3),
  });
}

TEST(HostSlots, ExtensionListThroughRawVtable) {
  ExtensionList list;
  list.add("GL_ARB_one");
  list.add("GL_ARB_two");
  typedef u64 (*Count)(const ExtensionList*);
  typedef const char* (*Name)(const ExtensionList*, u64);
  EXPECT_EQ(slot_fn<Count>(&list, 16)(&list), 2u);
  EXPECT_STREQ(slot_fn<Name>(&list, 20)(&list, 1), "GL_ARB_two");
  EXPECT_EQ(slot_fn<Name>(&list, 20)(&list, 2), nullptr);
}

TEST(MeshDataLayout, FieldOffsets) {
  MeshData data;
  const char* base = reinterpret_cast<const char*>(&data);
  auto at = [base](const void* field) { return reinterpret_cast<const char*>(field) - base; };
  const struct {
    const char* name;
    std::ptrdiff_t actual, expected;
  } cases[] = {
      {"vertex count", at(&data.m_num_vertices), 0x38},
      {"plain flag", at(&data.m_positions_plain), 0x50},
      {"positions", at(&data.m_positions), 0x60},
      {"face count", at(&data.m_num_faces), 0x70},
      {"16-bit indices", at(&data.m_indices16), 0x80},
      {"32-bit indices", at(&data.m_indices32), 0x88},
      {"index width", at(&data.m_index_width), 0xA0},
      {"positions changed", at(&data.m_positions_changed), 0x1A9},
      {"normals changed", at(&data.m_normals_changed), 0x1AA},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(MeshDataLayout, InPlaceReadersSeeWhatTheSlotsWrite) {
  MeshData data;
  ASSERT_TRUE(data.alloc(3, 1, 16));
  data.m_positions_changed = 0;
  typedef void (*SetPosition)(MeshData*, u64, const vec3&);
  typedef void (*GetPosition)(const MeshData*, float*, u64);
  typedef void* (*PlainArray)(const MeshData*);
  typedef int (*IntQuery)(const MeshData*);
  slot_fn<SetPosition>(&data, 38)(&data, 2, vec3(1.5f, -2.0f, 3.25f));
  float xyz[3] = {0, 0, 0};
  slot_fn<GetPosition>(&data, 29)(&data, xyz, 2);
  EXPECT_EQ(xyz[0], 1.5f);
  EXPECT_EQ(xyz[1], -2.0f);
  EXPECT_EQ(xyz[2], 3.25f);
  EXPECT_EQ(data.m_positions_changed, 1);
  // Read in place, the way a plug-in does: u64 at 0x38, pointer at 0x60.
  const char* raw = reinterpret_cast<const char*>(&data);
  u64 count = 0;
  std::memcpy(&count, raw + 0x38, sizeof(count));
  EXPECT_EQ(count, 3u);
  const vec4* positions = nullptr;
  std::memcpy(&positions, raw + 0x60, sizeof(positions));
  EXPECT_EQ(positions[2].z, 3.25f);
  EXPECT_EQ(positions[2].w, 1.0f);
  EXPECT_EQ(slot_fn<PlainArray>(&data, 23)(&data), static_cast<const void*>(positions));
  EXPECT_EQ(slot_fn<IntQuery>(&data, 11)(&data), 4);
  EXPECT_EQ(slot_fn<IntQuery>(&data, 5)(&data), 16);
  EXPECT_EQ(raw[0x50], 1);  // one plain block
  u32 width = 0;
  std::memcpy(&width, raw + 0xA0, sizeof(width));
  EXPECT_EQ(width, 16u);
}

TEST(MeshDataLayout, SixteenBitIndicesNeedFewVertices) {
  MeshData data;
  ASSERT_TRUE(data.alloc(70000, 1, 16));
  EXPECT_EQ(data.get_index_width(), 32u);  // 16-bit indices cannot reach vertex 65536
  EXPECT_NE(data.m_indices32, nullptr);
  EXPECT_EQ(data.m_indices16, nullptr);
  EXPECT_FALSE(data.alloc(0, 1, 32));
}

TEST(RecordLayout, VertexPoolParticleSystemTexture) {
  const struct {
    const char* name;
    std::size_t actual, expected;
  } cases[] = {
      {"pool plain flag", offsetof(VertexPoolData, positions_plain), 0x51},
      {"pool positions", offsetof(VertexPoolData, positions), 0x68},
      {"ps max", offsetof(ParticleSystemData, max_particles), 0x08},
      {"ps positions", offsetof(ParticleSystemData, positions), 0x18},
      {"ps velocities", offsetof(ParticleSystemData, velocities), 0x20},
      {"ps killed", offsetof(ParticleSystemData, num_killed), 0x40},
      {"ps killed indices", offsetof(ParticleSystemData, killed_indices), 0x48},
      {"ps spawned", offsetof(ParticleSystemData, num_spawned), 0x50},
      {"ps alive", offsetof(ParticleSystemData, num_alive), 0x58},
      {"ps spawned indices", offsetof(ParticleSystemData, spawned_indices), 0x60},
      {"ps states", offsetof(ParticleSystemData, states), 0x68},
      {"texture name", offsetof(TextureData, gl_texture), 592},
      {"texture pixel buffer", offsetof(TextureData, gl_pbo), 596},
      {"context data rc", offsetof(GLContextData, hglrc), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}
