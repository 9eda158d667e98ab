// The settings dialog, template 149 "KOVA Torvane settings": edits most
// settings of g_app. Its image, colour, folder and delay buttons change their
// setting at once; the rest is taken over by "Apply changes".
#pragma once

#include <windows.h>

INT_PTR CALLBACK settingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Shows g_app's settings in the dialog's controls.
void fillSettingsDialog(HWND dialog);

// Takes the dialog's values over into g_app and writes the options file.
// A typed value outside the options file's range keeps the old value; a
// warning box names every such value. False when one was refused.
bool applySettings(HWND dialog);

// Runs the settings dialog modally, owned by `owner`.
void runSettingsDialog(HWND owner);
