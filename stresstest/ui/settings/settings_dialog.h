// The settings dialog, template 149 "KOVA Torvane settings": edits most
// settings of g_app. Its image, colour, folder and delay buttons change their
// setting at once; the rest is taken over by "Apply changes".
#pragma once

#include <windows.h>

INT_PTR CALLBACK settingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Shows g_app's settings in the dialog's controls.
void fillSettingsDialog(HWND dialog);

// Takes the dialog's values over into g_app; the options file is written at
// the program's exit, not here. A size that names no pixels keeps the old one.
void applySettings(HWND dialog);

// Runs the settings dialog modally, owned by `owner`.
void runSettingsDialog(HWND owner);
