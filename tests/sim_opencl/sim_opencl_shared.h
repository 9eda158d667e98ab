// What the query half of the simulated runtime shares with its object half:
// the scenario and the device handles.
#pragma once

#include <cstddef>

#include "opencl_api.h"
#include "sim_scenario.h"

// The scenario, read anew when the variable changed.
simcommon::Scenario& sim_scenario();
// The device's scenario node, null for a handle the runtime did not give.
const nlohmann::json* sim_device_of(cl_device_id id);
// The handles of platform 0's devices.
std::size_t sim_first_platform_device_count();
cl_device_id sim_device_handle(std::size_t platform, std::size_t device);

#define SIM_EXPORT extern "C" __declspec(dllexport)
