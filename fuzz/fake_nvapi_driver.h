// An NVIDIA driver whose every answer comes from the fuzz input: statuses,
// GPU counts and handles, texts without terminators, and records with any
// counts and values, in the record structs the simulated driver serves.
// Any operation may be missing.
#pragma once

#include "fake_driver_answers.h"
#include "nvapi_module.h"

// Where the driver takes its answers from (start() it on each input).
extern DriverAnswers g_driver;

// A loader that finds the driver under any name.
const NvapiModuleApi& fakeNvapiModule();
// The driver's "nvapi_QueryInterface" export.
void* fakeNvapiQueryInterface();
