#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "orvenna/designer.h"

namespace orvenna {

// The entry points this program calls (designer_entries.inc), resolved from the
// loaded library.
struct DesignerApi {
#define ORVENNA_CLI_ENTRY(name) decltype(&::name) name = nullptr;
#include "designer_entries.inc"
#undef ORVENNA_CLI_ENTRY
    // Present only in a library built with its renderer.
    decltype(&::DrawScene) DrawScene = nullptr;
    decltype(&::PickVertex) PickVertex = nullptr;
};

// The library could not be found, loaded or lacks an entry point.
class LibraryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file name of the library, as the dynamic loader looks it up.
inline constexpr const char* kLibraryFileName = "libOrvennaDesigner.so";
// The environment variable that names the library file.
inline constexpr const char* kLibraryVariable = "ORVENNA_LIBRARY";

// Which library file to load: explicitPath when not empty (the --library option),
// else environmentValue when not empty, else libOrvennaDesigner.so in programFolder
// when that file exists, else the bare file name, which the dynamic loader searches
// for on its own path (LD_LIBRARY_PATH, the system folders).
std::string chooseLibraryPath(const std::string& explicitPath, const std::string& environmentValue,
                              const std::string& programFolder);

// The folder of the running program (from /proc/self/exe); empty when unknown.
std::string programFolder();

// The library, loaded with dlopen as any host loads it, and its entry points. The
// library's module state lives from the load to the destruction of this object.
class DesignerLibrary {
  public:
    // Loads path (see chooseLibraryPath) and resolves every entry point of
    // designer_entries.inc; DrawScene and PickVertex may be missing. Throws
    // LibraryError naming the file and the loader's message, or the missing entry.
    explicit DesignerLibrary(const std::string& path);
    ~DesignerLibrary();
    DesignerLibrary(const DesignerLibrary&) = delete;
    DesignerLibrary& operator=(const DesignerLibrary&) = delete;

    const DesignerApi& api() const { return api_; }
    const std::string& path() const { return path_; }

  private:
    void* handle_ = nullptr;
    std::string path_;
    DesignerApi api_;
};

} // namespace orvenna
