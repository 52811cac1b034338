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
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(t.year),
                  t.month, t.day, t.hour, t.minute, t.second);
    return buffer;
}

ZipTimestamp zipTimestamp(const UtcTime& t) {
    return {static_cast<int>(t.year), t.month, t.day, t.hour, t.minute, t.second};
}

// The file's content for exporter k, or false for an unknown k or an invalid option.
bool contentFor(int exporter, const DisplayMesh& mesh, bool flag1, bool flag2, const std::string& text,
                std::string& content) {
    switch (exporter) {
    case 1: content = objText(mesh, flag1, flag2, text); return true;
    case 2: content = plyContent(mesh, flag1, flag2, text); return true;
    case 3: content = stlContent(mesh, flag1); return true;
    case 4: content = offText(mesh); return true;
    case 5: content = vrml97Text(mesh); return true;
    case 6: return glbContent(mesh, content);
    case 7: content = colladaText(mesh, flag1, text, isoTimestamp(exportStamp())); return true;
    case 8: content = x3dText(mesh); return true;
    case 9: content = dxfText(mesh); return true;
    case 10: return threeMfPackage(mesh, flag1, flag2, text, zipTimestamp(exportStamp()), content);
    default: return false;
    }
}

} // namespace

bool exportMesh(int exporter, const DisplayMesh& mesh, const std::string& path, bool flag1, bool flag2,
                const std::string& text, const char** failure) {
    const auto fail = [failure](const char* why) {
        if (failure != nullptr) *failure = why;
        return false;
    };
    if (exporter < 1 || exporter > 10) return fail("there is no exporter of that number");
    if (path.empty()) return fail("the file name is empty");
    if (!faceIndicesValid(mesh)) return fail("a face of the mesh names a vertex the mesh does not have");
    if (exporter == 10 && !text.empty() && !isThreeMfUnit(text))
        return fail("the 3MF unit is not one of micron, millimeter, centimeter, inch, foot, meter");
    std::string content;
    if (!contentFor(exporter, mesh, flag1, flag2, text, content))
        return fail("the file would reach the 4 GiB its format can count");
    if (!writeFileReplacing(path, content)) return fail("the file could not be created, written or moved into place");
    return true;
}

} // namespace orvenna
