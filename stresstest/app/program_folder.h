// The program folder and the program-wide GDI objects of the frame.
#pragma once

#include <windows.h>

#include <cstddef>

constexpr size_t kAppDirSize = 1024;

// Drive and directory of the program, ending in a path separator; empty
// when the module path is too long, so files fall back to the working folder.
extern char g_app_dir[kAppDirSize];

// Background brush of every dialog; created by WinMain, lives until exit.
extern HBRUSH g_black_brush;

// The drive and directory of `module_path` (everything up to and including
// its last separator) into `out`. False, with `out` empty, when it does not
// fit or the path has no separator.
bool programFolderFromModulePath(const char* module_path, char* out, size_t out_size);

// The folder of this program's module, through g_app_platform.
bool findProgramFolder(char* out, size_t out_size);
