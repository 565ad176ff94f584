// SPDX-License-Identifier: MIT
// Windows load-time entry point: the library needs no set-up or tear-down,
// so every notification (process and thread attach and detach) succeeds.
// C linkage, so the C run-time's DLL start-up code calls this function
// rather than its own default.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
