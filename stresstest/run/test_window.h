// The test window: the top-level 3D window a test renders into.
#pragma once

#include <windows.h>

constexpr const char* kTestWindowClass = "KOVA_Torvane_3D_Window";
constexpr const char* kTestWindowTitle = "KOVA Torvane";

// What the window's keys and moves ask of the test it shows. The test's
// control hands them in, so the window needs nothing of it.
struct TestWindowActions {
    bool (*stop_test)();
    void (*set_scanner_enabled)(bool enabled);
};

// Creates the window (after switching to fullscreen when asked), places it
// beside the main dialog or centres it, fills it black and shows it.
bool createTestWindow(const TestWindowActions& actions);
// Asks the render thread to stop, waits for it, destroys the window and
// restores the display mode; always true.
bool destroyTestWindow();
LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Where the windowed test window goes, in screen pixels: beside the dialog
// when it fits on the screen to its right, else centred on the screen.
struct TestWindowPlacement {
    int x;
    int y;
};
TestWindowPlacement placeTestWindow(const RECT& dialog, int screen_width, int screen_height, int outer_width,
                                    int outer_height, int client_height);

// Enables the given main dialog controls; nothing without the dialog.
void enableDialogControls(const int* controls, int count);
