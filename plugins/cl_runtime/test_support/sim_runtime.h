// Test support for the OpenCL plug-ins: while a SimRuntime lives, the
// plug-ins' "OpenCL.dll" is the simulated runtime in opencl_sim\ beside the
// test program, answering from a JSON scenario.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cl_test {

class SimRuntime {
 public:
  explicit SimRuntime(const nlohmann::json& scenario);
  ~SimRuntime();
  SimRuntime(const SimRuntime&) = delete;
  SimRuntime& operator=(const SimRuntime&) = delete;

  void set_scenario(const nlohmann::json& scenario);
  // Loads of the runtime fail while set.
  void set_missing(bool missing);
  // The runtime lacks this export while set ("" for none).
  void hide_entry(const std::string& name);
  // Runtime handles the plug-ins hold: loads minus frees.
  int handles_held() const;
  int loads() const;
  // Calls of one entry point since the simulated runtime was loaded
  // (0 when it is not loaded).
  int call_count(const char* entry) const;
  // The object entry points' trace since the last clear, one call a line.
  std::vector<std::string> trace() const;
  void clear_trace();
  // Objects made and not released, and releases of handles not live.
  int live_objects() const;
  int bad_releases() const;
};

// One platform, "KOVA Sim Platform", with two GPU devices and a CPU device.
nlohmann::json two_gpus_one_cpu();

}  // namespace cl_test
