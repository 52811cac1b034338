/*
 * The DLL's entry routine refuses a load that runs out of memory: with the n-th
 * allocation of the load failing (the library's own at-exit list, then its module
 * state), DllMain returns FALSE and LoadLibrary fails, for every n up to the last
 * allocation of the load; with memory to spare the same DLL loads and works.
 *
 *   load_failure <the test copy of the DLL, whose allocations can fail>
 *
 * Exit status 0 when all of this held, 1 otherwise.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

typedef int32_t(__cdecl* IntFn)(void);

int main(int argc, char** argv) {
    setvbuf(stdout, NULL, _IONBF, 0);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (argc != 2) {
        printf("usage: load_failure <dll>\n");
        return 2;
    }
    int refused = 0;
    int status = 0;
    for (int n = 1; n < 100; ++n) {
        char text[16];
        snprintf(text, sizeof text, "%d", n);
        SetEnvironmentVariableA("ORVENNA_TEST_FAIL_ALLOCATION", text);
        HMODULE library = LoadLibraryA(argv[1]);
        if (library == NULL) {
            printf("allocation %d failing: LoadLibrary failed, error %lu\n", n, (unsigned long)GetLastError());
            ++refused;
            continue;
        }
        /* This load needed fewer allocations: its module state must be whole. */
        IntFn groups = (IntFn)(void (*)(void))GetProcAddress(library, "GetGroupCount");
        const int32_t count = groups != NULL ? groups() : -1;
        printf("allocation %d failing: loaded, %ld group(s)\n", n, (long)count);
        if (count != 1) status = 1;
        FreeLibrary(library);
        break;
    }
    if (refused < 2) {
        printf("expected the at-exit list and the module state each to fail a load, %d did\n", refused);
        status = 1;
    }
    SetEnvironmentVariableA("ORVENNA_TEST_FAIL_ALLOCATION", NULL);
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == NULL) {
        printf("with memory to spare the DLL does not load, error %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    IntFn groups = (IntFn)(void (*)(void))GetProcAddress(library, "GetGroupCount");
    const int32_t count = groups != NULL ? groups() : -1;
    printf("with memory to spare: loaded, %ld group(s)\n", (long)count);
    if (count != 1) status = 1;
    FreeLibrary(library);
    if (status == 0) printf("every load that ran out of memory was refused\n");
    return status;
}
