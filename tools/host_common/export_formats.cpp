/*
 * Describes the export formats in one table and calls the matching library exporter. A format
 * found by exportFormatFor is passed to runExporter, which picks the entry point by its exporter
 * number.
 */
#include "export_formats.h"

namespace orvenna {

const std::vector<ExportFormat>& exportFormats() {
    // The second value must match a case in runExporter: "ply" carries 2, so it reaches
    // ExportMesh2. Being static, the table keeps pointers to its elements valid after a lookup
    // returns.
    static const std::vector<ExportFormat> formats = {
        {"obj", 1, "Wavefront OBJ", {"--normals", "--colours", "--name"}},
        {"ply", 2, "PLY", {"--binary", "--normals", "--comment"}},
        {"stl", 3, "STL, z up", {"--binary"}},
        {"off", 4, "OFF", {}},
        {"wrl", 5, "VRML97", {}},
        {"glb", 6, "glTF 2.0 binary", {}},
        {"dae", 7, "COLLADA 1.4.1", {"--z-up", "--author"}},
        {"x3d", 8, "X3D 3.3 (XML)", {}},
        {"dxf", 9, "DXF R12, z up", {}},
        {"3mf", 10, "3MF, z up", {"--colours", "--on-plate", "--unit"}},
    };
    return formats;
}

const ExportFormat* exportFormatFor(const std::string& extension) {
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
    // Each case passes only the options its exporter takes; others set in o are ignored without
    // notice. A number with no case exports nothing.
    switch (format.exporter) {
    case 1:
        api.ExportMesh1(path, o.normals, o.colours, o.name.c_str());
        break;
    case 2:
        api.ExportMesh2(path, o.binary, o.normals, o.comment.c_str());
        break;
    case 3:
        api.ExportMesh3(path, o.binary);
        break;
    case 4:
        api.ExportMesh4(path);
        break;
    case 5:
        api.ExportMesh5(path);
        break;
    case 6:
        api.ExportMesh6(path);
        break;
    case 7:
        api.ExportMesh7(path, o.zUp, o.author.c_str());
        break;
    case 8:
        api.ExportMesh8(path);
        break;
    case 9:
        api.ExportMesh9(path);
        break;
    case 10:
        api.ExportMesh10(path, o.colours, o.onPlate, o.unit.c_str());
        break;
    }
}

} // namespace orvenna
