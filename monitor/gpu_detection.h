#pragma once
// Detection of the GPUs (identity, static details, SLI, OpenCL pairing,
// machine facts) and the refresh of their live values, all through Probix.

// False when the library reports no GPU; nothing is allocated then.
bool detectGpus();

// Refreshes every record; false when there is none.
bool updateSensors();
