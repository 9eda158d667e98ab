/*
 * Implements the three system choosers on Win32 and stores them in g_settings_choosers, the table
 * every caller goes through; another table can be stored there in their place. chooseImageFile
 * passes the table's image entry a buffer of kImagePathSize characters. A cancelled or failed
 * dialog makes each chooser return false and leave its output as it was.
 */
#include "settings/settings_choosers.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cstring>

namespace {

constexpr const char* kImageChooserTitle = "KOVA Torvane - Image selection";
// NOTE: the file buffer of the open-file dialog; longer paths are refused
// by the dialog itself.
constexpr size_t kFileBufferSize = 260;

// Copies at most size - 1 characters and always ends with a NUL, so size must be at least 1; e.g.
// a 300-character name into a 260-byte buffer keeps 259.
void copyBounded(char* out, size_t size, const char* text)
{
    const size_t length = strnlen(text, size - 1);
    memcpy(out, text, length);
    out[length] = '\0';
}

bool win32ChooseImageFile(HWND owner, char* path, size_t size)
{
    char file[kFileBufferSize] = "";
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = "BMP\0*.bmp\0JPEG\0*.jpg\0PNG\0*.png\0All\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof(file);
    dialog.lpstrTitle = kImageChooserTitle;
    // NOTE: OFN_NOCHANGEDIR, or browsing would move the program's current
    // folder and change what a relative screenshots folder such as "./"
    // means.
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&dialog))
        return false;
    copyBounded(path, size, file);
    return true;
}

bool win32ChooseColour(HWND owner, COLORREF* colour)
{
    // Static, so the dialog's custom colour slots persist between calls for the life of the
    // process.
    static COLORREF custom_colours[16] = {};
    CHOOSECOLORA dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    // With CC_RGBINIT the dialog opens on the caller's colour; on cancel *colour is not written.
    dialog.rgbResult = *colour;
    dialog.lpCustColors = custom_colours;
    dialog.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorA(&dialog))
        return false;
    *colour = dialog.rgbResult;
    return true;
}

bool win32ChooseFolder(HWND owner, const char* title, std::string* path)
{
    BROWSEINFOA browse = {};
    browse.hwndOwner = owner;
    browse.lpszTitle = title;
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST item = SHBrowseForFolderA(&browse);
    if (!item)
        return false;
    char folder[MAX_PATH] = "";
    // A selected item with no file-system path fails here or yields an empty string, and both
    // count as no choice; the item list is freed in either case.
    const bool has_path = SHGetPathFromIDListA(item, folder) && folder[0] != '\0';
    CoTaskMemFree(item);
    if (has_path)
        *path = folder;
    return has_path;
}

} // namespace

const SettingsChoosers kWin32SettingsChoosers = {win32ChooseImageFile, win32ChooseColour, win32ChooseFolder};
// Starts as the Win32 table; replacing this variable redirects every chooser call made by the
// settings dialog.
SettingsChoosers g_settings_choosers = kWin32SettingsChoosers;

bool chooseImageFile(HWND owner, char* path)
{
    return g_settings_choosers.chooseImageFile(owner, path, kImagePathSize);
}
