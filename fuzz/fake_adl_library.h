// An AMD Display Library whose every answer comes from the fuzz input:
// statuses, adapter counts, adapter records with any indexes, texts without
// terminators and Overdrive records with any values, in the library's own
// record structs. Any export may be missing, and so may the library.
#pragma once

#include "adl/adl_library.h"
#include "fake_driver_answers.h"

// Where the library takes its answers from (start() it on each input).
extern DriverAnswers g_library;

// A loader that finds the library under either name.
const adl::ModuleCalls& fakeAdlLibrary();
