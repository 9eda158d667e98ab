// The Windows and WGL calls of context creation, behind a seam so that tests
// can play drivers that Wine cannot show (only 4.0 contexts, no
// WGL_ARB_create_context, a single failing call). Extension entries are
// reached through wglGetProcAddress, so a fake of that plays them too.
#pragma once

#include <windows.h>
#include <GL/gl.h>

struct TrelmWgl {
  HDC(WINAPI* getDC)(HWND);
  int(WINAPI* releaseDC)(HWND, HDC);
  int(WINAPI* choosePixelFormat)(HDC, const PIXELFORMATDESCRIPTOR*);
  BOOL(WINAPI* setPixelFormat)(HDC, int, const PIXELFORMATDESCRIPTOR*);
  HGLRC(WINAPI* createContext)(HDC);
  BOOL(WINAPI* deleteContext)(HGLRC);
  BOOL(WINAPI* makeCurrent)(HDC, HGLRC);
  PROC(WINAPI* getProcAddress)(LPCSTR);
  BOOL(WINAPI* swapBuffers)(HDC);
  const GLubyte*(WINAPI* getString)(GLenum);
  void(WINAPI* getIntegerv)(GLenum, GLint*);
  ATOM(WINAPI* registerClassW)(const WNDCLASSW*);
  BOOL(WINAPI* unregisterClassW)(LPCWSTR, HINSTANCE);
  HWND(WINAPI* createWindowExW)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU,
                                HINSTANCE, LPVOID);
  BOOL(WINAPI* destroyWindow)(HWND);
  BOOL(WINAPI* useFontBitmapsW)(HDC, DWORD, DWORD, DWORD);
  BOOL(WINAPI* useFontOutlinesW)(HDC, DWORD, DWORD, DWORD, FLOAT, FLOAT, int, LPGLYPHMETRICSFLOAT);
};

extern TrelmWgl g_trelm_wgl;

// The Win32 implementation, for fakes that pass most calls through.
extern const TrelmWgl kTrelmWin32Wgl;
