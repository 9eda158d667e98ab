#include "screen_platform.h"

namespace {

struct WorkAreaList {
    RECT* areas;
    int capacity;
    int count;
};

BOOL CALLBACK addWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    WorkAreaList& list = *reinterpret_cast<WorkAreaList*>(data);
    if (list.count >= list.capacity)
        return FALSE;
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoA(monitor, &info))
        list.areas[list.count++] = info.rcWork;
    return TRUE;
}

int win32MonitorWorkAreas(RECT* areas, int capacity)
{
    WorkAreaList list = {areas, capacity, 0};
    // NOTE: the enumeration also answers FALSE when the list is full; what
    // was read up to then is used either way.
    if (capacity > 0)
        EnumDisplayMonitors(nullptr, nullptr, addWorkArea, reinterpret_cast<LPARAM>(&list));
    return list.count;
}

} // namespace

constexpr ScreenPlatform kWin32ScreenPlatform = {win32MonitorWorkAreas};

ScreenPlatform g_screen_platform = kWin32ScreenPlatform;
