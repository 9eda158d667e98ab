// Stand-ins for the registry and a CUDA device, a capture of the host log,
// and a fixture with a started plug-in.
#pragma once

#include "physx3.h"
#include "vexa3d/log_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physx3_test {

class FakeCuda : public physx::PxCudaContextManager, public physx::PxGpuDispatcher {
 public:
  bool valid = true;
  bool concurrent_streams = true;
  bool failure = false;
  bool released = false;
  bool contextIsValid() const override { return valid; }
  bool supportsArchSM10() const override { return true; }
  bool supportsArchSM11() const override { return true; }
  bool supportsArchSM12() const override { return true; }
  bool supportsArchSM13() const override { return true; }
  bool supportsArchSM20() const override { return true; }
  bool supportsArchSM30() const override { return true; }
  bool supportsArchSM35() const override { return false; }
  const char* getDeviceName() const override { return "Zentri Q9 Compute"; }
  int getMultiprocessorCount() const override { return 12; }
  unsigned int getClockRate() const override { return 1215000; }
  size_t getDeviceTotalMemBytes() const override { return size_t(2) << 30; }
  int usingDedicatedPhysXGPU() const override { return 1; }
  void setUsingConcurrentStreams(bool value) override { concurrent_streams = value; }
  bool getUsingConcurrentStreams() const override { return concurrent_streams; }
  physx::PxGpuDispatcher* getGpuDispatcher() override { return this; }
  bool failureDetected() const override { return failure; }
  void release() override { released = true; }
};

// What the fake table answers: set before start.
struct FakeMachine {
  bool has_registry_key = false;
  bool has_version_value = false;
  unsigned long version = 0;
  FakeCuda* cuda = nullptr;  // null: no CUDA device
};
FakeMachine& machine();
const physx3::PhysX3System& fake_system();

struct LogLine {
  vexa3d::LOG_LEVEL level;
  std::string text;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<LogLine> lines;
  bool has(const std::string& text) const;
  size_t count(const std::string& text) const;
};

// A plug-in on the fake machine, started, with one scene and one material.
class StartedPlugin : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Steps scene 0 n times by dt.
  void step(int n, float dt = 0.01f);

  LogCapture log;
  physx3::PhysX3* plugin = nullptr;
  vexa3d::PhysX* host = nullptr;  // the same object as the host sees it
  int scene = 0;
  int material = 0;
};

}  // namespace physx3_test
