// Starts the monitoring utility the program carries as resource 154: the
// executable is written to the temporary folder under a new name and run.
#pragma once

#include <windows.h>

#include <cstddef>

constexpr int kMonitorUtilityResource = 154;   // RCDATA: vantix.exe of the same architecture

// True when the utility's process was created. UI thread.
bool launchMonitoringUtility();

// [SECTION] Steps, for tests

struct EmbeddedProgram {
    const void* bytes;
    DWORD size;
};

// Resource `id` of the raw-data type in `module`; false when it is missing
// or empty.
bool findEmbeddedProgram(HMODULE module, int id, EmbeddedProgram* program);

// Writes the program to the first "%s/vantix_%d.exe" of `folder` that does
// not exist yet, trying numbers from *counter on; *counter ends one past the
// number tried last. The file is made only by this call (a file planted
// under a name is never reused) and is removed again when the write fails
// or falls short. False (logged) when no file was fully written.
bool writeProgramFile(const char* folder, const EmbeddedProgram& program, int* counter, char* path,
                      size_t path_size);

// Runs `path` with an empty command line, its window shown normally.
bool startProgramFile(const char* path);
