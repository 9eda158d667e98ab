#pragma once
// Texts and seams of the NVIDIA back end (the HardwareCaps::NVAPI_* members
// in nvidia_backend.cpp).

#include <cstdint>

class NvapiDriver;

// Name of a performance-limiting policy id: 0 "power", 1 "temperature",
// 2 "voltage", 3 "overvoltage", any other "INVALID PERF POLICY".
const char* getLimitingPolicyName(int id);

// Text of an NVAPI memory type code: 1 "SDRAM" ... 8 "GDDR5", any other
// "unknown".
const char* nvidiaMemoryTypeName(std::uint32_t code);

// The process-wide NVAPI driver of the library. It loads through the
// library's platform table, so a test's loader decides whether a driver is
// found.
NvapiDriver& nvidiaDriver();
