#pragma once
// The operating-system name shown beside the GPUs.

#include "gpuinfo_platform.h"

// Names the system from one version record (RtlGetVersion where the system
// has it: GetVersionExA lies to programs without a manifest from Windows 8.1
// on). bits is 32 or 64. servicePack is set on the NT platform only; name is
// empty for a version the table does not know.
// The service-pack text is written as "[pack]" by the library and as
// "(pack)" by the GPU monitor plug-in.
enum OsPackStyle { OsPackStyle_Brackets, OsPackStyle_Parentheses };
void formatOsName(const GpuInfoVersion& version, int bits, bool server2003R2, char* name,
                  unsigned nameSize, char* servicePack, unsigned servicePackSize,
                  OsPackStyle style = OsPackStyle_Brackets);
