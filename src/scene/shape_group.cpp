#include "scene/shape_group.h"

#include "field/shape_journal.h"
#include "geometry/scalar.h"
#include "shapes/blob_shape.h"
#include "shapes/combine_shape.h"
#include "shapes/mirror_shape.h"
#include "shapes/placed_shape.h"

namespace orvenna {

void destroyChain(CombineShape* p) {
    if (p == nullptr) return;
    auto* t = static_cast<CombineShape*>(p->inputA());
    PlacedShape* placed = t != nullptr ? static_cast<PlacedShape*>(t->inputA()) : nullptr;
    MirrorShape* mirror = t != nullptr ? static_cast<MirrorShape*>(t->inputB()) : nullptr;
    Shape* blob = placed != nullptr ? placed->input() : nullptr;
    // Inputs are borrowed and a node does not unregister itself when destroyed, so every
    // connection is cut first. Only nodes of the chain are touched, and they go: their
    // states need no record (and cutting the connections then needs no memory).
    const ShapeJournal::Pause pause;
    if (placed != nullptr) placed->setInput(nullptr);
    if (mirror != nullptr) mirror->setInput(nullptr);
    if (t != nullptr) {
        t->setInputB(nullptr);
        t->setInputA(nullptr);
    }
    p->setInputA(nullptr);
    p->setInputB(nullptr);
    delete blob;
    delete mirror;
    delete placed;
    delete t;
    delete p;
}

ShapeGroup::~ShapeGroup() {
    // Newest first: each history node reads the one before it, so the later node is
    // disconnected from its input before that input goes.
    while (!shapes.empty()) {
        CombineShape* p = shapes.back();
        shapes.pop_back();
        destroyChain(p);
    }
}

std::int32_t ShapeGroup::containsPoint(const Vec3& point, std::int32_t skipIndex, std::int32_t stopIndex) const {
    std::int32_t found = -1;
    const Vec3 local = (point - offset) * (1.0 / static_cast<double>(scale));
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        Shape* t = shapes[k]->inputA();
        if (t == nullptr) continue;
        const auto index = static_cast<std::int32_t>(k);
        if (shapes[k]->bounds().contains(local) && t->bounds().contains(local) && index != skipIndex) {
            found = index;
            if (index == stopIndex) break;
        }
    }
    return found;
}

void ShapeGroup::colourGroupMesh(DisplayMesh& m, Shape& shape) const {
    const std::size_t n = m.positions.size();
    m.red.assign(n, 0);
    m.green.assign(n, 0);
    m.blue.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        double r = 0.8, g = 0.8, b = 0.8;
        shape.colourAt(m.positions[i], r, g, b);
        m.red[i] = truncToInt32(255.0 * r);
        m.green[i] = truncToInt32(255.0 * g);
        m.blue[i] = truncToInt32(255.0 * b);
    }
    computeNormals(m);
    m.texCoords.assign(n, Vec3());
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& p = m.positions[i];
        m.texCoords[i] = Vec3((p.x + 1.0) * 0.5, (p.y + 1.0) * 0.5, 0.0);
    }
    transform(m, offset, scale);
}

} // namespace orvenna
