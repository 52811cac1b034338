#include "render/vertex_pick.h"

#include <cstddef>

#include "geometry/quaternion.h"
#include "geometry/scalar.h"

namespace orvenna {

namespace {

constexpr std::int64_t kPickRadius = 24;
constexpr std::int64_t kPickRadiusSquared = kPickRadius * kPickRadius; // 576
constexpr float kFarthestPick = 1000000.0f;

// (sx - mouseX)^2 + (sy - mouseY)^2 <= 576 without overflow: a difference above 24
// on one axis already exceeds 576, so only small differences are squared.
bool withinPickRadius(std::int32_t sx, std::int32_t sy, std::int32_t mouseX, std::int32_t mouseY) {
    const std::int64_t dx = static_cast<std::int64_t>(sx) - mouseX;
    const std::int64_t dy = static_cast<std::int64_t>(sy) - mouseY;
    if (dx > kPickRadius || dx < -kPickRadius || dy > kPickRadius || dy < -kPickRadius) return false;
    return dx * dx + dy * dy <= kPickRadiusSquared;
}

} // namespace

bool pickVertex(const DisplayMesh& mesh, float cx, float cy, float cz, float size, float rx, float ry, float rz,
                std::int32_t mouseX, std::int32_t mouseY, float w, float x, float y, float z,
                std::int32_t width, std::int32_t height, float& outX, float& outY, float& outZ) {
    outX = 0.0f;
    outY = 0.0f;
    outZ = 0.0f;
    if (mesh.positions.empty()) return false;

    float best = kFarthestPick;
    std::ptrdiff_t bestIndex = -1;
    const Quaternion q(w, x, y, z);
    // The viewport extents as the float factors of the mapping: (width - 1) * (X + 1)
    // with an int and a float operand is a float product. (Subtracting in 64 bits only
    // keeps width = INT32_MIN from overflowing.)
    const auto columns = static_cast<float>(static_cast<std::int64_t>(width) - 1);
    const auto rows = static_cast<float>(static_cast<std::int64_t>(height) - 1);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vec3& p = mesh.positions[i];
        const float a = (static_cast<float>(p.x) - cx) / size;
        const float b = (static_cast<float>(p.y) - cy) / size;
        const float c = (static_cast<float>(p.z) - cz) / size;
        const Vec3 r = rotate(q, Vec3(a, b, c));
        const auto X = static_cast<float>(r.x);
        const auto Y = static_cast<float>(r.y);
        const auto Z = static_cast<float>(r.z);

        const float column = columns * (X + 1.0f) / 2.0f;
        const float row = rows - rows * (Y + 1.0f) / 2.0f;
        const std::int32_t sx = roundToInt(column);
        const std::int32_t sy = roundToInt(row);
        if (!withinPickRadius(sx, sy, mouseX, mouseY)) continue;

        const float d = (X - rx) * (X - rx) + (Y - ry) * (Y - ry) + (Z - rz) * (Z - rz);
        if (d < best) {
            best = d;
            bestIndex = static_cast<std::ptrdiff_t>(i);
        }
    }
    if (bestIndex < 0) return false;

    const Vec3& picked = mesh.positions[static_cast<std::size_t>(bestIndex)];
    outX = static_cast<float>(picked.x);
    outY = static_cast<float>(picked.y);
    outZ = static_cast<float>(picked.z);
    return true;
}

} // namespace orvenna
