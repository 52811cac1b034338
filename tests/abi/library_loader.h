#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

// Loads the shared library the way a host does and resolves its entry points.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* path = ORVENNA_LIBRARY_PATH) {
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
    }
    ~LoadedLibrary() { close(); }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    void close() {
        if (handle_ != nullptr) dlclose(handle_);
        handle_ = nullptr;
    }

    template <class Fn>
    Fn* get(const char* name) const {
        void* symbol = dlsym(handle_, name);
        if (symbol == nullptr) throw std::runtime_error(std::string("missing entry point ") + name);
        return reinterpret_cast<Fn*>(symbol);
    }

    // Whether the library is still mapped into the process.
    static bool isLoaded(const char* path = ORVENNA_LIBRARY_PATH) {
        void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        if (h == nullptr) return false;
        dlclose(h);
        return true;
    }

private:
    void* handle_ = nullptr;
};
