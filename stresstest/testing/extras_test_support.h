// Windows for the tests of the screenshot and the 3D score: a top-level
// window with a given client size, optionally with a child control.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TestTopWindow {
public:
    TestTopWindow(int client_width, int client_height);
    ~TestTopWindow();
    HWND hwnd() const { return m_window; }
    // A child "Static" control of the given id and size at (8, 8).
    HWND addControl(int id, int width, int height);

private:
    HWND m_window = nullptr;
};

// Every whole RGB pixel of a decoded JPEG (empty when it does not decode).
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};
DecodedImage decodeJpegFile(const std::string& path);
