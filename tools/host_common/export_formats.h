#pragma once

#include <string>
#include <vector>

#include "designer_library.h"

namespace orvenna {

// The options of the library's ten exporters, as the hosts offer them. Each format
// reads only its own (ExportFormat::options names them).
struct ExportOptions {
    bool normals = false; // .obj, .ply: vertex normals
    bool colours = false; // .obj: vertex colours; .3mf: a colour group
    bool binary = false;  // .ply, .stl: binary rather than text
    bool zUp = false;     // .dae: the model turned z-up
    bool onPlate = false; // .3mf: lowest point on the build plate, centred
    std::string name;     // .obj: object name
    std::string comment;  // .ply: comment line
    std::string author;   // .dae: the contributor's author
    std::string unit;     // .3mf: "micron" ... "meter"; empty for millimeter
};

// One of the library's exporters: the file name extension it is chosen by (lower
// case, no dot), its number (ExportMesh1 .. ExportMesh10), a short description, the
// options it reads, by their command-line names ("--normals", "--name", ...), and the
// call of its entry point with those options in the entry point's argument order.
struct ExportFormat {
    const char* extension;
    int exporter;
    const char* description;
    std::vector<const char*> options;
    void (*run)(const DesignerApi& api, const ExportOptions& options, const char* path);
};

// The ten formats, in the order of their exporters: the one table of the formats that
// the command line, the studio and their messages read (Python's _EXPORTERS is
// compared with it by a test that exports every format through both).
const std::vector<ExportFormat>& exportFormats();

// The extensions of every format for a message, ".obj .ply ... .dxf or .3mf".
std::string exportExtensionsText();

// The format for a file name extension (lower case, no dot); null when none.
const ExportFormat* exportFormatFor(const std::string& extension);

// The units the 3MF exporter knows ("micron", "millimeter", ... "meter"); an empty
// unit means millimeter.
const std::vector<const char*>& exportUnits();

// Calls the format's exporter (format.run) on the scene's gathered mesh, writing
// path, with the options the format reads. The library reports a failure through its
// error flag.
void runExporter(const DesignerApi& api, const ExportFormat& format, const ExportOptions& options,
                 const char* path);

} // namespace orvenna
