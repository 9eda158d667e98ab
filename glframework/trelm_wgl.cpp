/*
 * Fills the seam with the real Windows and WGL calls in TrelmWgl's member order, and starts
 * g_trelm_wgl as a copy of them.
 */
#include "glframework/trelm_wgl.h"

const TrelmWgl kTrelmWin32Wgl = {
    GetDC,          ReleaseDC,     ChoosePixelFormat, SetPixelFormat,   wglCreateContext,
    wglDeleteContext, wglMakeCurrent, wglGetProcAddress, SwapBuffers,    glGetString,
    glGetIntegerv,  RegisterClassW, UnregisterClassW, CreateWindowExW, DestroyWindow,
    wglUseFontBitmapsW, wglUseFontOutlinesW,
};

TrelmWgl g_trelm_wgl = kTrelmWin32Wgl;
