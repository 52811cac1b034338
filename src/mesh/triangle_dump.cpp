/*
 * Writes a mesh's triangles as text, one line each, to a diagnostic file; quads are left out. The
 * folder is created first, then the file is opened, filled and closed.
 */
#include "mesh/triangle_dump.h"

#include <cstdio>

#include "geometry/number_text.h"
#include "mesh/diagnostic_file.h"

namespace orvenna {

namespace {

// Scales by 100 and swaps axes, with z negated in second place: (1, 2, 3) gives 100, -300, 200,
// followed by two zeros.
void writeCorner(std::string& line, const Vec3& p) {
    line += formatNumber("%g", 100.0 * p.x);
    line += ' ';
    line += formatNumber("%g", -100.0 * p.z);
    line += ' ';
    line += formatNumber("%g", 100.0 * p.y);
    line += " 0 0";
}

} // namespace

std::string triangleDumpPath() { return diagnosticPath("su.txt"); }

bool dumpTrianglesTo(const DisplayMesh& mesh, const std::string& folder, const std::string& path) {
    makeDiagnosticFolder(folder); // an existing folder is fine; a failure shows at the open
    std::FILE* file = openDiagnosticFile(path);
    if (file == nullptr) return false;
    bool ok = true;
    std::string line;
    for (const Triangle& t : mesh.triangles) {
        line.clear();
        writeCorner(line, mesh.positions[t.a]);
        line += ' ';
        writeCorner(line, mesh.positions[t.b]);
        line += ' ';
        writeCorner(line, mesh.positions[t.c]);
        line += '\n';
        if (std::fputs(line.c_str(), file) < 0) {
            ok = false;
            break;
        }
    }
    // Runs after a failed write too, so the file is always released. Output is buffered, so a
    // write error may only show up here and must count as failure.
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

bool dumpTriangles(const DisplayMesh& mesh) {
    return dumpTrianglesTo(mesh, diagnosticFolder(), triangleDumpPath());
}

} // namespace orvenna
