#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "orvenna/designer.h"

namespace orvenna {

// Every entry point of the library (designer_entries.inc), resolved from the loaded
// library. The required ones are never null; DrawScene and PickVertex are null in a
// library built without its renderer, the optional ones in an older library.
struct DesignerApi {
#define ORVENNA_ENTRY(name, use, ...) std::add_pointer_t<__VA_ARGS__> name = nullptr;
#include "designer_entries.inc"
#undef ORVENNA_ENTRY
};

// Entry points that a newer library exports and an older one may lack, looked up when
// the library is loaded; each is null when the loaded library does not export it.
// They are not declared in the public header this program is built with, so their
// types are written out here.
struct OptionalDesignerApi {
    // Makes a running AddStroke, SetStroke or BuildAll stop soon, leaving the scene as
    // it was before that call and setting the error flag. The only entry point that
    // may be called while another call runs, from another thread.
    void (*CancelRunningCall)(void) = nullptr;
    // The fraction (0..1) of the running call done so far; callable from another
    // thread while the call runs.
    float (*GetCallProgress)(void) = nullptr;
    // Gathers the display mesh (all groups, or the current one) into the library's
    // mesh buffer; the counts read that buffer; ClearFetchedMesh empties it.
    void (*FetchMesh)(bool allGroups) = nullptr;
    std::int32_t (*GetFetchedVertexCount)(void) = nullptr;
    std::int32_t (*GetFetchedTriangleCount)(void) = nullptr;
    std::int32_t (*GetFetchedQuadCount)(void) = nullptr;
    void (*ClearFetchedMesh)(void) = nullptr;
    // Copy the buffer's positions (3 floats a vertex) and corner indices (3 a
    // triangle, 4 a quad) into caller arrays of those sizes.
    void (*CopyFetchedPositions)(float* xyz) = nullptr;
    void (*CopyFetchedTriangles)(std::int32_t* corners) = nullptr;
    void (*CopyFetchedQuads)(std::int32_t* corners) = nullptr;

    // Both CancelRunningCall and GetCallProgress are there.
    bool canCancel() const { return CancelRunningCall != nullptr && GetCallProgress != nullptr; }
    // The mesh buffer can be filled, counted (vertices, triangles, quads) and cleared.
    bool hasMeshCounts() const {
        return FetchMesh != nullptr && GetFetchedVertexCount != nullptr && GetFetchedTriangleCount != nullptr &&
               GetFetchedQuadCount != nullptr && ClearFetchedMesh != nullptr;
    }
    // Besides the counts, the buffer's positions and faces can be copied out.
    bool hasMeshCopies() const {
        return hasMeshCounts() && CopyFetchedPositions != nullptr && CopyFetchedTriangles != nullptr &&
               CopyFetchedQuads != nullptr;
    }
};

// The optional entry points that lookup (a symbol name to its address, or null)
// finds.
OptionalDesignerApi findOptionalEntries(const std::function<void*(const char*)>& lookup);

// The library's reason for the failure whose error flag was just taken
// (GetLastErrorMessage; read it before the next command, which forgets it), or what
// guess answers when the library gives none (an older library without the entry
// point). guess may call the library: it runs after the reason was read.
std::string libraryReason(const DesignerApi& api, const std::function<std::string()>& guess);

// The library could not be found, loaded or lacks an entry point.
class LibraryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file name of the library, as the dynamic loader looks it up.
inline constexpr const char* kLibraryFileName = "libOrvennaDesigner.so";
// The name the loader searches its path for: the SONAME, which the run-time package
// holds (the unversioned link comes with the development files only).
inline constexpr const char* kLibrarySoname = "libOrvennaDesigner.so.0";
// The environment variable that names the library file.
inline constexpr const char* kLibraryVariable = "ORVENNA_LIBRARY";

// Which library file to load: explicitPath when not empty (the --library option),
// else environmentValue when not empty, else libOrvennaDesigner.so in programFolder
// when that file exists, else the library's SONAME, which the dynamic loader
// searches for on its own path (LD_LIBRARY_PATH, the program's RUNPATH, the system
// folders).
std::string chooseLibraryPath(const std::string& explicitPath, const std::string& environmentValue,
                              const std::string& programFolder);

// The folder of the running program (from /proc/self/exe); empty when unknown.
std::string programFolder();

// The library, loaded with dlopen as any host loads it, and its entry points. The
// library's module state lives from the load to the destruction of this object.
class DesignerLibrary {
  public:
    // Loads path (see chooseLibraryPath) and resolves every entry point of
    // designer_entries.inc; only the required ones must be there. Throws
    // LibraryError naming the file and the loader's message, or the missing entry.
    explicit DesignerLibrary(const std::string& path);
    ~DesignerLibrary();
    DesignerLibrary(const DesignerLibrary&) = delete;
    DesignerLibrary& operator=(const DesignerLibrary&) = delete;

    const DesignerApi& api() const { return api_; }
    const OptionalDesignerApi& optional() const { return optional_; }
    const std::string& path() const { return path_; }

  private:
    void* handle_ = nullptr;
    std::string path_;
    DesignerApi api_;
    OptionalDesignerApi optional_;
};

} // namespace orvenna
