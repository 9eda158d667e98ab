#include "build_stamp.h"

const char kVantixBuildDate[] = __DATE__;
const char kVantixBuildTime[] = __TIME__;
