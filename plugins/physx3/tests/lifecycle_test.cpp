/*
 * Checks the plug-in's lifecycle: its identity, start and stop with their log lines, the version
 * read at start, a failure answer from each slot before start, CUDA reporting and release, undoing
 * a failed start, log truncation, and SDK errors turned into log lines. Each test first resets
 * machine(), the shared fake the plug-in reads at start, because the settings of one test would
 * otherwise reach the next. Plugin builds a PhysX3 on the fake system and tears it down through
 * its deleting destructor. LogCapture collects what the plug-in logs, so tests can compare lines,
 * levels and order.
 */
#include "fake_system.h"

#include "vexa3d/mesh.h"

#include <cstring>
#include <functional>

using physx3::PhysX3;
using namespace physx3_test;

namespace {

// host is the same object seen through the vexa3d::PhysX interface. Destruction goes through
// deleting_destructor(1), which frees the object, so nothing else may delete object.
struct Plugin {
  Plugin() : object(new PhysX3(fake_system())), host(object) {}
  ~Plugin() { host->deleting_destructor(1); }
  PhysX3* object;
  vexa3d::PhysX* host;
};

// The first line start() logs, with the plug-in's own id.
std::string start_line(const PhysX3& p) { return "plugin PhysX3 (id=" + std::to_string(p.getid()) + ") - start()"; }

}  // namespace

TEST(PhysX3Lifecycle, Identity) {
  machine() = FakeMachine();
  Plugin p;
  EXPECT_STREQ(p.host->get_name(), "PhysX3");
  EXPECT_STREQ(p.host->get_description(), "NVIDIA PhysX3 plugin for vexa3d.");
  int major, minor, patch;
  p.host->get_version(&major, &minor, &patch);
  // Folds the three numbers into one; 0.1.0 gives 10.
  EXPECT_EQ(major * 100 + minor * 10 + patch, 10);
  EXPECT_EQ(p.host->get_type(), vexa3d::PLUGIN_TYPE_PHYSX);
}

