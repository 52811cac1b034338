/*
 * Keeps one table that ties each file name extension to its exporter call, and answers lookups
 * from it. A host finds a format with exportFormatFor and passes it to runExporter, which calls
 * the row's function with the options that format reads. The table and the unit list are built on
 * first use and then stay unchanged, so references and pointers into them remain valid while the
 * program runs.
 */
#include "export_formats.h"

namespace orvenna {

const std::vector<ExportFormat>& exportFormats() {
    using Api = const DesignerApi&;
    using Options = const ExportOptions&;
    // The lambdas capture nothing, as they must to convert to the plain function pointer run. Each
    // passes its options in its entry point's own order, so a new option needs both the name in
    // the list and the argument in the call.
    static const std::vector<ExportFormat> formats = {
        {"obj", 1, "Wavefront OBJ", {"--normals", "--colours", "--name"},
         [](Api api, Options o, const char* path) { api.ExportMesh1(path, o.normals, o.colours, o.name.c_str()); }},
        {"ply", 2, "PLY", {"--binary", "--normals", "--comment"},
         [](Api api, Options o, const char* path) { api.ExportMesh2(path, o.binary, o.normals, o.comment.c_str()); }},
        {"stl", 3, "STL, z up", {"--binary"}, [](Api api, Options o, const char* path) { api.ExportMesh3(path, o.binary); }},
        {"off", 4, "OFF", {}, [](Api api, Options, const char* path) { api.ExportMesh4(path); }},
        {"wrl", 5, "VRML97", {}, [](Api api, Options, const char* path) { api.ExportMesh5(path); }},
        {"glb", 6, "glTF 2.0 binary", {}, [](Api api, Options, const char* path) { api.ExportMesh6(path); }},
        {"dae", 7, "COLLADA 1.4.1", {"--z-up", "--author"},
         [](Api api, Options o, const char* path) { api.ExportMesh7(path, o.zUp, o.author.c_str()); }},
        {"x3d", 8, "X3D 3.3 (XML)", {}, [](Api api, Options, const char* path) { api.ExportMesh8(path); }},
        {"dxf", 9, "DXF R12, z up", {}, [](Api api, Options, const char* path) { api.ExportMesh9(path); }},
        {"3mf", 10, "3MF, z up", {"--colours", "--on-plate", "--unit"},
         [](Api api, Options o, const char* path) { api.ExportMesh10(path, o.colours, o.onPlate, o.unit.c_str()); }},
    };
    return formats;
}

std::string exportExtensionsText() {
    const std::vector<ExportFormat>& formats = exportFormats();
    std::string text;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // With ten formats, i = 9 gives " or " before the last extension and i = 1 to 8 give a
        // space; the first gets no separator.
        if (i > 0) text += i + 1 == formats.size() ? " or " : " ";
        text += std::string(".") + formats[i].extension;
    }
    return text;
}

const ExportFormat* exportFormatFor(const std::string& extension) {
    // The comparison is exact, so "obj" finds a row while "OBJ" and ".obj" give null.
    for (const ExportFormat& format : exportFormats())
        if (extension == format.extension) return &format;
    return nullptr;
}

const std::vector<const char*>& exportUnits() {
    static const std::vector<const char*> units = {"micron", "millimeter", "centimeter",
                                                   "inch",   "foot",       "meter"};
    return units;
}

void runExporter(const DesignerApi& api, const ExportFormat& format, const ExportOptions& o,
                 const char* path) {
    format.run(api, o, path);
}

} // namespace orvenna
