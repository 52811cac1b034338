#include "scene/scene.h"

#include <cmath>
#include <cstring>

#include "control/call_control.h"
#include "control/memory_limit.h"
#include "export/exporters.h"
#include "field/point_memo.h"
#include "field/shape_journal.h"
#include "mesh/triangle_dump.h"
#include "shapes/blob_shape.h"
#include "shapes/combine_shape.h"
#include "shapes/mirror_shape.h"
#include "shapes/placed_shape.h"
#include "shapes/surface_estimate.h"

namespace orvenna {

namespace {

constexpr double kDefaultGrey = 0.8;

bool isFinitePoint(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Puts the saved current group back when a visit over the groups ends, also when it
// ends by an exception.
class CurrentGroupRestorer {
public:
    explicit CurrentGroupRestorer(std::int32_t& current) : current_(current), saved_(current) {}
    ~CurrentGroupRestorer() { current_ = saved_; }
    CurrentGroupRestorer(const CurrentGroupRestorer&) = delete;
    CurrentGroupRestorer& operator=(const CurrentGroupRestorer&) = delete;

private:
    std::int32_t& current_;
    std::int32_t saved_;
};

// The five nodes of a new stroke while they are being connected: if anything fails
// before the chain is handed to the history, every connection made so far is cut and
// the nodes are destroyed, so no existing node keeps an observer that points at them.
struct NewChain {
    BlobShape* blob = nullptr;
    PlacedShape* placed = nullptr;
    MirrorShape* mirror = nullptr;
    CombineShape* stroke = nullptr;
    CombineShape* history = nullptr;
    // The history entry after the insertion point and its former input B, once it has
    // been pointed at the new history node.
    CombineShape* relinked = nullptr;
    CombineShape* relinkedFrom = nullptr;
    bool committed = false;

    ~NewChain() {
        if (committed) return;
        if (relinked != nullptr) {
            // The entry was recorded when it was pointed at the new node, so pointing it
            // back needs no memory; a connection that fails changes nothing.
            try {
                relinked->setInputB(relinkedFrom);
            } catch (...) {
            }
        }
        // The new nodes go: their states need no record.
        const ShapeJournal::Pause pause;
        if (history != nullptr) {
            history->setInputA(nullptr);
            history->setInputB(nullptr);
        }
        if (stroke != nullptr) {
            stroke->setInputB(nullptr);
            stroke->setInputA(nullptr);
        }
        if (mirror != nullptr) mirror->setInput(nullptr);
        if (placed != nullptr) placed->setInput(nullptr);
        delete blob;
        delete mirror;
        delete placed;
        delete stroke;
        delete history;
    }
};

} // namespace

Scene::Scene() { addGroup(); }

Scene::~Scene() = default;

ShapeGroup* Scene::group() {
    if (currentGroup_ < 0 || currentGroup_ >= groupCount()) return nullptr;
    return groups_[static_cast<std::size_t>(currentGroup_)].get();
}

const ShapeGroup* Scene::group() const {
    if (currentGroup_ < 0 || currentGroup_ >= groupCount()) return nullptr;
    return groups_[static_cast<std::size_t>(currentGroup_)].get();
}

CombineShape* Scene::currentHistoryNode() const {
    const ShapeGroup* g = group();
    if (g == nullptr || g->current <= 0 || g->current > static_cast<std::int32_t>(g->shapes.size())) return nullptr;
    return g->shapes[static_cast<std::size_t>(g->current - 1)];
}

CombineShape* Scene::currentStrokeNode() const {
    CombineShape* p = currentHistoryNode();
    return p != nullptr ? static_cast<CombineShape*>(p->inputA()) : nullptr;
}

PlacedShape* Scene::currentPlaced() const {
    CombineShape* t = currentStrokeNode();
    return t != nullptr ? static_cast<PlacedShape*>(t->inputA()) : nullptr;
}

MirrorShape* Scene::currentMirror() const {
    CombineShape* t = currentStrokeNode();
    return t != nullptr ? static_cast<MirrorShape*>(t->inputB()) : nullptr;
}

BlobShape* Scene::currentBlob() const {
    PlacedShape* placed = currentPlaced();
    return placed != nullptr ? static_cast<BlobShape*>(placed->input()) : nullptr;
}

// ---- groups ------------------------------------------------------------------------

void Scene::reset() {
    // The group that ends the reset is made first: when there is no memory for it,
    // nothing has changed.
    auto fresh = std::make_unique<ShapeGroup>();
    changed();
    displayMesh_.clear();
    while (!groups_.empty()) {
        if (groups_.size() == 1 && totalShapeCount() == 0) break;
        currentGroup_ = groupCount() - 1;
        deleteGroup();
    }
    groups_.clear();
    groups_.push_back(std::move(fresh)); // the cleared list keeps its room: cannot fail
    currentGroup_ = 0;
}

void Scene::addGroup() {
    auto group = std::make_unique<ShapeGroup>();
    changed();
    groups_.push_back(std::move(group));
    currentGroup_ = groupCount() - 1;
}

void Scene::deleteGroup() {
    // The only group is replaced by a new one, made before anything is deleted.
    std::unique_ptr<ShapeGroup> replacement;
    if (groups_.size() <= 1) replacement = std::make_unique<ShapeGroup>();
    changed();
    ShapeGroup* g = group();
    if (g != nullptr) {
        while (!g->shapes.empty()) {
            selectShape(static_cast<std::int32_t>(g->shapes.size()));
            deleteCurrentShape();
        }
        groups_.erase(groups_.begin() + currentGroup_);
    }
    currentGroup_ = currentGroup_ - 1 < 0 ? 0 : currentGroup_ - 1;
    if (groups_.empty()) {
        if (replacement == nullptr) replacement = std::make_unique<ShapeGroup>();
        groups_.push_back(std::move(replacement));
        currentGroup_ = 0;
    }
}

void Scene::setGroupTransform(const Vec3& offset, float scale) {
    changed();
    ShapeGroup* g = group();
    if (g == nullptr) return;
    g->offset = offset;
    g->scale = scale;
}

void Scene::getGroupTransform(Vec3& offset, float& scale) const {
    const ShapeGroup* g = group();
    offset = g != nullptr ? g->offset : Vec3();
    scale = g != nullptr ? g->scale : 1.0f;
}

void Scene::selectGroup(std::int32_t index) {
    changed();
    if (index >= 0 && index < groupCount()) currentGroup_ = index;
}

std::int32_t Scene::totalShapeCount() const {
    std::int32_t total = 0;
    for (const auto& g : groups_) total += static_cast<std::int32_t>(g->shapes.size());
    return total;
}

// ---- history -------------------------------------------------------------------------

void Scene::addStroke(const std::vector<Vec3>& input, const Quaternion& orientation) {
    changed();
    // A point with a non-finite coordinate carries no position: it is dropped, and the
    // stroke is made of the points that remain.
    std::vector<Vec3> points;
    points.reserve(input.size());
    for (const Vec3& p : input)
        if (isFinitePoint(p)) points.push_back(p);
    if (points.size() < 3) return;

    ShapeGroup* target = group();
    // The new entry goes after the current one: it reads the current history node (the
    // object drawn so far) and the entry after it reads the new one.
    const std::int32_t insertAt = target != nullptr ? target->current : 0;
    CombineShape* earlierHistory =
        target != nullptr && insertAt > 0 ? target->shapes[static_cast<std::size_t>(insertAt - 1)] : nullptr;
    CombineShape* laterHistory = target != nullptr && insertAt < static_cast<std::int32_t>(target->shapes.size())
                                     ? target->shapes[static_cast<std::size_t>(insertAt)]
                                     : nullptr;

    NewChain chain;
    chain.blob = new BlobShape();
    chain.blob->addObserver(&Scene::nodeChanged, this);
    chain.blob->setStroke(points);
    const std::int32_t cellsPerUnit = resolution();
    chain.blob->setResolution(cellsPerUnit);
    if (chain.blob->mesh().positions.empty()) return; // the chain's destructor drops the blob

    if (target == nullptr) {
        addGroup();
        target = group();
    }
    // The new stroke takes the current stroke's colour and depth offset.
    double colour[3] = {kDefaultGrey, kDefaultGrey, kDefaultGrey};
    double depthOffset = 0.0;
    if (PlacedShape* current = currentPlaced()) {
        current->colour(colour[0], colour[1], colour[2]);
        depthOffset = current->depthOffset();
    }

    chain.placed = new PlacedShape();
    chain.placed->addObserver(&Scene::nodeChanged, this);
    chain.placed->setInput(chain.blob);
    chain.placed->setOrientation(orientation);
    chain.placed->setDepthOffset(depthOffset);
    chain.placed->setColour(colour[0], colour[1], colour[2]);
    chain.mirror = new MirrorShape();
    chain.mirror->addObserver(&Scene::nodeChanged, this);
    chain.mirror->setInput(chain.placed);
    chain.stroke = new CombineShape();
    chain.stroke->addObserver(&Scene::nodeChanged, this);
    chain.stroke->setMode(CombineMode::inputAOnly); // the mirror joins it when switched on
    chain.stroke->setInputA(chain.placed);
    chain.stroke->setInputB(chain.mirror);

    chain.history = new CombineShape();
    chain.history->addObserver(&Scene::nodeChanged, this);
    chain.history->setInputA(chain.stroke);
    chain.history->setInputB(earlierHistory);
    chain.history->setResolution(cellsPerUnit);
    target->shapes.reserve(target->shapes.size() + 1); // the insertion below cannot fail after this
    if (laterHistory != nullptr) {
        chain.relinked = laterHistory;
        chain.relinkedFrom = earlierHistory;
        laterHistory->setInputB(chain.history);
    }
    target->shapes.insert(target->shapes.begin() + insertAt, chain.history);
    chain.committed = true;
    target->current = target->current + 1;
}

void Scene::deleteCurrentShape() {
    changed();
    ShapeGroup* g = group();
    if (g == nullptr) return;
    const std::int32_t a = g->current;
    if (a <= 0 || a > static_cast<std::int32_t>(g->shapes.size())) return;
    CombineShape* p = g->shapes[static_cast<std::size_t>(a - 1)];
    CombineShape* s =
        a < static_cast<std::int32_t>(g->shapes.size()) ? g->shapes[static_cast<std::size_t>(a)] : nullptr;
    if (s != nullptr) s->setInputB(p->inputB());
    g->shapes.erase(g->shapes.begin() + (a - 1));
    g->current = a - 1;
    destroyChain(p);
}

std::int32_t Scene::shapeCount() const {
    const ShapeGroup* g = group();
    return g != nullptr ? static_cast<std::int32_t>(g->shapes.size()) : 0;
}

const std::vector<CombineShape*>& Scene::groupShapes() const {
    static const std::vector<CombineShape*> kNone;
    const ShapeGroup* g = group();
    return g != nullptr ? g->shapes : kNone;
}

void Scene::selectShape(std::int32_t index) {
    changed();
    ShapeGroup* g = group();
    if (g != nullptr && index >= 0 && index <= static_cast<std::int32_t>(g->shapes.size())) g->current = index;
}

std::int32_t Scene::currentShapeIndex() const {
    const ShapeGroup* g = group();
    return g != nullptr ? g->current : 0;
}

std::int32_t Scene::combineMode() const {
    CombineShape* p = currentHistoryNode();
    return p != nullptr ? p->mode() : 0;
}

void Scene::setCombineMode(std::int32_t mode) {
    changed();
    CombineShape* p = currentHistoryNode();
    if (p != nullptr && mode >= 0 && mode <= 3) p->setMode(mode);
}

std::int32_t Scene::resolution() {
    const ShapeGroup* g = group();
    CombineShape* last = g != nullptr ? g->lastShape() : nullptr;
    return last != nullptr ? last->resolution() : kDefaultResolution;
}

void Scene::setResolution(std::int32_t cellsPerUnit) {
    changed();
    const ShapeGroup* g = group();
    CombineShape* last = g != nullptr ? g->lastShape() : nullptr;
    if (last != nullptr) last->setResolution(cellsPerUnit);
}

void Scene::buildAll() {
    changed();
    CurrentGroupRestorer restore(currentGroup_);
    const std::int32_t count = groupCount();
    for (std::int32_t i = 0; i < count; ++i) {
        currentGroup_ = i;
        const ProgressSpan part(static_cast<double>(i) / count, static_cast<double>(i + 1) / count);
        CombineShape* last = groups_[static_cast<std::size_t>(i)]->lastShape();
        if (last != nullptr) last->ensureLevel(2);
    }
}

bool Scene::isBuilt() {
    CurrentGroupRestorer restore(currentGroup_);
    for (std::int32_t i = 0; i < groupCount(); ++i) {
        currentGroup_ = i;
        CombineShape* last = groups_[static_cast<std::size_t>(i)]->lastShape();
        if (last != nullptr && last->level() != 2) return false;
    }
    return true;
}

void Scene::findShapeAt(const Vec3& point, std::int32_t skipGroup, std::int32_t skipShape, std::int32_t firstGroup,
                        std::int32_t stopShape, std::int32_t& foundGroup, std::int32_t& foundShape) {
    foundGroup = foundShape = -1;
    if (firstGroup != -1 && stopShape != -1 && firstGroup >= 0 && firstGroup < groupCount()) {
        foundShape = groups_[static_cast<std::size_t>(firstGroup)]->containsPoint(point, skipShape, stopShape);
        if (foundShape != -1) {
            foundGroup = firstGroup;
            return;
        }
    }
    foundGroup = foundShape = -1;
    for (std::int32_t i = 0; i < groupCount(); ++i) {
        const std::int32_t skip = i == skipGroup ? skipShape : -1;
        const std::int32_t stop = i == firstGroup ? stopShape : -1;
        const std::int32_t k = groups_[static_cast<std::size_t>(i)]->containsPoint(point, skip, stop);
        if (k != -1) {
            foundGroup = i;
            foundShape = k;
            return;
        }
    }
}

// ---- parameters of the current stroke --------------------------------------------------

Quaternion Scene::strokeOrientation() const {
    PlacedShape* p = currentPlaced();
    return p != nullptr ? p->orientation() : Quaternion();
}

void Scene::shapeColour(float& r, float& g, float& b) const {
    PlacedShape* p = currentPlaced();
    if (p == nullptr) {
        r = g = b = static_cast<float>(kDefaultGrey);
        return;
    }
    p->colourFloats(r, g, b);
}

void Scene::setShapeColour(float r, float g, float b) {
    changed();
    if (PlacedShape* p = currentPlaced()) p->setColour(r, g, b);
}

double Scene::depthOffset() const {
    PlacedShape* p = currentPlaced();
    return p != nullptr ? p->depthOffset() : 0.0;
}
void Scene::setDepthOffset(double value) {
    changed();
    if (PlacedShape* p = currentPlaced()) p->setDepthOffset(value);
}
double Scene::depthScale() const {
    PlacedShape* p = currentPlaced();
    return p != nullptr ? p->depthScale() : 1.0;
}
void Scene::setDepthScale(double value) {
    changed();
    if (PlacedShape* p = currentPlaced()) p->setDepthScale(value);
}
double Scene::thickness() const {
    PlacedShape* p = currentPlaced();
    return p != nullptr ? p->thickness() : 0.0;
}
void Scene::setThickness(double value) {
    changed();
    if (PlacedShape* p = currentPlaced()) p->setThickness(value);
}
double Scene::tiltX() const {
    PlacedShape* p = currentPlaced();
    return p != nullptr ? p->tiltX() : 0.0;
}
void Scene::setTiltX(double value) {
    changed();
    if (PlacedShape* p = currentPlaced()) p->setTiltX(value);
}
double Scene::tiltY() const {
    PlacedShape* p = currentPlaced();
    return p != nullptr ? p->tiltY() : 0.0;
}
void Scene::setTiltY(double value) {
    changed();
    if (PlacedShape* p = currentPlaced()) p->setTiltY(value);
}

bool Scene::mirrorEnabled() const {
    CombineShape* t = currentStrokeNode();
    return t != nullptr && t->hasMode(CombineMode::unite);
}
void Scene::setMirrorEnabled(bool on) {
    changed();
    if (CombineShape* t = currentStrokeNode()) t->setMode(on ? CombineMode::unite : CombineMode::inputAOnly);
}
float Scene::mirrorPlane() const {
    MirrorShape* m = currentMirror();
    return m != nullptr ? m->planeValue() : 0.0f;
}
void Scene::setMirrorPlane(float value) {
    changed();
    if (MirrorShape* m = currentMirror()) m->setPlaneValue(value);
}
std::int32_t Scene::mirrorAxis() const {
    MirrorShape* m = currentMirror();
    return m != nullptr ? m->axis() : 2;
}
void Scene::setMirrorAxis(std::int32_t axis) {
    changed();
    if (MirrorShape* m = currentMirror()) m->setAxis(axis);
}

std::int32_t Scene::reliefWidth() const {
    BlobShape* b = currentBlob();
    return b != nullptr ? b->reliefWidth() : 0;
}
std::int32_t Scene::reliefHeight() const {
    BlobShape* b = currentBlob();
    return b != nullptr ? b->reliefHeight() : 0;
}
void Scene::setReliefValues(const float* values) {
    changed();
    if (BlobShape* b = currentBlob()) b->setReliefValues(values);
}
void Scene::reliefImage(float* out) const {
    BlobShape* b = currentBlob();
    if (b == nullptr) return;
    const std::size_t cells = static_cast<std::size_t>(b->reliefWidth()) * static_cast<std::size_t>(b->reliefHeight());
    for (std::size_t i = 0; i < cells; ++i) out[i] = 0.0f;
    b->reliefImage(out);
}
float Scene::frontRelief() const {
    BlobShape* b = currentBlob();
    return b != nullptr ? b->frontRelief() : 0.0f;
}
void Scene::setFrontRelief(float value) {
    changed();
    if (BlobShape* b = currentBlob()) b->setFrontRelief(value);
}
float Scene::backRelief() const {
    BlobShape* b = currentBlob();
    return b != nullptr ? b->backRelief() : 0.0f;
}
void Scene::setBackRelief(float value) {
    changed();
    if (BlobShape* b = currentBlob()) b->setBackRelief(value);
}
bool Scene::hasRelief() const {
    BlobShape* b = currentBlob();
    return b != nullptr ? b->hasRelief() : true;
}

void Scene::replaceStroke(const std::vector<Vec3>& input) {
    changed();
    BlobShape* b = currentBlob();
    if (b == nullptr) return;
    // As for a new stroke, points without a finite position are dropped.
    std::vector<Vec3> points;
    points.reserve(input.size());
    for (const Vec3& p : input)
        if (isFinitePoint(p)) points.push_back(p);
    b->setStroke(points);
}

Box3 Scene::shapeBounds() {
    CombineShape* t = currentStrokeNode();
    return t != nullptr ? t->bounds() : Box3();
}

void Scene::copyStroke(std::vector<Vec3>& out) const {
    // Copied aside and handed over whole: a copy that fails leaves out as it was.
    std::vector<Vec3> copy;
    if (BlobShape* b = currentBlob()) b->stroke(copy);
    out.swap(copy);
}

void Scene::collectSpheres(bool allGroups, std::vector<Vec3>& outCentres, std::vector<float>& outRadii) {
    // Collected aside and handed over whole: a failure leaves both arrays as they were.
    std::vector<Vec3> centres;
    std::vector<float> radii;
    CurrentGroupRestorer restore(currentGroup_);
    const std::int32_t only = currentGroup_;
    for (std::int32_t i = 0; i < groupCount(); ++i) {
        if (!allGroups && i != only) continue;
        currentGroup_ = i;
        CombineShape* last = groups_[static_cast<std::size_t>(i)]->lastShape();
        if (last == nullptr) continue;
        std::vector<Vec3> c;
        std::vector<float> r;
        last->exportSpheres(c, r);
        centres.insert(centres.end(), c.begin(), c.end());
        radii.insert(radii.end(), r.begin(), r.end());
    }
    outCentres.swap(centres);
    outRadii.swap(radii);
}

// ---- display mesh, export, dump ---------------------------------------------------------

void Scene::nodeChanged(Shape*, void* scene) { static_cast<Scene*>(scene)->changed(); }

std::vector<Scene::GatheredGroup> Scene::gatheredGroups() const {
    std::vector<GatheredGroup> out;
    out.reserve(groups_.size());
    for (const auto& g : groups_)
        out.push_back({g.get(), g->lastShape(), g->offset, g->scale});
    return out;
}

namespace {

// The history nodes whose answers the first frame after the next edit asks for again
// keep them: the one before the current entry (an edit of the current stroke changes
// everything from the current entry up, nothing below it) and the current one (a
// stroke drawn next is inserted after it and reads it). The others forget theirs. A
// node keeps answers for about as many points as the gathered surface has vertices:
// past twice that (points of surfaces gathered before) it starts afresh.
void keepLookupsAroundCurrent(ShapeGroup& g, std::size_t vertices) {
    const std::size_t limit = 2 * vertices + 4096;
    for (std::size_t k = 0; k < g.shapes.size(); ++k) {
        const auto entry = static_cast<std::int32_t>(k) + 1; // 1-based, as current
        const bool keep = entry == g.current || entry == g.current - 1;
        if (keep && g.shapes[k]->keptLookupCount() > limit) g.shapes[k]->keepLookups(false);
        g.shapes[k]->keepLookups(keep);
    }
}

} // namespace

namespace {

// Bytes per vertex, triangle and quad of a gathered display mesh: the position, the
// colour, the texture coordinate and the normal of a vertex; the corners and the
// normal of a face.
constexpr std::int64_t kGatheredBytesPerVertex = 84;
constexpr std::int64_t kGatheredBytesPerTriangle = 36;
constexpr std::int64_t kGatheredBytesPerQuad = 40;

bool isEmptyMesh(const DisplayMesh& m) {
    return m.positions.empty() && m.triangles.empty() && m.quads.empty() && m.red.empty() && m.green.empty() &&
           m.blue.empty() && m.texCoords.empty() && m.vertexNormals.empty() && m.triangleNormals.empty() &&
           m.quadNormals.empty();
}

// The gathered copy of a group's surface and its place in the gathered mesh, both
// held at once.
std::int64_t gatheredBytes(const DisplayMesh& surface) {
    const std::int64_t one =
        saturatingAdd(saturatingAdd(bytesOf(static_cast<std::int64_t>(surface.positions.size()), kGatheredBytesPerVertex),
                                    bytesOf(static_cast<std::int64_t>(surface.triangles.size()), kGatheredBytesPerTriangle)),
                      bytesOf(static_cast<std::int64_t>(surface.quads.size()), kGatheredBytesPerQuad));
    return saturatingAdd(one, one);
}

} // namespace

std::int64_t Scene::heldBytes() const noexcept {
    std::int64_t bytes = estimatedMeshBytes(displayMesh_);
    for (const auto& g : groups_) {
        for (CombineShape* history : g->shapes) {
            auto* stroke = static_cast<CombineShape*>(history->inputA());
            auto* placed = stroke != nullptr ? static_cast<PlacedShape*>(stroke->inputA()) : nullptr;
            auto* mirror = stroke != nullptr ? static_cast<MirrorShape*>(stroke->inputB()) : nullptr;
            auto* blob = placed != nullptr ? static_cast<BlobShape*>(placed->input()) : nullptr;
            for (const Shape* node : {static_cast<const Shape*>(history), static_cast<const Shape*>(stroke),
                                      static_cast<const Shape*>(placed), static_cast<const Shape*>(mirror),
                                      static_cast<const Shape*>(blob)})
                if (node != nullptr) bytes = saturatingAdd(bytes, estimatedMeshBytes(node->builtMesh()));
            bytes = saturatingAdd(bytes, static_cast<std::int64_t>(history->keptLookupBytes()));
            if (placed != nullptr)
                // A float and a flag per node.
                bytes = saturatingAdd(bytes, bytesOf(static_cast<std::int64_t>(placed->latticeCache().capacity()), 5));
            if (blob != nullptr) {
                bytes = saturatingAdd(bytes, bytesOf(static_cast<std::int64_t>(blob->centres().capacity()),
                                                     static_cast<std::int64_t>(sizeof(Vec3) + sizeof(float))));
                bytes = saturatingAdd(bytes, bytesOf(static_cast<std::int64_t>(blob->reliefWidth()) * blob->reliefHeight(),
                                                     static_cast<std::int64_t>(sizeof(float))));
            }
        }
    }
    return bytes;
}

void Scene::assembleMesh(bool allGroups, DisplayMesh& out, bool memo) {
    CurrentGroupRestorer restore(currentGroup_);
    const std::int32_t only = currentGroup_;
    // Gathered aside and handed over whole: a gathering that fails leaves the display
    // mesh of the one before.
    DisplayMesh gathered;
    for (std::int32_t i = 0; i < groupCount(); ++i) {
        if (!allGroups && i != only) continue;
        currentGroup_ = i;
        ShapeGroup& g = *groups_[static_cast<std::size_t>(i)];
        CombineShape* last = g.lastShape();
        if (last == nullptr) continue;
        const DisplayMesh& surface = last->mesh();
        chargeCallBytes(gatheredBytes(surface), "the gathered display mesh");
        DisplayMesh part;
        part.assign(surface);
        if (memo) {
            keepLookupsAroundCurrent(g, part.positions.size());
            // Each node that keeps its lookups may keep one for every vertex gathered.
            // They only spare the next frame's work (the answers are the same without
            // them): where they would pass the memory limit, none are kept.
            std::int64_t keeping = 0;
            for (const CombineShape* history : g.shapes) keeping += history->keepsLookups() ? 1 : 0;
            if (!tryChargeCallBytes(bytesOf(static_cast<std::int64_t>(PointMemo::mostHeldBytes(part.positions.size())),
                                            keeping)))
                for (CombineShape* history : g.shapes) history->keepLookups(false);
            const SampleMemoScope memoScope;
            g.colourGroupMesh(part, *last);
        } else {
            g.colourGroupMesh(part, *last);
        }
        // The first part is taken whole where appending it to the empty mesh would
        // copy every array as it is (each attribute complete): the same bits, without
        // a second copy of a large surface.
        if (isEmptyMesh(gathered) && coloursConsistent(part) && normalsConsistent(part) && texCoordsConsistent(part))
            gathered = std::move(part);
        else
            gathered.append(part);
    }
    out = std::move(gathered);
}

bool Scene::keptMeshMatches(bool allGroups) const {
    if (!gathered_.valid || gathered_.revision != revision_ || gathered_.allGroups != allGroups ||
        gathered_.currentGroup != currentGroup_ || gathered_.groups.size() != groups_.size())
        return false;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        const GatheredGroup& kept = gathered_.groups[i];
        const ShapeGroup& g = *groups_[i];
        // Compared bit for bit: an offset of -0.0 moves a vertex at -0.0 elsewhere than
        // +0.0 does, and a NaN never matches.
        if (kept.group != &g || kept.last != g.lastShape() ||
            std::memcmp(&kept.offset, &g.offset, sizeof(Vec3)) != 0 ||
            std::memcmp(&kept.scale, &g.scale, sizeof(float)) != 0)
            return false;
    }
    return true;
}

const DisplayMesh& Scene::gatherMesh(bool allGroups) {
    if (keptMeshMatches(allGroups)) return displayMesh_;
    // Not kept while it is being rebuilt: a gathering that fails half-way leaves a
    // mesh that the next one replaces.
    gathered_.valid = false;
    assembleMesh(allGroups, displayMesh_, true);
    // The gathering itself builds surfaces (which moves the revision); the kept mesh
    // belongs to the state it leaves.
    gathered_.revision = revision_;
    gathered_.allGroups = allGroups;
    gathered_.currentGroup = currentGroup_;
    gathered_.groups = gatheredGroups();
    gathered_.valid = true;
    return displayMesh_;
}

void Scene::gatherMeshPlain(bool allGroups, DisplayMesh& out) { assembleMesh(allGroups, out, false); }

Box3 Scene::meshBounds() const {
    Box3 box;
    box.addPoints(displayMesh_.positions);
    return box;
}

bool Scene::exportMesh(MeshFormat format, const MeshExportOptions& options, const char** failure) {
    gatherMesh(true);
    return orvenna::exportMesh(format, displayMesh_, options, failure);
}

bool Scene::dumpMesh() {
    gatherMesh(true);
    return dumpTriangles(displayMesh_);
}

} // namespace orvenna