TEST(PhysX3Lifecycle, StartWithoutRegistryOrCudaLogsAndStarts) {
  machine() = FakeMachine();
  LogCapture log;
  Plugin p;
  ASSERT_TRUE(p.host->start());
  // Without a CUDA device in the fake machine, the GPU line is an error, yet start still succeeds.
  std::vector<std::string> expected = {
      start_line(*p.object),
      "[PhysX3] PhysX SDK v3.3.1",
      "[PhysX3] GPU PhysX init failed, unable to create a CUDA context manager.",
      "[PhysX3] started ok.",
  };
  ASSERT_EQ(log.lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(log.lines[i].text, expected[i]);
  EXPECT_EQ(log.lines[0].level, vexa3d::LOG_LEVEL_DEBUG);
  EXPECT_EQ(log.lines[2].level, vexa3d::LOG_LEVEL_ERROR);
  // The fake machine has no registry key here, so the version stays 0.
  EXPECT_EQ(p.host->get_physx_version(), 0u);
  // A second start returns true and logs nothing; a second stop also returns true.
  EXPECT_TRUE(p.host->start());
  EXPECT_EQ(log.lines.size(), expected.size()) << "a second start writes nothing";
  EXPECT_TRUE(p.host->stop());
  EXPECT_EQ(log.lines.back().text, "plugin PhysX3 (id=" + std::to_string(p.object->getid()) + ") - stop()");
  EXPECT_TRUE(p.host->stop());
  // No SDK allocation is left after stop.
  EXPECT_EQ(p.object->sdk_blocks(), 0);
}

TEST(PhysX3Lifecycle, RegistryVersionIsReadAtStart) {
  // key and value say what the fake registry holds. version is what start must read, and line says
  // whether the "detected" line appears. A key with no value still logs that line, with 0; no key
  // logs nothing.
  struct Case {
    bool key, value;
    unsigned long version;
    bool line;
  } cases[] = {{true, true, 0x02090500, true}, {true, false, 0, true}, {false, false, 0, false}};
  for (const Case& c : cases) {
    machine() = FakeMachine();
    machine().has_registry_key = c.key;
    machine().has_version_value = c.value;
    machine().version = c.version;
    LogCapture log;
    Plugin p;
    // The version is read only at start, so it is 0 before start.
    EXPECT_EQ(p.host->get_physx_version(), 0u) << "before start";
    ASSERT_TRUE(p.host->start());
    EXPECT_EQ(p.host->get_physx_version(), c.version);
    EXPECT_EQ(log.has("[PhysX3] PhysX version detected (Windows): " + std::to_string(c.version)), c.line);
    p.host->stop();
  }
}

TEST(PhysX3Lifecycle, NeverStartedPluginAnswersFailureEverywhere) {
  machine() = FakeMachine();
  LogCapture log;
  Plugin p;
  vexa3d::PhysX* h = p.host;
  vexa3d::vec3 v;
  vexa3d::quat q;
  vexa3d::vec4 v4;
  float f = 0;
  int i = 0;
  vexa3d::Mesh mesh;
  // Each lambda returns true when its slot answered failure. Failure is spelled per slot: 0 or −1
  // for a new id, null for an entry or name, false or 0 for the rest.
  std::vector<std::pair<const char*, std::function<bool()>>> slots = {
      {"create_scene", [&] { return h->create_scene(false, 0.2f) == 0; }},
      {"release_scene", [&] { return !h->release_scene(0) && !h->release_scene(5); }},
      {"get_scene_entry", [&] { return h->get_scene_entry(1) == nullptr; }},
      {"set_scene_gravity", [&] { return !h->set_scene_gravity(0, 0, -1, 0); }},
      {"run_simulation", [&] { return !h->run_simulation(0, 0.01f, 0.01f); }},
      {"create_material", [&] { return h->create_material(0.5f, 0.5f, 0) == 0; }},
      {"release_material", [&] { return !h->release_material(1); }},
      {"get_material_entry", [&] { return h->get_material_entry(1) == nullptr; }},
      {"release_actor", [&] { return !h->release_actor(1); }},
      {"get_actor_entry", [&] { return h->get_actor_entry(1) == nullptr; }},
      {"actor_set_pose", [&] { return !h->actor_set_pose(1, v, q); }},
      {"actor_set_position", [&] { return !h->actor_set_position(1, v); }},
      {"actor_set_orientation", [&] { return !h->actor_set_orientation(1, q); }},
      {"actor_get_position", [&] { return !h->actor_get_position(1, &v4); }},
      {"actor_get_orientation", [&] { return !h->actor_get_orientation(1, &q); }},
      {"create_plane", [&] { return h->create_plane(0, 0, 1, 0, 0, 1) == -1; }},
      {"create_sphere", [&] { return h->create_sphere(0, 1, 0, 0, 0, 1, 1) == -1; }},
      {"create_box", [&] { return h->create_box(0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0) == -1; }},
      {"actor_set_sleep_threshold", [&] { return !h->actor_set_sleep_threshold(1, 0.1f); }},
      {"actor_get_sleep_threshold", [&] { return !h->actor_get_sleep_threshold(1, &f); }},
      {"actor_is_sleeping", [&] { return !h->actor_is_sleeping(1, &i); }},
      {"actor_put_to_sleep", [&] { return !h->actor_put_to_sleep(1); }},
      {"actor_wake_up", [&] { return !h->actor_wake_up(1); }},
      {"actor_set_linear_damping", [&] { return !h->actor_set_linear_damping(1, 0.1f); }},
      {"actor_set_angular_damping", [&] { return !h->actor_set_angular_damping(1, 0.1f); }},
      {"actor_set_linear_velocity", [&] { return !h->actor_set_linear_velocity(1, 1, 0, 0); }},
      {"actor_set_angular_velocity", [&] { return !h->actor_set_angular_velocity(1, 1, 0, 0); }},
      {"actor_set_kinematic", [&] { return !h->actor_set_kinematic(1, true); }},
      {"actor_disable_gravity", [&] { return !h->actor_disable_gravity(1, true); }},
      {"actor_set_kinematic_target", [&] { return !h->actor_set_kinematic_target(1, 0, 0, 0, 0, 0, 0); }},
      {"actor_add_force", [&] { return !h->actor_add_force(1, 1, 0, 0); }},
      {"actor_add_force_at_pos", [&] { return !h->actor_add_force_at_pos(1, 1, 0, 0, 0, 0, 0); }},
      {"pvd_connect", [&] { return !h->pvd_connect("127.0.0.1", 5425); }},
      {"create_cloth", [&] { return h->create_cloth(false, 0, &mesh, &v, &q, &v) == -1; }},
      {"cloth_get_gpu_state", [&] { return !h->cloth_get_gpu_state(1); }},
      {"cloth_set_gpu_state", [&] { return !h->cloth_set_gpu_state(1, true); }},
      {"cloth_update_mesh", [&] { return !h->cloth_update_mesh(1, &mesh, true, true); }},
      {"cloth_set_particles_from_mesh", [&] { return !h->cloth_set_particles_from_mesh(1, &mesh); }},
      {"cloth_set_external_acceleration", [&] { return !h->cloth_set_external_acceleration(1, &v); }},
      {"cloth_set_damping_coefficient", [&] { return !h->cloth_set_damping_coefficient(1, 0.1f); }},
      {"cloth_set_friction_coefficient", [&] { return !h->cloth_set_friction_coefficient(1, 0.1f); }},
      {"cloth_set_drag_coefficient", [&] { return !h->cloth_set_drag_coefficient(1, 0.1f); }},
      {"cloth_set_collision_mass_scale", [&] { return !h->cloth_set_collision_mass_scale(1, 0.1f); }},
      {"cloth_set_solver_frequency", [&] { return !h->cloth_set_solver_frequency(1, 60); }},
      {"cloth_reserved_a", [&] { return !h->cloth_reserved_a(); }},
      {"cloth_set_stiffness", [&] { return !h->cloth_set_stiffness(1, 0.5f); }},
      {"cloth_add_collision_plane", [&] { return !h->cloth_add_collision_plane(1, &v4); }},
      {"cloth_reserved_b", [&] { return !h->cloth_reserved_b(); }},
      {"gpu_is_supported", [&] { return !h->gpu_is_supported(); }},
      {"gpu_get_name", [&] { return h->gpu_get_name() == nullptr; }},
      {"gpu_get_num_multiprocessors", [&] { return h->gpu_get_num_multiprocessors() == 0; }},
      {"gpu_get_clock_frequency_khz", [&] { return h->gpu_get_clock_frequency_khz() == 0; }},
      {"gpu_get_memory_size_kb", [&] { return h->gpu_get_memory_size_kb() == 0; }},
      {"gpu_is_dedicated", [&] { return !h->gpu_is_dedicated(); }},
      {"gpu_supports_architecture", [&] { return !h->gpu_supports_architecture("SM20"); }},
      {"get_physx_version", [&] { return h->get_physx_version() == 0; }},
      {"particle_system_create", [&] { return h->particle_system_create(0, 100, false, true) == -1; }},
      {"particle_system_create_fluid",
       [&] { return h->particle_system_create_fluid(0, 100, false, 0.1f, 1, 1, true) == -1; }},
      {"particle_system_to_vertex_pool", [&] { return !h->particle_system_to_vertex_pool(1, nullptr); }},
      {"particle_system_from_vertex_pool", [&] { return !h->particle_system_from_vertex_pool(1, nullptr); }},
      {"particle_system_from_vexa3d_ps", [&] { return !h->particle_system_from_vexa3d_ps(1, nullptr); }},
      {"particle_system_to_vexa3d_ps", [&] { return !h->particle_system_to_vexa3d_ps(1, nullptr); }},
      {"particle_system_set_gpu_state", [&] { return !h->particle_system_set_gpu_state(1, true); }},
      {"create_mesh", [&] { return h->create_mesh(0, &mesh, 0, 0, 0, 0, 1) == -1; }},
      {"create_joint", [&] { return h->create_joint(0, 1, &v, &q, 2, &v, &q) == 0; }},
      {"release_joint", [&] { return !h->release_joint(1); }},
      {"get_joint_entry", [&] { return h->get_joint_entry(1) == nullptr; }},
      {"joint_set_break_force", [&] { return !h->joint_set_break_force(1, 1, 1); }},
      {"distance_joint_set_limits", [&] { return !h->distance_joint_set_limits(1, 0, 1); }},
      {"joint_reserved_a", [&] { return !h->joint_reserved_a(1); }},
      {"prismatic_joint_set_limits", [&] { return !h->prismatic_joint_set_limits(1, 0, 1, 0.1f); }},
      {"joint_reserved_b", [&] { return !h->joint_reserved_b(1); }},
      {"revolute_joint_set_drive_velocity", [&] { return !h->revolute_joint_set_drive_velocity(1, 1); }},
      {"spherical_joint_set_limit_cone", [&] { return !h->spherical_joint_set_limit_cone(1, 0.5f, 0.5f, 0.1f); }},
      {"cloth_set_motion_constraints", [&] { return !h->cloth_set_motion_constraints(1, 1); }},
  };
  for (auto& slot : slots) EXPECT_TRUE(slot.second()) << slot.first;
  // The operations that always succeed.
  EXPECT_TRUE(h->release_all_scenes());
  EXPECT_TRUE(h->release_all_materials());
  EXPECT_TRUE(h->release_all_actors());
  EXPECT_TRUE(h->release_all_joints());
  EXPECT_TRUE(h->pvd_disconnect());
  EXPECT_TRUE(h->set_simulation_scales(1, 1000, 10));
  EXPECT_TRUE(h->stop());
  // gtest evaluates the streamed message only on failure, so front() is read only when there is a
  // line.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
}

TEST(PhysX3Lifecycle, ValidCudaDeviceIsLoggedAndAnswersTheQueries) {
  machine() = FakeMachine();
  FakeCuda cuda;
  machine().cuda = &cuda;
  LogCapture log;
  Plugin p;
  ASSERT_TRUE(p.host->start());
  const char* expected[] = {
      "[PhysX3] GPU PhysX init ok (valid CUDA context manager).",
      "[PhysX3] GPU PhysX - CUDA device name: Zentri Q9 Compute",
      "[PhysX3] GPU PhysX - CUDA device multiprocessors: 12 @ 1215MHz",
      "[PhysX3] GPU PhysX - CUDA device memory size: 2048MB",
      "[PhysX3] GPU PhysX - Dedicated PhysX GPU: YES",
      "[PhysX3] GPU PhysX - SM10(G80):YES",
      "[PhysX3] GPU PhysX - SM12(GT200):YES",
      "[PhysX3] GPU PhysX - SM13(GT260):YES",
      "[PhysX3] GPU PhysX - SM20(GF100):YES",
      "[PhysX3] GPU PhysX - SM30(GK100):YES",
      "[PhysX3] GPU PhysX - SM35(GK110):NO",
      "[PhysX3] started ok.",
  };
  // The first two lines are the start line and the SDK version, which the previous test already
  // checked.
  ASSERT_EQ(log.lines.size(), 2 + std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(log.lines[2 + i].text, expected[i]);
  EXPECT_FALSE(cuda.concurrent_streams);
  EXPECT_TRUE(p.host->gpu_is_supported());
  EXPECT_STREQ(p.host->gpu_get_name(), "Zentri Q9 Compute");
  EXPECT_EQ(p.host->gpu_get_num_multiprocessors(), 12);
  // 1215 MHz is 1,215,000 kHz, and 2048 MB is 2048 × 1024 = 2,097,152 kB.
  EXPECT_EQ(p.host->gpu_get_clock_frequency_khz(), 1215000u);
  EXPECT_EQ(p.host->gpu_get_memory_size_kb(), 2097152u);
  EXPECT_TRUE(p.host->gpu_is_dedicated());
  // Only the exact upper-case names the log lists as YES are accepted. SM11 is not listed, and
  // SM35 is listed NO. SM200, SM10x, sm10 and null are all refused.
  struct Arch {
    const char* name;
    bool supported;
  } archs[] = {{"SM10", true}, {"SM11", false}, {"SM20", true}, {"SM35", false},
               {"SM200", false}, {"SM10x", false}, {"sm10", false}, {nullptr, false}};
  for (const Arch& a : archs) EXPECT_EQ(p.host->gpu_supports_architecture(a.name), a.supported) << (a.name ? a.name : "null");
  // A CUDA error seen during a step becomes a warning.
  int scene = p.host->create_scene(true, 0.2f);
  ASSERT_GT(scene, 0);
  // After the fake reports a CUDA failure, the step still returns true, and the failure turns into
  // a warning line.
  cuda.failure = true;
  EXPECT_TRUE(p.host->run_simulation(scene, 0.01f, 0.01f));
  EXPECT_TRUE(log.has("[PhysX3] GPU PhysX - CUDA context failure detected."));
  p.host->stop();
  // stop releases the context manager, after which the GPU queries report no GPU.
  EXPECT_TRUE(cuda.released);
  EXPECT_FALSE(p.host->gpu_is_supported());
}

TEST(PhysX3Lifecycle, InvalidCudaContextIsReleasedAndLeavesNoGpu) {
  machine() = FakeMachine();
  FakeCuda cuda;
  // An invalid context manager is released during start, and the plug-in runs on without a GPU.
  cuda.valid = false;
  machine().cuda = &cuda;
  LogCapture log;
  Plugin p;
  ASSERT_TRUE(p.host->start());
  EXPECT_TRUE(cuda.released);
  EXPECT_TRUE(log.has("[PhysX3] GPU PhysX init failed, CUDA context manager not valid."));
  EXPECT_TRUE(log.has("[PhysX3] started ok."));
  EXPECT_FALSE(p.host->gpu_is_supported());
  EXPECT_EQ(p.host->gpu_get_name(), nullptr);
  EXPECT_EQ(p.host->gpu_get_memory_size_kb(), 0u);
  EXPECT_FALSE(p.host->gpu_supports_architecture("SM20"));
  p.host->stop();
}

// A start that fails gives back what it made: the next start (of this
// plug-in or another) finds no foundation in its way and no block is left.
TEST(PhysX3Lifecycle, FailedStartUndoesWhatItMade) {
  machine() = FakeMachine();
  LogCapture log;
  Plugin p;
  // A first scale of 0 makes creating PxPhysics fail, as the log line checked below shows.
  p.host->set_simulation_scales(0, 1000, 10);
  EXPECT_FALSE(p.host->start());
  EXPECT_FALSE(p.host->is_started());
  EXPECT_TRUE(log.has("[PhysX3] unable to create a PxPhysics instance."));
  // The foundation made before the failure is given back, leaving no SDK block.
  EXPECT_EQ(p.object->sdk_blocks(), 0);
  p.host->set_simulation_scales(1, 1000, 10);
  EXPECT_TRUE(p.host->start());
  Plugin second;
  // While p holds the foundation, a second plug-in cannot create one.
  EXPECT_FALSE(second.host->start()) << "one SDK foundation per process";
  EXPECT_TRUE(log.has("[PhysX3] unable to create a PxFoundation instance."));
  p.host->stop();
  // Once p has stopped, the foundation is free again.
  EXPECT_TRUE(second.host->start());
  second.host->stop();
}

TEST(PhysX3Lifecycle, LogLinesAreCutAt2046Characters) {
  machine() = FakeMachine();
  LogCapture log;
  Plugin p;
  std::string long_text(3000, 'x');
  // log_warning takes a printf-style format; 3000 characters come out as 2046 after the "[PhysX3]
  // " prefix.
  p.object->log_warning("%s", long_text.c_str());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].level, vexa3d::LOG_LEVEL_WARNING);
  EXPECT_EQ(log.lines[0].text, "[PhysX3] " + std::string(2046, 'x'));
}

