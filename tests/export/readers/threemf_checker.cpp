// Reads a 3MF package with lib3mf and prints what it found, one "key value" per
// line, for the export tests to compare with what was written:
//   warnings N / warning TEXT    reader warnings
//   unit NAME                    the model's unit
//   builditems N                 build items
//   objects N                    mesh objects
//   vertices N / triangles N     totals over the mesh objects
//   manifold 0|1                 every mesh object manifold and consistently oriented
//   min X Y Z / max X Y Z        box of all vertices (when there are any)
//   colouredtriangles N          triangles whose property is a colour
//   vertexcolour I RRGGBB        colour of vertex I as its triangles name it
//   colourconflicts N            vertices that triangles give different colours
// Exit status 0 when the file was read, 1 when lib3mf refused it (error on stderr).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Model/COM/NMR_DLLInterfaces.h"

using namespace NMR;

namespace {

// Returns true on failure, so that callers can write "if (failed(...)) return 1". instance is the
// object asked for the error text; it is null for the very first call, when no object exists yet,
// and the message then falls back to "no message".
bool failed(PLib3MFBase* instance, LIB3MFRESULT result, const char* what) {
    if (result == LIB3MF_OK) return false;
    DWORD code = 0;
    LPCSTR message = nullptr;
    if (instance != nullptr) lib3mf_getlasterror(instance, &code, &message);
    std::fprintf(stderr, "lib3mf: %s failed (0x%08x): %s\n", what, static_cast<unsigned>(result),
                 message != nullptr ? message : "no message");
    return true;
}

// The spellings are those of the 3MF unit attribute, hence "micron" for the micrometre constant.
const char* unitName(DWORD unit) {
    switch (unit) {
    case MODELUNIT_MICROMETER: return "micron";
    case MODELUNIT_MILLIMETER: return "millimeter";
    case MODELUNIT_CENTIMETER: return "centimeter";
    case MODELUNIT_INCH: return "inch";
    case MODELUNIT_FOOT: return "foot";
    case MODELUNIT_METER: return "meter";
    default: return "unknown";
    }
}

} // namespace

