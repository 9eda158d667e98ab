// The reference of the start-up benchmark: a GUI program that shows one
// message box and ends, with nothing else to load or initialise.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    MessageBoxA(nullptr, "Ready.", "KOVA trivial window", MB_OK);
    return 0;
}
