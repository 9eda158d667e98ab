#pragma once
// The library's hidden OpenGL context: owns one HardwareCaps, runs its
// detection and makes a context of the requested version on the hidden
// window of Probix::startup.

#include <windows.h>

class HardwareCaps;

namespace Probixnm {

class RenderWindow {
public:
    RenderWindow();
    virtual ~RenderWindow();

    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    // False only without caps; true also when no context could be made.
    bool init(HWND window, int colourBits, int depthBits, int stencilBits,
              int glMajor, int glMinor, int contextFlags);
    bool release();

    HardwareCaps* getCaps() const { return caps; }

    bool _probeMSAAFormats();
    bool _setPixelFormat();
    bool _createGLContext(bool debug);
    bool _releaseGLContext();

    bool _queryGLExtensions();
    bool _queryGLVersion();
    bool _queryGLVendor();
    bool _queryGLCaps();

    HardwareCaps* caps;
    int id;
    int glMajor;
    int glMinor;
};

void fillPixelFormatDescriptor(PIXELFORMATDESCRIPTOR* pfd, int colourBits, int depthBits,
                               int stencilBits);
LRESULT CALLBACK dummyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Probixnm
