// Runs the library's floating-point code on fixed inputs and writes every result
// bit for bit, so that the Linux build and the 32-bit Windows build can be compared
// byte for byte:
//
//   numerics_probe <results file>
//
// The results file holds one line per case: a name and the values (doubles and
// floats as hexadecimal bit patterns, integers in decimal, texts in quotes). It is
// written in binary mode, so both platforms write the same bytes. The probe also
// writes the triangle dump of a fixed mesh to the library's own dump location
// (C:\Temp\su.txt on Windows, su.txt in $TMPDIR elsewhere), in the library's text
// mode. Several cases are chosen so that arithmetic in extended precision (the x87
// unit) or a different printf would change their result.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "export/gltf_export.h"
#include "export/zip_archive.h"
#include "geometry/box3.h"
#include "geometry/crt_rand.h"
#include "geometry/number_text.h"
#include "geometry/quaternion.h"
#include "geometry/scalar.h"
#include "geometry/vec3.h"
#include "mesh/display_mesh.h"
#include "mesh/triangle_dump.h"

namespace {

using namespace orvenna;

// Inputs pass through volatile so that the compiler cannot fold the arithmetic
// at build time: the probe measures the code the target runs.
double opaque(double v) {
    volatile double keep = v;
    return keep;
}

class Results {
public:
    void begin(const char* name) { text_ += name; }
    void end() { text_ += '\n'; }

