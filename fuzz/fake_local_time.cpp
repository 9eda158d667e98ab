// The framework log's clock for the fuzz build: a fixed time.
#include <windows.h>

#include <cstring>

void GetLocalTime(SYSTEMTIME* now) { memset(now, 0, sizeof *now); }
