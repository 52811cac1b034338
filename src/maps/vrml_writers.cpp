/*
 * Turns a mesh, a raster or three polylines into VRML text files. Each writer opens its file,
 * emits a point list and then index lists that refer to those points by position, so the order of
 * the points fixes the numbers used afterwards. Text goes through TextFile, which collects write
 * failures until close reports them: writeMeshVrml turns a failure into an exception, the other
 * two into false. Only the polyline writer depends on the diagnostic switch.
 */
#include "maps/vrml_writers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "geometry/number_text.h"
#include "mesh/diagnostic_file.h"
#include "simplify/adjacency_mesh.h"


namespace orvenna {

namespace {

std::int32_t gDiagnosticSwitch = -1;

// Text pieces into an open file; remembers whether every write succeeded and closes
// the file on every path.
class TextFile {
public:
    explicit TextFile(std::FILE* file) : file_(file) {}
    // Not copyable, since two owners would close the same file twice.
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile() {
        // Reached with an open file only when close() was not called, for instance when building a
        // string throws.
        if (file_ != nullptr) std::fclose(file_);
    }

    void put(const char* text) {
        // After the first failure later pieces are skipped, so callers need not check each put.
        if (ok_ && std::fputs(text, file_) < 0) ok_ = false;
    }
    void put(const std::string& text) { put(text.c_str()); }

    // Closes the file; true when every write and the close succeeded.
    bool close() {
        // Closing flushes buffered text, so a full disk may show only here. The pointer is then
        // cleared to keep the destructor from closing again; no put may follow.
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok_ && closed;
    }

private:
    std::FILE* file_;
    bool ok_ = true;
};

// "%g" keeps six significant digits: 0.123456789 becomes 0.123457.
std::string number(double v) { return formatNumber("%g", v); }
std::string index(long long i) { return std::to_string(i); }

// "  %g %g %g,\n"
std::string pointLine(double x, double y, double z) {
    return "  " + number(x) + " " + number(y) + " " + number(z) + ",\n";
}

// "  %d, %d, %d, -1,\n"
std::string triangleLine(long long a, long long b, long long c) {
    // The -1 ends one face in a VRML index list, so triangles and quads can share the list.
    return "  " + index(a) + ", " + index(b) + ", " + index(c) + ", -1,\n";
}

// "  %d, %d, %d, %d, -1,\n"
std::string quadLine(long long a, long long b, long long c, long long d) {
    return "  " + index(a) + ", " + index(b) + ", " + index(c) + ", " + index(d) + ", -1,\n";
}

// "  %d, %d, -1, \n"
std::string segmentLine(long long a, long long b) { return "  " + index(a) + ", " + index(b) + ", -1, \n"; }

} // namespace

std::int32_t diagnosticSwitch() { return gDiagnosticSwitch; }
void setDiagnosticSwitch(std::int32_t value) { gDiagnosticSwitch = value; }

std::string polylineVrmlPath() { return diagnosticPath("polylines.wrl"); }

void writeMeshVrml(const std::string& path) {
    // Must come before the points are written, as it sets the outputIndex values read below. It
    // also runs when the file then cannot be opened.
    renumberUsedVertices();
    const AdjacencyMesh& mesh = workingMesh();
    std::FILE* opened = std::fopen(path.c_str(), "w");
    if (opened == nullptr) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    TextFile out(opened);
    out.put("#VRML V1.0 ascii\nSeparator {\nCoordinate3 {\npoint [\n");
    for (const MeshVertex& v : mesh.vertices) {
        // Unused vertices (-1) are left out, so list positions follow the output numbers. With
        // numbers 0, -1, 1, 2 three points are written, and a face on vertices 0, 2, 3 becomes 0,
        // 1, 2.
        if (v.outputIndex != -1) out.put(pointLine(v.position.x, v.position.y, v.position.z));
    }
    out.put("]\n}\nIndexedFaceSet {\ncoordIndex [\n");
    auto outputNumber = [&](std::int32_t vertex) {
        return mesh.vertices[static_cast<std::size_t>(vertex)].outputIndex;
    };
    for (const MeshFace* f : mesh.faceList)
        out.put(triangleLine(outputNumber(f->a), outputNumber(f->b), outputNumber(f->c)));
    for (const Quad& q : mesh.quadList)
        out.put(quadLine(outputNumber(q[0]), outputNumber(q[1]), outputNumber(q[2]), outputNumber(q[3])));
    out.put("]\n}\n}\n");
    // A generic EIO, because close() tells only that some write failed, not which error it met.
    if (!out.close()) throw std::system_error(EIO, std::generic_category(), "cannot write " + path);
}

bool writeRasterVrml(const RasterMap& raster, const std::string& path) {
    std::FILE* opened = std::fopen(path.c_str(), "w");
    if (opened == nullptr) return false;
    TextFile out(opened);
    const std::int32_t w = raster.width();
    const std::int32_t h = raster.height();
    out.put("#VRML V1.0 ascii\n\nSeparator\n{\nCoordinate3\n{\npoint [\n");
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // Points come out in pixel index order, so the point number equals x + y * w. With w =
            // 4 the x values are 0, 0.25, 0.5 and 0.75; 1 is not reached.
            out.put(pointLine(static_cast<double>(x) / w, static_cast<double>(y) / h,
                              10 * raster.pixel(x + y * w)));
        }
    }
    out.put("]\n}\nIndexedFaceSet\n{\ncoordIndex [\n");
    for (long long y = 0; y <= static_cast<long long>(h) - 2; ++y) {
        for (long long x = 0; x <= static_cast<long long>(w) - 2; ++x) {
            // Goes around the block's four corners: for w = 4, x = 1, y = 0 the quad is 1, 5, 6,
            // 2. A raster with a single row or column gets points but no quads.
            out.put(quadLine(x + y * w, x + (y + 1) * w, x + 1 + (y + 1) * w, x + 1 + y * w));
        }
    }
    out.put("]\n}\n}\n");
    return out.close();
}

