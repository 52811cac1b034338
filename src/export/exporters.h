#pragma once

#include <cstdint>
#include <string>

#include "mesh/display_mesh.h"

namespace orvenna {

// The ten formats, numbered as their commands ExportMesh1 .. ExportMesh10. (Named
// MeshFormat, not ExportFormat: the hosts' table of formats has that name in the same
// namespace, and the tests and benchmarks link both.)
enum class MeshFormat : std::int32_t {
    obj = 1,
    ply = 2,
    stl = 3,
    off = 4,
    vrml97 = 5,
    glb = 6,
    collada = 7,
    x3d = 8,
    dxf = 9,
    threeMf = 10,
};

// Where and how an export writes; each format reads only its own options.
struct MeshExportOptions {
    std::string path;
    bool vertexNormals = false; // OBJ vn lines and faces a//a; PLY nx ny nz
    bool vertexColours = false; // OBJ v x y z r g b; 3MF a colour group
    bool binary = false;        // PLY binary little-endian; STL binary
    bool zUp = false;           // COLLADA Z_UP, the model turned
    bool onBuildPlate = false;  // 3MF lowest point at z = 0, centred on x = y = 0
    std::string objectName;     // OBJ "o" line (none when empty)
    std::string comment;        // PLY comment line
    std::string author;         // COLLADA contributor's author
    std::string unit;           // 3MF unit (empty: millimeter)
};

// The ten mesh exporters behind ExportMesh1 .. ExportMesh10. Each writes the whole
// mesh it is given (the gathered mesh of all groups): positions, triangles and
// quads, and the per-vertex colours (0..255) and normals where the mesh holds them
// completely. Formats that are z-up by convention receive the model turned from
// y-up to z-up, (x, y, z) -> (x, -z, y); the others keep the model's own axes.
//
// | k  | format                     | flag1                     | flag2                   | text          |
// |----|----------------------------|---------------------------|-------------------------|---------------|
// | 1  | Wavefront OBJ              | vertex normals (vn, a//a) | vertex colours (0..1)   | object name   |
// | 2  | PLY                        | binary little-endian      | normals (nx ny nz)      | comment line  |
// | 3  | STL, z-up                  | binary                    | -                       | -             |
// | 4  | OFF                        | -                         | -                       | -             |
// | 5  | VRML97 (VRML 2.0)          | -                         | -                       | -             |
// | 6  | glTF 2.0 binary (.glb)     | -                         | -                       | -             |
// | 7  | COLLADA 1.4.1              | Z_UP (model turned)       | -                       | author        |
// | 8  | X3D 3.3, XML encoding      | -                         | -                       | -             |
// | 9  | DXF R12, ASCII, z-up       | -                         | -                       | -             |
// | 10 | 3MF, z-up                  | vertex colours            | place on the build plate| unit          |
//
// OBJ: "o" line only for a non-empty name, as one token (blanks become "_"). PLY:
// colours (uchar red, green, blue) whenever the mesh has them. STL: quads split
// (0, 1, 2), (0, 2, 3), facet normals. OFF: triangles and quads. VRML97 and X3D:
// IndexedFaceSet with per-vertex Color and Normal. glb: one mesh, POSITION with
// min/max, NORMAL (left out unless every normal is a unit vector), COLOR_0 (linear,
// as glTF defines it), 32-bit indices, quads split, generator "Orvenna Designer".
// COLLADA: author in the asset's contributor, valid against the 1.4.1 schema, one
// polylist of triangles and quads. DXF: one 3DFACE per face on layer 0.
// 3MF: colours as a colour group of the materials extension (p1/p2/p3 per
// triangle); the build plate puts the lowest point at z = 0 and centres x and y on
// 0; unit "micron", "millimeter", "centimeter", "inch", "foot" or "meter", empty
// meaning millimeter. The 3MF package is a zip of stored entries with CRC-32.
// Numbers are written in the C locale, each reading back to the same 32-bit float.
// COLLADA and 3MF files carry the time of the export (exportStamp: SOURCE_DATE_EPOCH
// fixes it, so that the same mesh gives the same bytes).
// A mesh without faces gives a valid empty file of every format.

// The named options of the command ExportMesh<k>: its flag1, flag2 and text read as
// the table above says (the C interface's arguments stop here).
MeshExportOptions commandExportOptions(MeshFormat format, const std::string& path, bool flag1, bool flag2,
                                       const std::string& text);

// Writes mesh in format with its options. The file is written beside the target
// under a temporary name and renamed into place only when complete. Returns false,
// and leaves any existing file untouched, when an option is invalid (a 3MF unit), a
// face names a vertex the mesh does not have, or the file cannot be written; then
// *failure (when not null) receives a constant text naming which.
bool exportMesh(MeshFormat format, const DisplayMesh& mesh, const MeshExportOptions& options,
                const char** failure = nullptr);

// The command's form: writes mesh with exporter k (1..10) to path, with flags and
// text as the table above (commandExportOptions). The file is written beside the target under a temporary name and renamed
// into place only when complete. Returns false, and leaves any existing file at path
// untouched, when k is not 1..10, an option is invalid (a 3MF unit), a face names a
// vertex the mesh does not have, or the file cannot be written. When it returns
// false and failure is not null, *failure receives a constant text naming which.
bool exportMesh(int exporter, const DisplayMesh& mesh, const std::string& path, bool flag1, bool flag2,
                const std::string& text, const char** failure = nullptr);

} // namespace orvenna
