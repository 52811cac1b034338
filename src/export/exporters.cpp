/*
 * Turns a mesh into a file of the chosen format. A caller either names the format and fills in the
 * options, or passes a number with two flags and a text, which are translated into the same
 * options and take the same path. That path checks the request, builds the whole content in memory
 * and only then touches the disk, so a refused export leaves an existing file alone. Failures come
 * back as false with an optional message.
 */
#include "export/exporters.h"

#include <cstdio>

#include "export/collada_export.h"
#include "export/dxf_export.h"
#include "export/export_common.h"
#include "export/export_file.h"
#include "export/export_time.h"
#include "export/gltf_export.h"
#include "export/obj_export.h"
#include "export/off_export.h"
#include "export/ply_export.h"
#include "export/stl_export.h"
#include "export/threemf_export.h"
#include "export/vrml97_export.h"
#include "export/x3d_export.h"
#include "export/zip_archive.h"

namespace orvenna {

namespace {

// The stamp as ISO 8601 in UTC, "2024-02-29T13:05:09Z".
std::string isoTimestamp(const UtcTime& t) {
    char buffer[48];
    // The cast matches %lld on platforms where std::int64_t is long. The year is padded to four
    // digits, so 987 is written as 0987.
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(t.year),
                  t.month, t.day, t.hour, t.minute, t.second);
    return buffer;
}

ZipTimestamp zipTimestamp(const UtcTime& t) {
    return {static_cast<int>(t.year), t.month, t.day, t.hour, t.minute, t.second};
}

// The file's content in format, or false for an invalid option or a file too large
// for its format.
bool contentFor(MeshFormat format, const DisplayMesh& mesh, const MeshExportOptions& o, std::string& content) {
    switch (format) {
    case MeshFormat::obj: content = objText(mesh, o.vertexNormals, o.vertexColours, o.objectName); return true;
    case MeshFormat::ply: content = plyContent(mesh, o.binary, o.vertexNormals, o.comment); return true;
    case MeshFormat::stl: content = stlContent(mesh, o.binary); return true;
    case MeshFormat::off: content = offText(mesh); return true;
    case MeshFormat::vrml97: content = vrml97Text(mesh); return true;
    // This format and 3MF can fail while being built, so their own result is passed on; the other
    // cases report success once content is assigned.
    case MeshFormat::glb: return glbContent(mesh, content);
    case MeshFormat::collada: content = colladaText(mesh, o.zUp, o.author, isoTimestamp(exportStamp())); return true;
    case MeshFormat::x3d: content = x3dText(mesh); return true;
    case MeshFormat::dxf: content = dxfText(mesh); return true;
    case MeshFormat::threeMf:
        return threeMfPackage(mesh, o.vertexColours, o.onBuildPlate, o.unit, zipTimestamp(exportStamp()), content);
    }
    // Reached only by a value that matches none of the cases.
    return false;
}

} // namespace

// The meaning of the flags and the text depends on the format: flag1 asks for normals in OBJ,
// binary in PLY and STL, z-up in COLLADA and colours in 3MF. Options a format does not set here
// keep their defaults.
MeshExportOptions commandExportOptions(MeshFormat format, const std::string& path, bool flag1, bool flag2,
                                       const std::string& text) {
    MeshExportOptions o;
    o.path = path;
    switch (format) {
    case MeshFormat::obj:
        o.vertexNormals = flag1;
        o.vertexColours = flag2;
        o.objectName = text;
        break;
    case MeshFormat::ply:
        o.binary = flag1;
        o.vertexNormals = flag2;
        o.comment = text;
        break;
    case MeshFormat::stl: o.binary = flag1; break;
    case MeshFormat::collada:
        o.zUp = flag1;
        o.author = text;
        break;
    case MeshFormat::threeMf:
        o.vertexColours = flag1;
        o.onBuildPlate = flag2;
        o.unit = text;
        break;
    // These formats take no options, so the flags and the text are ignored. Naming them instead of
    // using default lets a compiler warn when a new enumerator has no case.
    case MeshFormat::off:
    case MeshFormat::vrml97:
    case MeshFormat::glb:
    case MeshFormat::x3d:
    case MeshFormat::dxf: break;
    }
    return o;
}

bool exportMesh(MeshFormat format, const DisplayMesh& mesh, const MeshExportOptions& options,
                const char** failure) {
    // The messages are string literals, so the caller may keep the pointer and must not free it.
    // On success *failure is left untouched.
    const auto fail = [failure](const char* why) {
        if (failure != nullptr) *failure = why;
        return false;
    };
    if (options.path.empty()) return fail("the file name is empty");
    if (!faceIndicesValid(mesh)) return fail("a face of the mesh names a vertex the mesh does not have");
    // Tested ahead of contentFor so that a bad unit gets its own message, not the one about size.
    // An empty unit is let through to the package writer.
    if (format == MeshFormat::threeMf && !options.unit.empty() && !isThreeMfUnit(options.unit))
        return fail("the 3MF unit is not one of micron, millimeter, centimeter, inch, foot, meter");
    std::string content;
    if (!contentFor(format, mesh, options, content)) return fail("the file would reach the 4 GiB its format can count");
    if (!writeFileReplacing(options.path, content))
        return fail("the file could not be created, written or moved into place");
    return true;
}

bool exportMesh(int exporter, const DisplayMesh& mesh, const std::string& path, bool flag1, bool flag2,
                const std::string& text, const char** failure) {
    // The number is cast straight to MeshFormat below, so it is bounded first. A format numbered
    // above 10 stays out of reach until this limit is raised.
    if (exporter < 1 || exporter > 10) {
        if (failure != nullptr) *failure = "there is no exporter of that number";
        return false;
    }
    const auto format = static_cast<MeshFormat>(exporter);
    return exportMesh(format, mesh, commandExportOptions(format, path, flag1, flag2, text), failure);
}

} // namespace orvenna