bool writePolylinesVrml(const std::vector<Vec3>& a, const std::vector<Vec3>& b, const std::vector<Vec3>& c) {
    if (gDiagnosticSwitch == -1) return true;
    const std::size_t n = a.size();
    // Checked before opening, so a mismatch leaves an existing file untouched. Extra points in b
    // or c are ignored.
    if (b.size() < n || c.size() < n) return false;
    std::FILE* opened = openDiagnosticFile(polylineVrmlPath());
    if (opened == nullptr) return false;
    TextFile out(opened);
    out.put("#VRML V1.0 ascii\n\nSeparator\n{\n\nCoordinate3\n{\npoint\n[\n");
    for (std::size_t i = 0; i < n; ++i) {
        // One text line carries three points, which gives the numbers 3i, 3i + 1 and 3i + 2 used
        // by the segments.
        out.put("  " + number(a[i].x) + " " + number(a[i].y) + " " + number(a[i].z) + ", " + number(b[i].x) +
                " " + number(b[i].y) + " " + number(b[i].z) + ", " + number(c[i].x) + " " + number(c[i].y) +
                " " + number(0.01) + ",\n");
    }
    out.put("]\n}\n\nInfo { }\n\n\nIndexedLineSet\n{\ncoordIndex\n[\n");
    const auto count = static_cast<long long>(n);
    for (long long i = 0; i < count; ++i)
        out.put(segmentLine(3 * i, 3 * i + 1));
    // The remainder closes each loop: with 4 points, i = 3 joins point 9 to point 0. For empty
    // input the loops do not run, so there is no remainder by zero.
    for (long long i = 0; i < count; ++i)
        out.put(segmentLine(3 * i, 3 * ((i + 1) % count)));
    for (long long i = 0; i < count; ++i)
        out.put(segmentLine(3 * i + 1, 3 * ((i + 1) % count) + 1));
    for (long long i = 0; i < count; ++i)
        out.put(segmentLine(3 * i + 2, 3 * ((i + 1) % count) + 2));
    out.put("]\n}\n}\n");
    return out.close();
}

} // namespace orvenna
