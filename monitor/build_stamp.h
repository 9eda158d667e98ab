#pragma once
// The build stamp that every text of the program shows.

// NOTE: defined once for the program, in the source that each build writes
// with its own date and time (write_build_stamp.cmake): were each text to
// expand __DATE__ and __TIME__ itself, two files compiled a few seconds
// apart would show two stamps. The tests link a fixed stamp instead.
extern const char kVantixBuildDate[];
extern const char kVantixBuildTime[];
