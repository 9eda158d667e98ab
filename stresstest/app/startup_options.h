// "startup_options.xml": the settings read at start and written back at a
// normal exit. The file is user-editable: numbers are taken as irrXML reads
// them, except the few the program cannot use or the file cannot give back,
// which leave their setting as it was (and the log says so); texts are
// bounded, a file saved in UTF-8 or UTF-16 with its byte-order mark is read
// in the ANSI code page (a text holding a character the code page lacks is
// not taken), and a broken file gives the defaults and is kept, not written
// over.
#pragma once

#include <cstddef>
#include <string>

class cAppState;

// Applies the options file at `path` to g_app. False only when `path` is
// null or no reader could be made; a missing or broken file is not a failure.
bool loadStartupOptions(const char* path);
bool loadStartupOptions(const char* path, cAppState& app);
// The same for the file's bytes, already read from `path` (named in the log).
bool applyStartupOptionsText(const char* path, std::string text, cAppState& app);

// Writes g_app's settings to `path` through a temporary file in the same
// folder renamed over the old one, so the old file survives a failed write.
// A file the load took no setting from, or could not take whole, is first
// kept beside it under a name the log gives; when it cannot be, nothing is
// written.
bool saveStartupOptions(const char* path);
bool saveStartupOptions(const char* path, cAppState& app);

// The exact bytes saveStartupOptions writes (CR LF line ends).
std::string formatStartupOptions(const cAppState& app);

// Files larger than this are refused: a real options file is under 2 KB.
// NOTE: the file is read whole and irrXML copies it; without a bound a file
// of gigabytes would end the program at start (std::bad_alloc).
constexpr size_t kMaxOptionsFileSize = 1 << 20;
