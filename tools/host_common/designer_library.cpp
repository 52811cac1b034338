/*
 * Decides which library file to load, opens it with dlopen and fills two tables of function
 * pointers. chooseLibraryPath picks the path, with programFolder as one possible input, and the
 * DesignerLibrary constructor takes the result. The constructor resolves the entries of
 * designer_entries.inc first and throws if a required one is missing; the optional ones follow and
 * may stay null. The pointers in both tables lead into the loaded library, so they must not be
 * called once the DesignerLibrary object is gone.
 */
#include "designer_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <type_traits>

// The list's types are the header's: a list that mistypes an entry point does not
// build.
#define ORVENNA_ENTRY(name, use, ...)                                                                         \
    static_assert(std::is_same_v<decltype(&::name), std::add_pointer_t<__VA_ARGS__>>,                          \
                  "designer_entries.inc gives " #name " another type than the header");
#include "designer_entries.inc"
#undef ORVENNA_ENTRY

namespace orvenna {

namespace {

// Whether an entry point of this use must be there (see designer_entries.inc).
constexpr bool isRequired(const char* use) { return use[0] == 'r'; }

} // namespace

std::string chooseLibraryPath(const std::string& explicitPath, const std::string& environmentValue,
                              const std::string& programFolder) {
    if (!explicitPath.empty()) return explicitPath;
    if (!environmentValue.empty()) return environmentValue;
    if (!programFolder.empty()) {
        const std::filesystem::path beside = std::filesystem::path(programFolder) / kLibraryFileName;
        std::error_code ignored;
        // The error_code overload makes a folder that cannot be examined count as having no
        // library, so the choice falls through to the SONAME instead of throwing.
        if (std::filesystem::is_regular_file(beside, ignored)) return beside.string();
    }
    // There is no slash in this name, which is what makes dlopen search its own path; a name with
    // a slash would be opened as a file directly.
    return kLibrarySoname;
}

std::string programFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self.parent_path().string();
}

OptionalDesignerApi findOptionalEntries(const std::function<void*(const char*)>& lookup) {
    OptionalDesignerApi found;
    // The cast takes its type from the field itself, so the signature written in
    // OptionalDesignerApi is the one used for the call; a null from lookup simply stays null.
    const auto resolve = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(lookup(name));
    };
    resolve(found.CancelRunningCall, "CancelRunningCall");
    resolve(found.GetCallProgress, "GetCallProgress");
    resolve(found.FetchMesh, "FetchMesh");
    resolve(found.GetFetchedVertexCount, "GetFetchedVertexCount");
    resolve(found.GetFetchedTriangleCount, "GetFetchedTriangleCount");
    resolve(found.GetFetchedQuadCount, "GetFetchedQuadCount");
    resolve(found.ClearFetchedMesh, "ClearFetchedMesh");
    resolve(found.CopyFetchedPositions, "CopyFetchedPositions");
    resolve(found.CopyFetchedTriangles, "CopyFetchedTriangles");
    resolve(found.CopyFetchedQuads, "CopyFetchedQuads");
    return found;
}

DesignerLibrary::DesignerLibrary(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw LibraryError("cannot load the library " + path + ": " + (why ? why : "unknown reason") +
                           " (name the file with --library or " + kLibraryVariable + ")");
    }
    // An entry point that is missing leaves the library unloaded again.
    try {
#define ORVENNA_ENTRY(name, use, ...)                                                                         \
    api_.name = reinterpret_cast<decltype(api_.name)>(dlsym(handle_, #name));                                \
    if (api_.name == nullptr && isRequired(#use))                                                            \
        throw LibraryError("the library " + path + " has no entry point " #name);
#include "designer_entries.inc"
#undef ORVENNA_ENTRY
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle has to
        // be closed here.
        dlclose(handle_);
        throw;
    }
    // This stands outside the try block because a missing optional entry is no error: its pointer
    // is null, and callers ask canCancel, hasMeshCounts or hasMeshCopies first.
    optional_ = findOptionalEntries([this](const char* name) { return dlsym(handle_, name); });
}

DesignerLibrary::~DesignerLibrary() { dlclose(handle_); }

} // namespace orvenna
