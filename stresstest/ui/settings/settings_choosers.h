// The system choosers the settings dialog opens: image file, colour and
// folder. Reached through a table so tests can answer them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

struct SettingsChoosers {
    // Open-file dialog for an image; true with the chosen path (cut to
    // `size` - 1 characters) when the user confirms.
    bool (*chooseImageFile)(HWND owner, char* path, size_t size);
    // Colour dialog starting at `*colour`; true with the chosen colour.
    bool (*chooseColour)(HWND owner, COLORREF* colour);
    // Folder dialog titled `title`; true with the folder's file-system path.
    bool (*chooseFolder)(HWND owner, const char* title, std::string* path);
};

extern SettingsChoosers g_settings_choosers;
extern const SettingsChoosers kWin32SettingsChoosers;

// Path buffer of the image chooser.
constexpr size_t kImagePathSize = 1024;

// The image file chooser owned by `owner`; `path` holds kImagePathSize
// characters. The program's current folder is left as it was.
bool chooseImageFile(HWND owner, char* path);
