#pragma once
// The build stamp that every text of the program shows.

// NOTE: defined in one source file of the program, whose compile date and
// time they are: were each text to expand __DATE__ and __TIME__ itself, two
// files compiled a few seconds apart would show two stamps.
extern const char kVantixBuildDate[];
extern const char kVantixBuildTime[];
