#include "export/exporters.h"

#include <ctime>

#include "export/collada_export.h"
#include "export/dxf_export.h"
#include "export/export_common.h"
#include "export/export_file.h"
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

// The current time in UTC (the epoch when the clock cannot be read).
std::tm utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    if (now == static_cast<std::time_t>(-1) || gmtime_s(&parts, &now) != 0) parts = std::tm{};
#else
    if (now == static_cast<std::time_t>(-1) || gmtime_r(&now, &parts) == nullptr) parts = std::tm{};
#endif
    if (parts.tm_mday == 0) {
        parts.tm_year = 70;
        parts.tm_mday = 1;
    }
    return parts;
}

std::string isoTimestamp(const std::tm& t) {
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &t);
    return buffer;
}

ZipTimestamp zipTimestamp(const std::tm& t) {
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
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
    case 7: content = colladaText(mesh, flag1, text, isoTimestamp(utcNow())); return true;
    case 8: content = x3dText(mesh); return true;
    case 9: content = dxfText(mesh); return true;
    case 10: return threeMfPackage(mesh, flag1, flag2, text, zipTimestamp(utcNow()), content);
    default: return false;
    }
}

} // namespace

bool exportMesh(int exporter, const DisplayMesh& mesh, const std::string& path, bool flag1, bool flag2,
                const std::string& text) {
    if (path.empty() || !faceIndicesValid(mesh)) return false;
    std::string content;
    if (!contentFor(exporter, mesh, flag1, flag2, text, content)) return false;
    return writeFileReplacing(path, content);
}

} // namespace orvenna