// Opens the package, prints warnings, unit and build items, then walks the mesh objects once to
// gather totals that are printed after the loop. Wrong usage gives status 2, which keeps it apart
// from the 1 of a failed library call.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.3mf\n", argv[0]);
        return 2;
    }
    PLib3MFModel* model = nullptr;
    if (failed(nullptr, lib3mf_createmodel(&model), "createmodel")) return 1;
    PLib3MFModelReader* reader = nullptr;
    if (failed(model, lib3mf_model_queryreader(model, "3mf", &reader), "queryreader")) return 1;
    // Strict mode has to be on before the file is read, because it governs how the reader treats
    // what it meets while parsing.
    lib3mf_reader_setstrictmodeactive(reader, true);
    if (failed(reader, lib3mf_reader_readfromfileutf8(reader, argv[1]), "readfromfile")) return 1;

    DWORD warnings = 0;
    lib3mf_reader_getwarningcount(reader, &warnings);
    std::printf("warnings %u\n", static_cast<unsigned>(warnings));
    for (DWORD i = 0; i < warnings; ++i) {
        // Zeroed for each warning, so a call that fills in nothing prints an empty text and not
        // the previous warning.
        char buffer[1024] = {0};
        DWORD code = 0;
        ULONG needed = 0;
        lib3mf_reader_getwarningutf8(reader, i, &code, buffer, sizeof buffer, &needed);
        std::printf("warning %u %s\n", static_cast<unsigned>(code), buffer);
    }

    DWORD unit = 0;
    lib3mf_model_getunit(model, &unit);
    std::printf("unit %s\n", unitName(unit));

    PLib3MFModelBuildItemIterator* items = nullptr;
    if (failed(model, lib3mf_model_getbuilditems(model, &items), "getbuilditems")) return 1;
    int itemCount = 0;
    // more is set by each movenext call; the loops stop at the end of the list or at the first
    // call that fails.
    BOOL more = false;
    while (lib3mf_builditemiterator_movenext(items, &more) == LIB3MF_OK && more) ++itemCount;
    std::printf("builditems %d\n", itemCount);

    PLib3MFModelResourceIterator* objects = nullptr;
    if (failed(model, lib3mf_model_getmeshobjects(model, &objects), "getmeshobjects")) return 1;
    int objectCount = 0;
    unsigned long vertexTotal = 0, triangleTotal = 0, coloured = 0;
    // Starts true and can only fall to false, so one bad object decides the result, and a package
    // without mesh objects reports 1.
    bool manifold = true;
    bool anyVertex = false;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    double volume = 0;
    // Keyed by the vertex number across all objects. The map is sorted, so the vertexcolour lines
    // come out in ascending order.
    std::map<unsigned long, unsigned> vertexColour;
    unsigned long conflicts = 0;
    while (lib3mf_resourceiterator_movenext(objects, &more) == LIB3MF_OK && more) {
        PLib3MFModelResource* resource = nullptr;
        if (failed(objects, lib3mf_resourceiterator_getcurrent(objects, &resource), "getcurrent")) return 1;
        ++objectCount;
        DWORD vertices = 0, triangles = 0;
        lib3mf_meshobject_getvertexcount(resource, &vertices);
        lib3mf_meshobject_gettrianglecount(resource, &triangles);
        // Starts false, so an object whose check fails to run counts as not manifold.
        BOOL oriented = false;
        lib3mf_meshobject_ismanifoldandoriented(resource, &oriented);
        manifold = manifold && oriented;
        for (DWORD i = 0; i < vertices; ++i) {
            MODELMESHVERTEX v;
            lib3mf_meshobject_getvertex(resource, i, &v);
            for (int k = 0; k < 3; ++k) {
                // The first vertex sets both bounds whatever their start value. A single vertex at
                // (5, 5, 5) thus gives a minimum of 5, not the initial 0.
                if (!anyVertex || v.m_fPosition[k] < lo[k]) lo[k] = v.m_fPosition[k];
                if (!anyVertex || v.m_fPosition[k] > hi[k]) hi[k] = v.m_fPosition[k];
            }
            // Set only after all three axes are done; setting it inside the loop would compare y
            // and z of the first vertex with the initial zeros.
            anyVertex = true;
        }
        for (DWORD t = 0; t < triangles; ++t) {
            MODELMESHTRIANGLE corners;
            lib3mf_meshobject_gettriangle(resource, t, &corners);
            MODELMESHVERTEX v[3];
            for (int k = 0; k < 3; ++k) lib3mf_meshobject_getvertex(resource, corners.m_nIndices[k], &v[k]);
            // The float coordinates are widened first, so that the products and the running sum
            // are computed in double precision.
            const double a[3] = {v[0].m_fPosition[0], v[0].m_fPosition[1], v[0].m_fPosition[2]};
            const double b[3] = {v[1].m_fPosition[0], v[1].m_fPosition[1], v[1].m_fPosition[2]};
            const double c[3] = {v[2].m_fPosition[0], v[2].m_fPosition[1], v[2].m_fPosition[2]};
            // Adds the signed volume of the tetrahedron from the origin to the triangle, a · (b ×
            // c) / 6. For (1,0,0), (0,1,0), (0,0,1) that is 1/6. Over a closed surface with
            // outward-facing triangles the parts outside cancel and the enclosed volume remains;
            // reversed winding makes it negative.
            volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
        }
        PLib3MFPropertyHandler* properties = nullptr;
        if (failed(resource, lib3mf_meshobject_createpropertyhandler(resource, &properties), "propertyhandler"))
            return 1;
        for (DWORD t = 0; t < triangles; ++t) {
            eModelPropertyType type = MODELPROPERTYTYPE_NONE;
            lib3mf_propertyhandler_getpropertytype(properties, t, &type);
            // type starts as NONE, so a triangle whose property cannot be read is passed over as
            // uncoloured.
            if (type != MODELPROPERTYTYPE_COLOR) continue;
            ++coloured;
            MODELMESH_TRIANGLECOLOR_SRGB colours;
            MODELMESHTRIANGLE corners;
            lib3mf_propertyhandler_getcolor(properties, t, &colours);
            lib3mf_meshobject_gettriangle(resource, t, &corners);
            for (int k = 0; k < 3; ++k) {
                const MODELMESHCOLOR_SRGB& c = colours.m_Colors[k];
                // Packs the channels as RRGGBB: red 255, green 128, blue 0 gives FF8000.
                const unsigned rgb = (unsigned(c.m_Red) << 16) | (unsigned(c.m_Green) << 8) | c.m_Blue;
                // vertexTotal still holds the count of the earlier objects only. After a first
                // object of 8 vertices, index 2 of the second becomes vertex 10.
                const unsigned long vertex = vertexTotal + corners.m_nIndices[k];
                const auto [at, added] = vertexColour.emplace(vertex, rgb);
                // emplace keeps the first colour seen, and each later corner that differs from it
                // adds one. A vertex named red, blue, blue therefore counts 2.
                if (!added && at->second != rgb) ++conflicts;
            }
        }
        lib3mf_release(properties);
        lib3mf_release(resource);
        // Raised only now, because the colour loop above uses the old total as this object's
        // offset.
        vertexTotal += vertices;
        triangleTotal += triangles;
    }
    std::printf("objects %d\nvertices %lu\ntriangles %lu\nmanifold %d\n", objectCount, vertexTotal, triangleTotal,
                manifold ? 1 : 0);
    if (anyVertex) {
        // Nine significant digits are enough to recover any float exactly. Without vertices the
        // lines are left out, since lo and hi would be meaningless zeros.
        std::printf("min %.9g %.9g %.9g\nmax %.9g %.9g %.9g\n", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    }
    std::printf("volume %.9g\n", volume);
    std::printf("colouredtriangles %lu\ncolourconflicts %lu\n", coloured, conflicts);
    for (const auto& [vertex, rgb] : vertexColour) std::printf("vertexcolour %lu %06X\n", vertex, rgb);
    // Released in the reverse order of creation, the model last.
    lib3mf_release(objects);
    lib3mf_release(items);
    lib3mf_release(reader);
    lib3mf_release(model);
    return 0;
}
