// The library's hidden OpenGL context: a probe window for the WGL extension
// entry points, then a context of the requested version with fall-backs.

#include "render_window.h"

#include <GL/glew.h>
#include <GL/wglew.h>

#include <cstring>

#include "gl_facts.h"
#include "gpuinfo_platform.h"
#include "hardware_caps.h"
#include "ptr_list.h"

namespace {

// Signature of the extension entry point that returns the space-separated WGL extension list; it
// is looked up with wglGetProcAddress.
typedef const char*(WINAPI* WglGetExtensionsStringArbFn)(HDC);
// Signature of the extension entry point that creates a context from a zero-terminated attribute
// list; the second argument is a context to share objects with.
typedef HGLRC(WINAPI* WglCreateContextAttribsArbFn)(HDC, HGLRC, const int*);

// Found once by the first probe and kept for the process.
WglGetExtensionsStringArbFn wglGetExtensionsStringARB_I = nullptr;
// Stays null until a probe succeeds; tryContext and hasCreateContextExtension check it before
// calling, so both fail cleanly without it.
WglCreateContextAttribsArbFn wglCreateContextAttribsARB_I = nullptr;

// Registered only when it is missing, and unregistered at the end of each probe, so every probe
// registers it again.
const char kProbeClassName[] = "Probix_DummyRW_MSAA";

// One attempt; no call while the entry point is missing.
HGLRC tryContext(HDC dc, const ContextAttempt& attempt) {
    if (!wglCreateContextAttribsARB_I)
        return nullptr;
    // fillContextAttributes receives no length, so these nine ints are all the room it has.
    int attributes[9];
    fillContextAttributes(attempt, attributes);
    // A null share context means the new context shares no objects with any other context.
    return wglCreateContextAttribsARB_I(dc, nullptr, attributes);
}

// Tries the attempts that planContextAttempts lists, in order, and returns the first context that
// is created; it returns null when every attempt fails or the entry point is missing.
HGLRC createVersionedContext(HDC dc, bool debug, int major, int minor) {
    ContextAttempt attempts[ContextAttempt_Max];
    const int count = planContextAttempts(major, minor, debug, attempts, ContextAttempt_Max);
    for (int k = 0; k < count; ++k)
        if (HGLRC context = tryContext(dc, attempts[k]))
            return context;
    return nullptr;
}

// A plain substring match on the extension list; it is false before a probe has found the
// extension-list entry point.
bool hasCreateContextExtension(HDC dc) {
    if (!wglGetExtensionsStringARB_I)
        return false;
    const char* text = wglGetExtensionsStringARB_I(dc);
    return text && std::strstr(text, "WGL_ARB_create_context");
}

// RGBA, double-buffered, drawn to a window with OpenGL; every other field 0.
void describeWindowPixelFormat(PIXELFORMATDESCRIPTOR* pfd, int colourBits, int depthBits,
                               int stencilBits) {
    std::memset(pfd, 0, sizeof *pfd);
    // The descriptor must carry its own size and version 1 before ChoosePixelFormat will accept
    // it.
    pfd->nSize = sizeof *pfd;
    pfd->nVersion = 1;
    pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd->iPixelType = PFD_TYPE_RGBA;
    // Bit depths above 255 are cut to their low byte by the cast.
    pfd->cColorBits = static_cast<BYTE>(colourBits);
    pfd->cDepthBits = static_cast<BYTE>(depthBits);
    pfd->cStencilBits = static_cast<BYTE>(stencilBits);
}

bool choosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR& pfd) {
    // SetPixelFormat is reached only when ChoosePixelFormat found a match (non-zero). A window's
    // pixel format can be set only once, which is why the probe uses its own throwaway window.
    const int format = ChoosePixelFormat(dc, &pfd);
    return format != 0 && SetPixelFormat(dc, format, &pfd);
}

}  // namespace

