#pragma once
// The number of adapters on an AMD multi-GPU board, asked of the display
// driver through a private escape: the kernel-mode escape from Windows Vista
// on, the GDI extended escape before. Everything goes through the library's
// platform table.

#include <windows.h>

enum {
    AmdMultiGpu_MaxAdapters = 16                    // more is a driver answering nonsense
};

// The adapter count, 1 when the query fails or answers 0.
int AtiMultiGPUAdapters();

bool isWindowsVistaOrLater();

// The kernel adapter handle of the primary display device.
bool getPrimaryAdapterHandle(BOOL(WINAPI* enumDisplayDevices)(LPCSTR, DWORD, PDISPLAY_DEVICEA,
                                                              DWORD),
                             LONG(APIENTRY* openAdapterFromHdc)(void*), UINT* adapter);

bool queryMultiGPUAdaptersVista(int* count);
bool queryMultiGPUAdaptersXP(int* count);
