// The program's command-line options. Each is found by a plain,
// case-sensitive search anywhere in the command line.
#pragma once

class cAppState;

// Applies the options to g_app; a null command line does nothing.
void parseCommandLine(const char* command_line);
void parseCommandLine(const char* command_line, cAppState& app);