TEST(PhysX3Lifecycle, SdkErrorsBecomeErrorLines) {
  machine() = FakeMachine();
  LogCapture log;
  Plugin p;
  ASSERT_TRUE(p.host->start());
  int scene = p.host->create_scene(false, 0.2f);
  int material = p.host->create_material(0.5f, 0.5f, 0);
  // A friction of −1 is refused with id 0, and the SDK's error report becomes an error line naming
  // the SDK call.
  ASSERT_EQ(p.host->create_material(-1, 0.5f, 0), 0);
  bool found = false;
  for (const LogLine& l : log.lines)
    if (l.level == vexa3d::LOG_LEVEL_ERROR && l.text.rfind("[PhysX3] PxPhysics::createMaterial", 0) == 0) found = true;
  EXPECT_TRUE(found);
  EXPECT_GT(scene, 0);
  EXPECT_GT(material, 0);
  p.host->stop();
}

TEST(PhysX3Lifecycle, DestroyingAStartedPluginStopsIt) {
  machine() = FakeMachine();
  {
    Plugin p;
    ASSERT_TRUE(p.host->start());
    p.host->create_scene(false, 0.2f);
  }
  Plugin again;
  // The second plug-in can start only if destruction stopped the first one and released its
  // foundation.
  EXPECT_TRUE(again.host->start()) << "the first plug-in's SDK was left behind";
  again.host->stop();
}

TEST(PhysX3Lifecycle, NoVisualDebuggerToConnectTo) {
  machine() = FakeMachine();
  Plugin p;
  ASSERT_TRUE(p.host->start());
  // No visual debugger is listening in the fake, so the connect fails, while disconnect still
  // returns true.
  EXPECT_FALSE(p.host->pvd_connect("127.0.0.1", 5425));
  EXPECT_TRUE(p.host->pvd_disconnect());
  p.host->stop();
}