namespace Probixnm {

// Sends every message to default handling; the probe window only needs to exist.
LRESULT CALLBACK dummyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Used only by the probe. It adds PFD_SUPPORT_COMPOSITION on NT versions with major above 5 (for
// example 6.1, but not 5.1); _setPixelFormat builds its descriptor without this flag.
void fillPixelFormatDescriptor(PIXELFORMATDESCRIPTOR* pfd, int colourBits, int depthBits,
                               int stencilBits) {
    describeWindowPixelFormat(pfd, colourBits, depthBits, stencilBits);
    GpuInfoVersion version;
    gpuInfoPlatform().getVersionEx(&version);
    if (version.present && version.platformId == VER_PLATFORM_WIN32_NT && version.major > 5)
        pfd->dwFlags |= PFD_SUPPORT_COMPOSITION;
}

// Starts with OpenGL 2.1 as the requested version until init replaces it.
RenderWindow::RenderWindow()
    : caps(new HardwareCaps()), id(PtrList::nextNodeId()), glMajor(2), glMinor(1) {}

RenderWindow::~RenderWindow() {
    // Runs before caps is freed, because _releaseGLContext reads caps.
    _releaseGLContext();
    if (caps) {
        caps->release();
        delete caps;
        caps = nullptr;
    }
}

// Calls caps->init() before storing the window and bit depths. A glMajor of 0 or below skips
// context creation. Only the low 8 bits of contextFlags request a debug context, so 0x100 gives
// debug false.
bool RenderWindow::init(HWND window, int colourBits, int depthBits, int stencilBits, int major,
                        int minor, int contextFlags) {
    if (!caps)
        return false;
    caps->init();
    glMajor = major;
    glMinor = minor;
    caps->window = window;
    caps->colourBits = colourBits;
    caps->depthBits = depthBits;
    caps->stencilBits = stencilBits;
    if (glMajor > 0)
        _createGLContext((contextFlags & 0xFF) != 0);
    return true;
}

// Unlike the destructor, this keeps the caps object, so init can run again on the same
// RenderWindow.
bool RenderWindow::release() {
    _releaseGLContext();
    if (caps)
        caps->release();
    return true;
}

// Makes a legacy context on a hidden 100x100 popup so that wglGetProcAddress has a current context
// to resolve the two extension pointers. It then destroys the context, DC and window in reverse
// order. It returns true only when the context was made current; _createGLContext ignores the
// result.
bool RenderWindow::_probeMSAAFormats() {
    PIXELFORMATDESCRIPTOR pfd;
    // Without caps it falls back to 32 colour, 24 depth and 8 stencil bits.
    fillPixelFormatDescriptor(&pfd, caps ? caps->colourBits : 32, caps ? caps->depthBits : 24,
                              caps ? caps->stencilBits : 8);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    // If RegisterClassA fails, CreateWindowExA fails too, and the probe ends with ok false.
    if (!GetClassInfoA(instance, kProbeClassName, &existing)) {
        WNDCLASSA wc;
        std::memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = dummyWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kProbeClassName;
        RegisterClassA(&wc);
    }
    HWND window = CreateWindowExA(0, kProbeClassName, "Probix Dummy Win MSAA",
                                  WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 100, 100,
                                  nullptr, nullptr, instance, nullptr);
    HDC dc = window ? GetDC(window) : nullptr;
    HGLRC context = nullptr;
    bool ok = dc && choosePixelFormat(dc, pfd);
    if (ok)
        context = wglCreateContext(dc);
    ok = context && wglMakeCurrent(dc, context);
    if (ok) {
        if (!wglGetExtensionsStringARB_I)
            wglGetExtensionsStringARB_I = reinterpret_cast<WglGetExtensionsStringArbFn>(
                reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
        if (!wglCreateContextAttribsARB_I)
            wglCreateContextAttribsARB_I = reinterpret_cast<WglCreateContextAttribsArbFn>(
                reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
        // Unbinds the context before it is deleted below.
        wglMakeCurrent(nullptr, nullptr);
    }
    if (context)
        wglDeleteContext(context);
    if (dc)
        ReleaseDC(window, dc);
    if (window)
        DestroyWindow(window);
    UnregisterClassA(kProbeClassName, instance);
    return ok;
}

bool RenderWindow::_setPixelFormat() {
    if (!caps || !caps->window)
        return false;
    // The DC is kept in caps even when no pixel format can be set; the failure path of
    // _createGLContext releases it.
    caps->deviceContext = GetDC(caps->window);
    if (!caps->deviceContext)
        return false;
    PIXELFORMATDESCRIPTOR pfd;
    describeWindowPixelFormat(&pfd, caps->colourBits, caps->depthBits, caps->stencilBits);
    return choosePixelFormat(caps->deviceContext, pfd);
}

// Probes first so the extension pointers exist. A versioned context is tried only for major 3 or
// higher when the extension is listed; otherwise, or on failure, it falls back to a legacy
// context. glewInit and the queries need the context current, so they run only after
// wglMakeCurrent succeeds.
bool RenderWindow::_createGLContext(bool debug) {
    if (!caps)
        return false;
    _probeMSAAFormats();
    if (_setPixelFormat()) {
        HDC dc = caps->deviceContext;
        if (glMajor >= 3 && hasCreateContextExtension(dc))
            caps->glContext = createVersionedContext(dc, debug, glMajor, glMinor);
        if (!caps->glContext)
            caps->glContext = wglCreateContext(dc);
        if (caps->glContext && wglMakeCurrent(dc, caps->glContext)) {
            glewInit();
            _queryGLExtensions();
            _queryGLVersion();
            _queryGLVendor();
            _queryGLCaps();
            return true;
        }
        if (caps->glContext) {
            wglDeleteContext(caps->glContext);
            caps->glContext = nullptr;
        }
    }
    // Uses the same release rule as _releaseGLContext. deviceContext is cleared and started reset
    // either way.
    if (caps->deviceContext && !caps->started && caps->window)
        ReleaseDC(caps->window, caps->deviceContext);
    caps->deviceContext = nullptr;
    caps->started = 0;
    return false;
}

// Can be called again: a second call finds a null context and a null DC and does nothing more. It
// returns false only without caps.
bool RenderWindow::_releaseGLContext() {
    if (!caps)
        return false;
    if (caps->glContext) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(caps->glContext);
        caps->glContext = nullptr;
    }
    if (caps->deviceContext && !caps->started && caps->window)
        ReleaseDC(caps->window, caps->deviceContext);
    caps->deviceContext = nullptr;
    return true;
}

}  // namespace Probixnm
