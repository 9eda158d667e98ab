// The main dialog's "Reset All": settings back to their reset values.
#pragma once

#include <windows.h>

class cAppState;

// PCI device id of the one adapter whose GPU load ceiling resets to 75 %.
constexpr int kLowLoadCeilingDeviceId = 0x1088;

// The setting values of "Reset All", touching no window; settings that
// "Reset All" keeps are left alone.
void resetAllSettingValues(cAppState& app, int primary_device_id);

// "Reset All" on `dialog` (the main dialog passes itself): the values above,
// the counters and texts shown, the live scanner and the fur preset.
void resetAllSettings(HWND dialog);

// Selects the "%dx%d" item of the resolution combo box of `dialog`, else
// its first item; does nothing when the dialog has no such combo box.
void selectResolutionItem(HWND dialog, int width, int height);
