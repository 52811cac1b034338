#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "orvenna/designer.h"

namespace orvenna {

// The entry points this program calls, resolved from the loaded library. One line per
// entry point: ORVENNA_CLI_ENTRY(name).
#define ORVENNA_CLI_ENTRIES(ORVENNA_CLI_ENTRY)                                                               \
    ORVENNA_CLI_ENTRY(TakeErrorFlag) ORVENNA_CLI_ENTRY(ResetScene) ORVENNA_CLI_ENTRY(AddGroup)                \
    ORVENNA_CLI_ENTRY(SetGroupTransform) ORVENNA_CLI_ENTRY(GetGroupTransform) ORVENNA_CLI_ENTRY(GetGroupCount) \
    ORVENNA_CLI_ENTRY(SelectGroup) ORVENNA_CLI_ENTRY(GetCurrentGroup) ORVENNA_CLI_ENTRY(GetTotalShapeCount)      \
    ORVENNA_CLI_ENTRY(AddStroke) ORVENNA_CLI_ENTRY(GetShapeCount) ORVENNA_CLI_ENTRY(SelectShape)                \
    ORVENNA_CLI_ENTRY(GetCurrentShape) ORVENNA_CLI_ENTRY(GetCombineMode) ORVENNA_CLI_ENTRY(SetCombineMode)      \
    ORVENNA_CLI_ENTRY(GetResolution) ORVENNA_CLI_ENTRY(SetResolution) ORVENNA_CLI_ENTRY(BuildAll)               \
    ORVENNA_CLI_ENTRY(IsBuilt) ORVENNA_CLI_ENTRY(FetchSpheres) ORVENNA_CLI_ENTRY(GetFetchedSphereCount)         \
    ORVENNA_CLI_ENTRY(ClearFetchedSpheres) ORVENNA_CLI_ENTRY(SetShapeColour) ORVENNA_CLI_ENTRY(SetDepthOffset)  \
    ORVENNA_CLI_ENTRY(SetDepthScale) ORVENNA_CLI_ENTRY(SetThickness) ORVENNA_CLI_ENTRY(SetTiltX)                \
    ORVENNA_CLI_ENTRY(SetTiltY) ORVENNA_CLI_ENTRY(GetMirrorEnabled) ORVENNA_CLI_ENTRY(SetMirrorEnabled) ORVENNA_CLI_ENTRY(SetMirrorPlane)           \
    ORVENNA_CLI_ENTRY(SetMirrorAxis) ORVENNA_CLI_ENTRY(GetReliefWidth) ORVENNA_CLI_ENTRY(GetReliefHeight)       \
    ORVENNA_CLI_ENTRY(SetReliefValues) ORVENNA_CLI_ENTRY(SetFrontRelief) ORVENNA_CLI_ENTRY(SetBackRelief)       \
    ORVENNA_CLI_ENTRY(GetShapeBounds) ORVENNA_CLI_ENTRY(GetMeshBounds) ORVENNA_CLI_ENTRY(ExportMesh1)           \
    ORVENNA_CLI_ENTRY(ExportMesh2) ORVENNA_CLI_ENTRY(ExportMesh3) ORVENNA_CLI_ENTRY(ExportMesh4)                \
    ORVENNA_CLI_ENTRY(ExportMesh5) ORVENNA_CLI_ENTRY(ExportMesh6) ORVENNA_CLI_ENTRY(ExportMesh7)                \
    ORVENNA_CLI_ENTRY(ExportMesh8) ORVENNA_CLI_ENTRY(ExportMesh9) ORVENNA_CLI_ENTRY(ExportMesh10)               \
    ORVENNA_CLI_ENTRY(GetProductName) ORVENNA_CLI_ENTRY(GetCompanyName)

struct DesignerApi {
#define ORVENNA_CLI_POINTER(name) decltype(&::name) name = nullptr;
    ORVENNA_CLI_ENTRIES(ORVENNA_CLI_POINTER)
#undef ORVENNA_CLI_POINTER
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
    // ORVENNA_CLI_ENTRIES; DrawScene and PickVertex may be missing. Throws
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
