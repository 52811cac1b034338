/* A minimal host: loads the library as a program would and prints who it is. */
#include <dlfcn.h>
#include <stdio.h>

typedef const char* (*QueryFn)(void);

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "libOrvennaDesigner.so";
    void* lib = dlopen(path, RTLD_NOW);
    if (lib == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    QueryFn product = (QueryFn)dlsym(lib, "GetProductName");
    QueryFn company = (QueryFn)dlsym(lib, "GetCompanyName");
    if (product == NULL || company == NULL) {
        fprintf(stderr, "%s lacks the product queries\n", path);
        dlclose(lib);
        return 1;
    }
    printf("%s by %s, loaded from %s\n", product(), company(), path);
    dlclose(lib);
    return 0;
}
