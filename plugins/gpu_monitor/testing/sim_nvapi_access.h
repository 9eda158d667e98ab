// The simulated NVIDIA driver's test controls, opened once per test program.
#pragma once

#include <gtest/gtest.h>

#include "nvapi_sim_control.h"

inline NvapiSimControl& sim() {
  static NvapiSimControl control = {};
  static bool opened = nvapiSimControlOpen(&control);
  EXPECT_TRUE(opened) << "the simulated driver is not beside the test";
  return control;
}
