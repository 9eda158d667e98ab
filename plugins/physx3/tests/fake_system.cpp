/*
 * Implements the fake machine. Its PhysX3System table answers the version read and CUDA creation
 * from the shared FakeMachine, which tests set before start. A log sink feeds each LogCapture, and
 * StartedPlugin resets the machine, starts a plug-in with one scene and one material, and checks
 * for leftover SDK blocks on teardown.
 */
#include "fake_system.h"

namespace physx3_test {

namespace {

bool fake_read_version(unsigned long* value) {
  // With no key the read fails. With a key but no value it succeeds and leaves *value untouched.
  if (!machine().has_registry_key) return false;
  if (machine().has_version_value) *value = machine().version;
  return true;
}

physx::PxCudaContextManager* fake_create_cuda(physx::PxFoundation&, const physx::PxCudaContextManagerDesc& desc,
                                              physx::PxProfileZoneManager*) {
  EXPECT_NE(desc.appGUID, nullptr);
  return machine().cuda;
}

const physx3::PhysX3System kFakeSystem = {fake_read_version, fake_create_cuda};

void capture(void* user, vexa3d::LOG_LEVEL level, const char* line) {
  // user is the LogCapture that registered itself in its constructor.
  static_cast<LogCapture*>(user)->lines.push_back({level, line});
}

}  // namespace

FakeMachine& machine() {
  static FakeMachine m;
  return m;
}

const physx3::PhysX3System& fake_system() { return kFakeSystem; }

LogCapture::LogCapture() { vexa3d::LogMgr::get()->add_sink(capture, this); }
LogCapture::~LogCapture() { vexa3d::LogMgr::get()->remove_sink(capture, this); }

bool LogCapture::has(const std::string& text) const { return count(text) > 0; }

size_t LogCapture::count(const std::string& text) const {
  size_t n = 0;
  for (const LogLine& l : lines)
    if (l.text == text) ++n;
  return n;
}

void StartedPlugin::SetUp() {
  // The machine is reset first, so one test's settings never reach the next.
  machine() = FakeMachine();
  plugin = new physx3::PhysX3(fake_system());
  host = plugin;
  ASSERT_TRUE(host->start());
  scene = host->create_scene(false, 0.2f);
  ASSERT_GT(scene, 0);
  material = host->create_material(0.5f, 0.5f, 0.0f);
  ASSERT_GT(material, 0);
}

void StartedPlugin::TearDown() {
  EXPECT_TRUE(host->stop());
  EXPECT_EQ(plugin->sdk_blocks(), 0) << "blocks left after stop";
  // The plug-in is destroyed only after stop and the block check.
  host->deleting_destructor(1);
}

void StartedPlugin::step(int n, float dt) {
  // On a failure, ASSERT_TRUE returns from step alone, not from the calling test.
  for (int i = 0; i < n; ++i) ASSERT_TRUE(host->run_simulation(0, dt, dt));
}

}  // namespace physx3_test
