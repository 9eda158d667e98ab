// A GUI program that, when started, writes "<its own name>.ran" beside
// itself (vantix_3.exe writes vantix_3.ran) and ends: the tests of the
// monitoring-utility launcher look for that file.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wchar_t path[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    wchar_t* extension = wcsrchr(path, L'.');
    if (!extension)
        extension = path + length;
    wcscpy(extension, L".ran");
    HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE)
        return 2;
    const char text[] = "ran\r\n";
    DWORD written = 0;
    const BOOL ok = WriteFile(marker, text, sizeof(text) - 1, &written, nullptr);
    CloseHandle(marker);
    return ok && written == sizeof(text) - 1 ? 0 : 3;
}
