// Load and unload of the DLL: the entry routine builds the module state at process
// attach and runs the library's own at-exit list at process detach.
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "frame/module_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return orvenna::attachModule() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        orvenna::detachModule();
        return TRUE;
    default: // thread attach and detach: nothing
        return TRUE;
    }
}

#endif
