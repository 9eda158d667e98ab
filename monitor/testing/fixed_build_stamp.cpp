// The tests' build stamp: a date and time no compiler gives today, so a
// text that expands its own __DATE__ or __TIME__ shows apart from it.
#include "build_stamp.h"

const char kVantixBuildDate[] = "Jan  2 2003";
const char kVantixBuildTime[] = "04:05:06";