    void add(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        addHex(bits, 16);
    }
    void add(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        addHex(bits, 8);
    }
    void add(std::int32_t v) { text_ += ' ' + std::to_string(v); }
    void add(const Vec3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void addText(const std::string& s) { text_ += " \"" + s + '"'; }
    template <class T>
    void addAll(const std::vector<T>& values) {
        for (const T& v : values) add(v);
    }

    template <class... T>
    void line(const char* name, const T&... values) {
        begin(name);
        (add(values), ...);
        end();
    }

    const std::string& text() const { return text_; }

private:
    void addHex(std::uint64_t bits, int digits) {
        static const char kDigits[] = "0123456789abcdef";
        text_ += ' ';
        for (int d = digits - 1; d >= 0; --d) text_ += kDigits[(bits >> (4 * d)) & 0xF];
    }
    std::string text_;
};

// "%g" of values where printf implementations part ways: ties at the sixth digit,
// exponent width, the switch to exponent form, subnormals, the extremes, -0, inf,
// and NaN with and without its sign bit.
void probeNumberText(Results& out) {
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3.0, 2.0 / 3.0, 100.0, 123456.0,
                             1234565.0, 1234575.0, 999999.5, 9999995.0, 1e-4, 1e-5, 0.00012345678,
                             2.5e-7, 1e100, 1e-300, 5e-324, 2.2250738585072014e-308,
                             std::numeric_limits<double>::max(), 100.0 * 0.57,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) {
        out.begin("format %g");
        out.add(v);
        out.addText(formatNumber("%g", opaque(v)));
        out.end();
    }
}

// Double roundings that extended precision would avoid, and the integer conversions.
void probeScalars(Results& out) {
    const double e = opaque(1.0 / 134217728.0); // 2^-27
    // (1 + e)(1 - e) - 1 = -2^-54 exactly, but 0 when each product is a double.
    out.line("dot rounding", dot(Vec3(1 + e, opaque(1.0), 0), Vec3(1 - e, opaque(-1.0), 0)));
    // 1e16 + 1 + 1 rounds back to 1e16 twice in doubles.
    out.line("sum rounding", (Vec3(opaque(1e16), 0, 0) + Vec3(opaque(1.0), 0, 0) + Vec3(opaque(1.0), 0, 0)).x);
    const double rounding[] = {0.49999999999999994, -0.49999999999999994, 0.5, -0.5, 2.5, -2.5,
                               2147483646.5, 2147483647.5, -2147483648.5, -2147483649.5, 1e300};
    for (double v : rounding) out.line("roundToInt", v, roundToInt(opaque(v)));
    const double truncation[] = {2147483647.9, 2147483648.0, -2147483648.9, -2147483649.0,
                                 -0.9, std::numeric_limits<double>::quiet_NaN()};
    for (double v : truncation) out.line("truncToInt32", v, truncToInt32(opaque(v)));
    out.line("minimum maximum", minimum(opaque(-0.0), 0.0), maximum(opaque(0.0), -0.0),
             minimum(opaque(1.0), 2.0), maximum(opaque(1.0), 2.0));
    // The support constant of the sphere field, from the runtime's pow and sqrt.
    const double root = 1.0 / std::sqrt(1.0 - std::pow(opaque(0.5), opaque(0.125)));
    out.line("pow sqrt support constant", root * root);
}

void probeVectors(Results& out) {
    const Vec3 a(opaque(0.1), opaque(-2.7), opaque(3.3));
    const Vec3 b(opaque(1e-3), opaque(5.5), opaque(-0.25));
    out.line("cross", cross(a, b));
    out.line("length", length(a), squaredLength(b));
    out.line("normalized", normalized(a), normalized(Vec3(opaque(1e-160), 0, opaque(1e-160))));
    out.line("componentMin componentMax", componentMin(a, b), componentMax(a, b));

    const double h = opaque(0.7071067811865476); // cos and sin of 45 degrees
    const Quaternion q(h, opaque(0.1), 0, h);
    const Vec3 turned = rotate(q, Vec3(1, 0, 0));
    out.line("rotate", turned, rotate(conjugate(q), turned));
    const Quaternion p = hamilton(q, Quaternion(opaque(0.3), 0.4, -0.5, 0.6));
    out.line("hamilton", p.w, p.x, p.y, p.z);

    Box3 box;
    box.addPoints({a, b, Vec3(opaque(-1.25), 0.5, 7.0)});
    const Box3 g = grown(box, Vec3(opaque(-0.1), 0.2, 0.3));
    const Box3 s = scaledAboutCentre(box, opaque(1.1), 0.9, 1.0 / 3.0);
    out.line("box", box.min, box.max, box.centre(), g.min, g.max, s.min, s.max);
}

void probeRand(Results& out) {
    resetCrtRand();
    out.begin("crtRand");
    for (int i = 0; i < 12; ++i) out.add(static_cast<std::int32_t>(crtRand()));
    out.end();
}

// A square pyramid with a quad base, one vertex doubled within the weld distance.
DisplayMesh pyramid() {
    DisplayMesh m;
    m.positions = {Vec3(0, 0, 0),   Vec3(1.1, 0, 0),    Vec3(1.1, 0, 0.9),       Vec3(0, 0, 0.9),
                   Vec3(0.55, 1.3, 0.45), Vec3(0.55 + 3e-5, 1.3, 0.45 - 2e-5)};
    m.triangles = {{0, 4, 1}, {1, 5, 2}, {2, 4, 3}, {3, 4, 0}};
    m.quads = {Quad(0, 1, 2, 3)};
    m.texCoords = {Vec3(0, 0, 0),   Vec3(1, 0, 0),  Vec3(1, 1, 0),
                   Vec3(0, 1, 0),   Vec3(0.5, 0.5, 0), Vec3(0.5, 0.5, 0)};
    return m;
}

void probeMesh(Results& out) {
    DisplayMesh m = pyramid();
    computeNormals(m);
    out.begin("normals");
    out.addAll(m.triangleNormals);
    out.addAll(m.quadNormals);
    out.addAll(m.vertexNormals);
    out.end();
    transform(m, Vec3(opaque(-0.3), 0.25, 2.0), 0.37f);
    out.begin("transformed");
    out.addAll(m.positions);
    out.addAll(m.texCoords);
    out.end();
    weldCoincidentVertices(m);
    out.begin("welded");
    out.addAll(m.positions);
    out.add(static_cast<std::int32_t>(m.triangles.size()));
    out.end();
    out.begin("dump written");
    out.add(static_cast<std::int32_t>(dumpTriangles(m)));
    out.end();
}

// The glb writer turns each 0..255 sRGB colour byte linear with the runtime's pow,
// whose last bit differs between the platforms for some arguments: a mesh holding
// every byte in every channel must still give the same file (its size and CRC-32).
void probeGlbColours(Results& out) {
    DisplayMesh m;
    for (std::int32_t i = 0; i < 256; ++i) {
        m.positions.emplace_back(i, i % 7, 0);
        m.red.push_back(i);
        m.green.push_back(255 - i);
        m.blue.push_back((i * 37) % 256);
    }
    m.triangles = {{0, 1, 2}};
    std::string glb;
    const bool written = glbContent(m, glb);
    out.line("glb every colour byte", static_cast<std::int32_t>(written), static_cast<std::int32_t>(glb.size()),
             static_cast<std::int32_t>(crc32(glb)));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: numerics_probe <results file>\n");
        return 2;
    }
    Results out;
    probeNumberText(out);
    probeScalars(out);
    probeVectors(out);
    probeRand(out);
    probeMesh(out);
    probeGlbColours(out);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    const std::string& text = out.text();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
