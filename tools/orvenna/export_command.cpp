// orvenna export: the sketch's mesh through one of the library's ten exporters,
// chosen by the output file's extension.
#include <iostream>

#include "commands.h"
#include "scene_loading.h"
#include "session.h"

namespace orvenna {

namespace {

const char* const kExportUsage =
    "usage: orvenna export SKETCH -o OUT.EXT [--final] [format options] [--library FILE]\n"
    "\n"
    "Builds the sketch and writes its mesh (every group) in the format of the\n"
    "file's extension:\n"
    "  .obj  Wavefront OBJ     --normals  --colours  --name TEXT (object name)\n"
    "  .ply  PLY               --binary  --normals  --comment TEXT\n"
    "  .stl  STL, z up         --binary\n"
    "  .off  OFF\n"
    "  .wrl  VRML97\n"
    "  .glb  glTF 2.0 binary\n"
    "  .dae  COLLADA 1.4.1     --z-up  --author TEXT\n"
    "  .x3d  X3D 3.3 (XML)\n"
    "  .dxf  DXF R12, z up\n"
    "  .3mf  3MF, z up         --colours  --on-plate  --unit UNIT\n"
    "        (UNIT: micron, millimeter, centimeter, inch, foot, meter; default millimeter)\n"
    "\n"
    "  -o, --output FILE   the file to write\n"
    "  --final             build the final surfaces first (differences and\n"
    "                      intersections carved); otherwise the previews\n"
    "  --library FILE      the library to load (default: $ORVENNA_LIBRARY, else\n"
    "                      libOrvennaDesigner.so beside this program, else the\n"
    "                      dynamic loader's search path)\n"
    "\n"
    "Exit codes: 0 done, 1 library failure, 2 wrong command line, 3 bad sketch,\n"
    "4 output not writable.\n";

struct ExportFormat {
    const char* extension;
    int exporter;
    std::vector<const char*> options; // the format options it accepts
};

const std::vector<ExportFormat>& exportFormats() {
    static const std::vector<ExportFormat> formats = {
        {"obj", 1, {"--normals", "--colours", "--name"}},
        {"ply", 2, {"--binary", "--normals", "--comment"}},
        {"stl", 3, {"--binary"}},
        {"off", 4, {}},
        {"wrl", 5, {}},
        {"glb", 6, {}},
        {"dae", 7, {"--z-up", "--author"}},
        {"x3d", 8, {}},
        {"dxf", 9, {}},
        {"3mf", 10, {"--colours", "--on-plate", "--unit"}},
    };
    return formats;
}

const std::vector<OptionSpec>& exportOptions() {
    static const std::vector<OptionSpec> specs = {
        {"--output", "-o", true},
        kFinalOption,
        kLibraryOption,
        kHelpOption,
        {"--normals", nullptr, false},
        {"--colours", nullptr, false},
        {"--binary", nullptr, false},
        {"--z-up", nullptr, false},
        {"--on-plate", nullptr, false},
        {"--name", nullptr, true},
        {"--comment", nullptr, true},
        {"--author", nullptr, true},
        {"--unit", nullptr, true},
    };
    return specs;
}

const ExportFormat& formatOf(const std::string& path) {
    const std::string ext = lowerCaseExtension(path);
    for (const ExportFormat& format : exportFormats())
        if (ext == format.extension) return format;
    throw CliError(kExitUsage,
                   "cannot tell the format of " + path +
                       ": the extension must be one of .obj .ply .stl .off .wrl .glb .dae .x3d .dxf .3mf");
}

// Every format option given must be one the format accepts.
void checkFormatOptions(const ParsedArguments& args, const ExportFormat& format) {
    for (const OptionSpec& known : exportOptions()) {
        const std::string name = known.name;
        if (!args.has(name) || name == "--output" || name == "--final" || name == "--library" ||
            name == "--help")
            continue;
        bool accepted = false;
        for (const char* option : format.options)
            accepted = accepted || name == option;
        if (accepted) continue;
        std::string takers;
        for (const ExportFormat& other : exportFormats())
            for (const char* option : other.options)
                if (name == option) takers += std::string(takers.empty() ? "" : ", ") + "." + other.extension;
        throw CliError(kExitUsage, name + " does not apply to ." + format.extension +
                                       " files (it applies to " + takers + ")");
    }
    if (args.has("--unit")) {
        const std::string unit = args.value("--unit");
        bool known = unit.empty();
        for (const char* name : {"micron", "millimeter", "centimeter", "inch", "foot", "meter"})
            known = known || unit == name;
        if (!known)
            throw CliError(kExitUsage, "unknown unit \"" + unit +
                                           "\" (known: micron, millimeter, centimeter, inch, foot, meter)");
    }
}

void runExporter(const DesignerApi& api, const ExportFormat& format, const ParsedArguments& args,
                 const char* path) {
    const bool normals = args.has("--normals"), colours = args.has("--colours"),
               binary = args.has("--binary");
    switch (format.exporter) {
    case 1:
        api.ExportMesh1(path, normals, colours, args.value("--name").c_str());
        break;
    case 2:
        api.ExportMesh2(path, binary, normals, args.value("--comment").c_str());
        break;
    case 3:
        api.ExportMesh3(path, binary);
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
        api.ExportMesh7(path, args.has("--z-up"), args.value("--author").c_str());
        break;
    case 8:
        api.ExportMesh8(path);
        break;
    case 9:
        api.ExportMesh9(path);
        break;
    case 10:
        api.ExportMesh10(path, colours, args.has("--on-plate"), args.value("--unit").c_str());
        break;
    }
}

} // namespace

int runExportCommand(const std::vector<std::string>& argv) {
    const ParsedArguments args = parseArguments(argv, exportOptions(), "export");
    if (args.has("--help")) {
        std::cout << kExportUsage;
        return kExitSuccess;
    }
    const std::string& sketchPath = sketchOperand(args, "export");
    const std::string output = outputOperand(args, "export");
    const ExportFormat& format = formatOf(output);
    checkFormatOptions(args, format);
    const Sketch sketch = readSketchOrFail(sketchPath);
    { PendingOutput probe(output); } // fails early when the folder is not writable

    auto library = openLibrary(args);
    const DesignerApi& api = library->api();
    loadSketch(api, sketch, &std::cerr);
    if (args.has("--final")) buildFinalSurfaces(api, strokeCount(sketch), &std::cerr);
    runExporter(api, format, args, output.c_str());
    if (api.TakeErrorFlag())
        throw CliError(kExitOutputFailure,
                       "cannot write " + output + ": the library's exporter reported a failure");
    std::cout << "wrote " << output << "\n";
    return kExitSuccess;
}

} // namespace orvenna
