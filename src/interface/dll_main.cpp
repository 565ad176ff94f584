// Windows load-time entry point: the library needs no set-up or tear-down.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
