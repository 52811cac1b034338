/* The Python interpreter as a program built with ThreadSanitizer: Debian's python3 is
 * not, and gcc's runtime preloaded into it does not start (a call through a null
 * pointer before main's first line). This one is the interpreter's own main, linked
 * against the shared libpython, with the sanitizer's runtime in the executable as it
 * must be; the interpreter itself stays uninstrumented, the library it loads is. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

int main(int argc, char** argv) { return Py_BytesMain(argc, argv); }
