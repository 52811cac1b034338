#include "shapes/combine_shape.h"

#include "geometry/box3.h"
#include "geometry/scalar.h"
#include "polygonise/polygonise.h"
#include "control/memory_limit.h"
#include "shapes/surface_estimate.h"

namespace orvenna {

namespace {
constexpr double kEmpty = -0.5;
constexpr double kGrey = 0.8;

// The setting a journal keeps for a combine node.
struct CombineMemo : ShapeMemo {
    std::int32_t mode = 0;
    bool deferred = false;
    bool inputsPreview = false;
};

} // namespace

CombineShape::CombineShape() = default;

std::unique_ptr<ShapeMemo> CombineShape::saveState(ShapeChange change) {
    auto memo = std::make_unique<CombineMemo>();
    saveShapeState(*memo, change);
    memo->deferred = deferred_;
    memo->inputsPreview = inputsPreview_;
    memo->mode = mode_;
    return memo;
}

void CombineShape::restoreState(ShapeMemo& memo) noexcept {
    restoreShapeState(memo);
    mode_ = static_cast<const CombineMemo&>(memo).mode;
    deferred_ = static_cast<const CombineMemo&>(memo).deferred;
    inputsPreview_ = static_cast<const CombineMemo&>(memo).inputsPreview;
    // Answers kept while the failed command ran may be those of the changed node.
    forgetKept();
}

void CombineShape::setInputA(Shape* shape) { connectInput(&inputA_, shape); }
void CombineShape::setInputB(Shape* shape) { connectInput(&inputB_, shape); }

void CombineShape::setMode(std::int32_t m) {
    if (m == mode_) return;
    // willChange runs while mode_ still holds the old value, which is the one saveState copies.
    willChange(ShapeChange::settings);
    invalidate(false);
    mode_ = m;
}

double CombineShape::combine(std::int32_t mode, double fA, double fB) {
    switch (mode) {
    case 0:
        return maximum(fA, fB);
    case 1:
        return minimum(fA, fB);
    case 2:
        // The clamp is needed because a negated value can fall below the empty value: fA = 0.9 and
        // fB = 0.3 give min(-0.9, 0.3) = -0.9, raised to -0.5. With fA = 0.2 the result is -0.2,
        // outside the solid, and with A empty (-0.5) it is fB's 0.3.
        return maximum(kEmpty, minimum(-fA, fB));
    case 3:
        return maximum(kEmpty, minimum(fA, -fB));
    case 4:
        return fA;
    case 5:
        return fB;
    default:
        return kEmpty;
    }
}

double CombineShape::valueAt(const Vec3& p) {
    if (inputA_ == nullptr && inputB_ == nullptr) return kEmpty;
    // The pointers used below rest on these two returns: past them, a null A or mode 5 implies
    // that B exists, and a null B or mode 4 implies that A exists.
    if ((mode_ == 4 && inputA_ == nullptr) || (mode_ == 5 && inputB_ == nullptr)) return kEmpty;
    if (inputA_ == nullptr || mode_ == 5) return inputB_->sample(p);
    if (inputB_ == nullptr || mode_ == 4) return inputA_->sample(p);
    const double fA = inputA_->sample(p);
    const double fB = inputB_->sample(p);
    return combine(mode_, fA, fB);
}

// Makes the same choices as valueAt, but hands the index on unchanged, which needs inputs of the
// same resolution; setResolution passes its value on for that reason.
double CombineShape::valueAtCell(std::int32_t i, std::int32_t j, std::int32_t k) {
    if (inputA_ == nullptr && inputB_ == nullptr) return kEmpty;
    if ((mode_ == 4 && inputA_ == nullptr) || (mode_ == 5 && inputB_ == nullptr)) return kEmpty;
    if (inputA_ == nullptr || mode_ == 5) return inputB_->sampleCell(i, j, k);
    if (inputB_ == nullptr || mode_ == 4) return inputA_->sampleCell(i, j, k);
    const double fA = inputA_->sampleCell(i, j, k);
    const double fB = inputB_->sampleCell(i, j, k);
    return combine(mode_, fA, fB);
}

bool CombineShape::prepareConcurrentReads() {
    if (level_ < kLevelPreview || sampleMemoActive()) return false;
    // The inputs exactly as valueAtCell reads them.
    if (inputA_ == nullptr && inputB_ == nullptr) return true;
    if ((mode_ == 4 && inputA_ == nullptr) || (mode_ == 5 && inputB_ == nullptr)) return true;
    if (inputA_ == nullptr || mode_ == 5) return inputB_->prepareConcurrentReads();
    if (inputB_ == nullptr || mode_ == 4) return inputA_->prepareConcurrentReads();
    return inputA_->prepareConcurrentReads() && inputB_->prepareConcurrentReads();
}

bool CombineShape::alwaysEmpty() const {
    if (inputA_ == nullptr && inputB_ == nullptr) return true;
    if ((mode_ == 4 && inputA_ == nullptr) || (mode_ == 5 && inputB_ == nullptr)) return true;
    if (inputA_ == nullptr || mode_ == 5 || inputB_ == nullptr || mode_ == 4) return false;
    return mode_ < 0 || mode_ > 5;
}

Shape* CombineShape::onlyInput() const {
    if (alwaysEmpty()) return nullptr;
    if (inputA_ == nullptr || mode_ == 5) return inputB_;
    if (inputB_ == nullptr || mode_ == 4) return inputA_;
    return nullptr;
}

bool CombineShape::knowsInsideLayers() {
    if (alwaysEmpty()) return true;
    for (Shape* input : {inputA_, inputB_})
        if (input != nullptr && input->resolution() != resolution_) return false;
    if (Shape* only = onlyInput()) return only->knowsInsideLayers();
    return mode_ >= 0 && mode_ <= 3 && inputA_->knowsInsideLayers() && inputB_->knowsInsideLayers();
}

namespace {

// The layers of both span lists (sorted, a gap between any two), appended to out.
void intersectSpans(const std::vector<LayerSpan>& a, const std::vector<LayerSpan>& b, std::vector<LayerSpan>& out) {
    std::size_t p = 0, q = 0;
    while (p < a.size() && q < b.size()) {
        const std::int32_t lo = a[p].lo > b[q].lo ? a[p].lo : b[q].lo;
        const std::int32_t hi = a[p].hi < b[q].hi ? a[p].hi : b[q].hi;
        if (lo <= hi) out.push_back({lo, hi});
        if (a[p].hi < b[q].hi)
            ++p;
        else
            ++q;
    }
}

// The layers of either list, spans that overlap or touch made one, appended to out.
void uniteSpans(const std::vector<LayerSpan>& a, const std::vector<LayerSpan>& b, std::vector<LayerSpan>& out) {
    const std::size_t start = out.size();
    std::size_t p = 0, q = 0;
    while (p < a.size() || q < b.size()) {
        const LayerSpan next = q >= b.size() || (p < a.size() && a[p].lo <= b[q].lo) ? a[p++] : b[q++];
        if (out.size() > start && static_cast<std::int64_t>(next.lo) <= static_cast<std::int64_t>(out.back().hi) + 1) {
            if (next.hi > out.back().hi) out.back().hi = next.hi;
        } else {
            out.push_back(next);
        }
    }
}

// The layers of k0 .. k1 in no span of a, replacing out.
void complementSpans(const std::vector<LayerSpan>& a, std::int32_t k0, std::int32_t k1, std::vector<LayerSpan>& out) {
    out.clear();
    std::int64_t next = k0;
    for (const LayerSpan& s : a) {
        if (s.lo > next) out.push_back({static_cast<std::int32_t>(next), s.lo - 1});
        next = static_cast<std::int64_t>(s.hi) + 1;
    }
    if (next <= k1) out.push_back({static_cast<std::int32_t>(next), k1});
}

} // namespace

void CombineShape::insideLayers(std::int32_t i, std::int32_t j, std::int32_t k0, std::int32_t k1,
                                std::vector<LayerSpan>& out, bool above) {
    // knowsInsideLayers is the caller's to check, once for the whole sweep (it walks
    // every node below); an input without a layer centre still refuses below.
    if (alwaysEmpty() || k0 > k1) return;
    if (Shape* only = onlyInput()) {
        only->insideLayers(i, j, k0, k1, out, above);
        return;
    }
    spansA_.clear();
    spansB_.clear();
    if (mode_ == 0 || mode_ == 1) {
        // max (min) of the two is not below (above) 0 where either (both) is.
        inputA_->insideLayers(i, j, k0, k1, spansA_, above);
        inputB_->insideLayers(i, j, k0, k1, spansB_, above);
        if (mode_ == 0)
            uniteSpans(spansA_, spansB_, out);
        else
            intersectSpans(spansA_, spansB_, out);
        return;
    }
    // max(-0.5, min(-fRemoved, fKept)): not below 0 where fKept is not below 0 and
    // fRemoved not above 0 (-fRemoved not below 0); above 0 where fKept is above and
    // fRemoved below 0. Mode 2 keeps B and removes A, mode 3 the other way.
    Shape* kept = mode_ == 2 ? inputB_ : inputA_;
    Shape* removed = mode_ == 2 ? inputA_ : inputB_;
    kept->insideLayers(i, j, k0, k1, spansA_, above);
    removed->insideLayers(i, j, k0, k1, spansB_, !above);
    complementSpans(spansB_, k0, k1, spansC_);
    intersectSpans(spansA_, spansC_, out);
}

void CombineShape::keepLookups(bool on) {
    keepLookups_ = on;
    if (!on) forgetKept();
}

void CombineShape::forgetKept() noexcept {
    // The counter moves even when nothing is kept, since an answer may be under way in sample or
    // colourAt and must not be stored afterwards.
    ++keptGeneration_;
    if (kept_.size() > 0) kept_.clear();
}

void CombineShape::invalidate(bool deep) {
    forgetKept();
    Shape::invalidate(deep);
    if (level_ == kLevelNothing) deferred_ = inputsPreview_ = false;
}

DisplayMesh& CombineShape::mesh() {
    ensureLevel(kLevelPreview);
    if (deferred_ && level_ == kLevelPreview) makeDeferredPreview();
    return mesh_;
}

void CombineShape::previewParts(const CombineShape& node, std::vector<const DisplayMesh*>& parts) {
    // Depth first, A before B, with a stack of its own: a history is as deep as it
    // has strokes.
    std::vector<Shape*> pending;
    const auto pushInputs = [&pending](const CombineShape& c) {
        // The inputs build copies, in that order (pushed in reverse).
        if (c.mode_ == 4) {
            if (c.inputA_ != nullptr) pending.push_back(c.inputA_);
        } else if (c.mode_ == 5) {
            if (c.inputB_ != nullptr) pending.push_back(c.inputB_);
        } else if (c.mode_ >= 0 && c.mode_ <= 3) {
            if (c.inputB_ != nullptr) pending.push_back(c.inputB_);
            if (c.inputA_ != nullptr) pending.push_back(c.inputA_);
        }
    };
    pushInputs(node);
    while (!pending.empty()) {
        Shape* next = pending.back();
        pending.pop_back();
        const auto* combine = dynamic_cast<const CombineShape*>(next);
        if (combine != nullptr && combine->deferred_ && combine->level_ == kLevelPreview)
            pushInputs(*combine);
        else
            parts.push_back(&next->mesh());
    }
}

void CombineShape::makeDeferredPreview() {
    std::vector<const DisplayMesh*> parts;
    previewParts(*this, parts);
    std::int64_t bytes = 0;
    for (const DisplayMesh* part : parts) bytes = saturatingAdd(bytes, estimatedMeshBytes(*part));
    chargeCallBytes(bytes, "the preview surface of the history");
    DisplayMesh made;
    if (parts.size() == 1) {
        made.assign(*parts[0]);
    } else {
        // Appending every part to an empty mesh gives the bits of each node copying A
        // and appending B: append concatenates, offsetting indices by the vertices
        // before, and keeps an attribute only when every part has it in full (an
        // empty mesh has every attribute in full). The room is made once, exactly.
        const auto room = [&parts](auto member) {
            std::size_t n = 0;
            for (const DisplayMesh* part : parts) n += (part->*member).size();
            return n;
        };
        made.positions.reserve(room(&DisplayMesh::positions));
        made.triangles.reserve(room(&DisplayMesh::triangles));
        made.quads.reserve(room(&DisplayMesh::quads));
        for (const DisplayMesh* part : parts) made.append(*part);
    }
    willChange(ShapeChange::build); // a failed command puts the deferred state back
    mesh_ = std::move(made);
    deferred_ = false;
}

bool CombineShape::surfaceHasNoVertex(Shape* input) {
    const auto* combine = dynamic_cast<const CombineShape*>(input);
    if (combine == nullptr || !combine->deferred_ || combine->level_ != kLevelPreview)
        return input->mesh().positions.empty();
    std::vector<const DisplayMesh*> parts;
    previewParts(*combine, parts);
    for (const DisplayMesh* part : parts)
        if (!part->positions.empty()) return false;
    return true;
}

double CombineShape::sample(const Vec3& p) {
    if (!keepLookups_ || !sampleMemoActive()) return Shape::sample(p);
    // ensureLevel comes before the lookup and before the generation is read: a build it starts
    // calls forgetKept, which empties the memo and moves the counter.
    ensureLevel(kLevelPreview);
    if (const PointLookup* kept = kept_.find(p); kept != nullptr && kept->hasField) return kept->field;
    const std::uint64_t generation = keptGeneration_;
    const double value = Shape::sample(p);
    // The value is stored only if nothing was forgotten while it was computed, but returned either
    // way. Field and colour carry separate flags, so a point known by its colour alone counts as a
    // miss here.
    if (generation == keptGeneration_ && sampleMemoActive()) {
        PointLookup& entry = kept_.insert(p);
        entry.field = value;
        entry.hasField = true;
    }
    return value;
}

void CombineShape::build(ShapeLevel level) {
    forgetKept();
    deferred_ = inputsPreview_ = false;
    if (mode_ >= 0 && mode_ <= 3) {
        Shape* only = inputA_ == nullptr ? inputB_ : (inputB_ == nullptr ? inputA_ : nullptr);
        if (only != nullptr) {
            only->ensureLevel(level);
            box_.reset();
            box_.addBox(only->bounds());
            deferPreviewOr(level, *only);
        } else if (inputA_ != nullptr && inputB_ != nullptr && level == kLevelPreview) {
            inputA_->ensureLevel(kLevelPreview);
            inputB_->ensureLevel(kLevelPreview);
            box_.reset();
            box_.addBox(inputA_->bounds());
            box_.addBox(inputB_->bounds());
            // A's surface with B's appended, made when it is first asked for.
            mesh_ = DisplayMesh();
            deferred_ = inputsPreview_ = true;
        } else if (inputA_ != nullptr && inputB_ != nullptr) {
            // Only the inputs' fields are read: their previews suffice.
            inputA_->ensureLevel(kLevelPreview);
            inputB_->ensureLevel(kLevelPreview);
            const bool inputsHadSurface = !surfaceHasNoVertex(inputA_) || !surfaceHasNoVertex(inputB_);
            level_ = kLevelFinal;
            mesh_.clear();
            box_.reset();
            box_.addBox(inputA_->bounds());
            box_.addBox(inputB_->bounds());
            chargeSurfaceMemory(box_, resolution_, "the group's final surface");
            polygoniseShape(*this, box_, mesh_,
                            knowsInsideLayers() ? LatticeField::knownColumns : LatticeField::general);
            box_.reset();
            box_.addPoints(mesh_.positions);
            level_ = kLevelPreview;
            // A union holds every solid of its inputs: when all of them vanish on the
            // lattice the placement is degenerate. (An intersection or a difference may
            // rightly leave nothing.)
            if (mode_ == 0 && inputsHadSurface && mesh_.positions.empty()) throw VanishedSurface();
        }
    } else if (mode_ == 4 && inputA_ != nullptr) {
        inputA_->ensureLevel(level);
        box_.reset();
        box_.addBox(inputA_->bounds());
        deferPreviewOr(level, *inputA_);
    } else if (mode_ == 5 && inputB_ != nullptr) {
        inputB_->ensureLevel(level);
        box_.reset();
        box_.addBox(inputB_->bounds());
        deferPreviewOr(level, *inputB_);
    }
}

void CombineShape::deferPreviewOr(ShapeLevel level, Shape& input) {
    if (level == kLevelPreview) {
        // A copy of the input's surface, made when it is first asked for.
        mesh_ = DisplayMesh();
        deferred_ = inputsPreview_ = true;
    } else {
        mesh_.assign(input.mesh());
    }
}

void CombineShape::colourAt(const Vec3& p, double& r, double& g, double& b) {
    if (!keepLookups_ || !sampleMemoActive()) {
        colourAtOnce(p, r, g, b);
        return;
    }
    ensureLevel(kLevelPreview);
    if (const PointLookup* kept = kept_.find(p); kept != nullptr && kept->hasColour) {
        r = kept->colour[0];
        g = kept->colour[1];
        b = kept->colour[2];
        return;
    }
    const std::uint64_t generation = keptGeneration_;
    colourAtOnce(p, r, g, b);
    if (generation == keptGeneration_ && sampleMemoActive()) {
        PointLookup& entry = kept_.insert(p);
        entry.colour[0] = r;
        entry.colour[1] = g;
        entry.colour[2] = b;
        entry.hasColour = true;
    }
}

void CombineShape::colourAtOnce(const Vec3& p, double& r, double& g, double& b) {
    ensureLevel(kLevelPreview);
    std::int32_t i, j, k;
    // A point on a lattice node is answered by index, so the inputs get sampleCell and can use
    // values they hold per node, as PlacedShape does.
    if (snapToLattice(p, resolution_, i, j, k)) {
        colourAtCell(i, j, k, r, g, b);
        return;
    }
    double result[3] = {kGrey, kGrey, kGrey};
    double cA[3] = {kGrey, kGrey, kGrey};
    double cB[3] = {kGrey, kGrey, kGrey};
    double fA = 0.5, fB = 0.5;
    const bool useA = inputA_ != nullptr && mode_ != 5;
    const bool useB = inputB_ != nullptr && mode_ != 4;
    if (useA) inputA_->colourAt(p, cA[0], cA[1], cA[2]);
    if (useB) inputB_->colourAt(p, cB[0], cB[1], cB[2]);
    // Only the set operations weigh the two colours by the fields; the other modes
    // take a colour as it is, and their fields are not read.
    const bool weighed = mode_ >= 0 && mode_ <= 3;
    // With equal colours the weights make no difference, so the two field reads are saved; fA and
    // fB then keep 0.5 and w comes out 0, which picks B's identical colour.
    if (weighed && (cA[0] != cB[0] || cA[1] != cB[1] || cA[2] != cB[2])) {
        if (useA) fA = inputA_->sample(p);
        if (useB) fB = inputB_->sample(p);
    }
    if (mode_ == 4) {
        if (inputA_ != nullptr)
            for (int c = 0; c < 3; ++c) result[c] = cA[c];
    } else if (mode_ == 5) {
        if (inputB_ != nullptr)
            for (int c = 0; c < 3; ++c) result[c] = cB[c];
    } else if (mode_ >= 0 && mode_ <= 3) {
        double w;
        // Emptiness is tested before distance, because -0.5 would otherwise beat a deep interior
        // value: with fA = -0.5 and fB = 0.7 the smaller magnitude is A's, yet only B has material
        // there. Equal magnitudes go to B.
        if (fA == kEmpty && fB == kEmpty)
            w = 0.5;
        else if (fA == kEmpty)
            w = 0.0;
        else if (fB == kEmpty)
            w = 1.0;
        else
            w = absolute(fA) < absolute(fB) ? 1.0 : 0.0;
        for (int c = 0; c < 3; ++c) result[c] = w * cA[c] + (1.0 - w) * cB[c];
    }
    r = result[0];
    g = result[1];
    b = result[2];
}

void CombineShape::colourAtCell(std::int32_t i, std::int32_t j, std::int32_t k, double& r, double& g, double& b) {
    ensureLevel(kLevelPreview);
    double result[3] = {kGrey, kGrey, kGrey};
    double cA[3] = {kGrey, kGrey, kGrey};
    double cB[3] = {kGrey, kGrey, kGrey};
    double fA = 0.5, fB = 0.5;
    // As in colourAt, the fields are read only where they weigh the colours.
    const bool weighed = mode_ >= 0 && mode_ <= 3;
    if (inputA_ != nullptr && mode_ != 5) {
        if (weighed) fA = inputA_->sampleCell(i, j, k);
        inputA_->colourAtCell(i, j, k, cA[0], cA[1], cA[2]);
    }
    if (inputB_ != nullptr && mode_ != 4) {
        if (weighed) fB = inputB_->sampleCell(i, j, k);
        inputB_->colourAtCell(i, j, k, cB[0], cB[1], cB[2]);
    }
    if (mode_ == 4) {
        if (inputA_ != nullptr)
            for (int c = 0; c < 3; ++c) result[c] = cA[c];
    } else if (mode_ == 5) {
        if (inputB_ != nullptr)
            for (int c = 0; c < 3; ++c) result[c] = cB[c];
    } else if (mode_ >= 0 && mode_ <= 3) {
        const double w = absolute(fB) > absolute(fA) ? 1.0 : 0.0;
        for (int c = 0; c < 3; ++c) result[c] = w * cA[c] + (1.0 - w) * cB[c];
    }
    r = result[0];
    g = result[1];
    b = result[2];
}

void CombineShape::exportSpheres(std::vector<Vec3>& centres, std::vector<float>& radii) {
    centres.clear();
    radii.clear();
    std::vector<Vec3> c;
    std::vector<float> rr;
    auto take = [&](Shape* input) {
        if (input == nullptr) return;
        input->exportSpheres(c, rr);
        centres.insert(centres.end(), c.begin(), c.end());
        radii.insert(radii.end(), rr.begin(), rr.end());
    };
    if (mode_ == 4) {
        take(inputA_);
    } else if (mode_ == 5) {
        take(inputB_);
    } else if (mode_ >= 0 && mode_ <= 3) {
        take(inputA_);
        const std::size_t fromA = centres.size();
        take(inputB_);
        // In a union on one lattice this node's sample is max(A's sample, B's sample)
        // of the same point. A sphere B kept has B's sample not below 0 (or NaN), so the
        // maximum is not below 0 either: it stays without being sampled again. A sphere
        // of A whose A sample is not below 0 stays as well. Only the others need the
        // whole history's sample: each stroke's spheres are tested against the
        // strokes below it once, not once per history entry above it.
        const bool union1 = mode_ == 0 && inputA_ != nullptr && inputA_->resolution() == resolution_;
        const auto* b = dynamic_cast<const CombineShape*>(inputB_);
        const bool bKeptInside = union1 && b != nullptr && b->mode_ >= 0 && b->mode_ <= 3 &&
                                 b->resolution_ == resolution_;
        if (!centres.empty()) ensureLevel(kLevelPreview); // as the first sample would
        std::vector<bool> removed(centres.size(), false);
        std::size_t removedCount = 0;
        for (std::size_t n = centres.size(); n-- > 0;) {
            if (n >= fromA && bKeptInside) continue;
            if (union1 && n < fromA) {
                const double fA = inputA_->sample(centres[n]);
                if (fA >= 0) continue;
            }
            if (sample(centres[n]) < 0) {
                removed[n] = true;
                ++removedCount;
            }
        }
        if (removedCount > 0) {
            std::size_t kept = 0;
            for (std::size_t n = 0; n < centres.size(); ++n) {
                if (removed[n]) continue;
                centres[kept] = centres[n];
                radii[kept] = radii[n];
                ++kept;
            }
            centres.resize(kept);
            radii.resize(kept);
        }
    }
}

void CombineShape::setResolution(std::int32_t n) {
    if (n == resolution_) return;
    willChange(ShapeChange::surface);
    resolution_ = n;
    invalidate(true);
    if (inputA_ != nullptr) inputA_->setResolution(n);
    if (inputB_ != nullptr) inputB_->setResolution(n);
}

void CombineShape::releaseCaches() {
    if (inputA_ != nullptr) inputA_->invalidate(true);
    if (inputB_ != nullptr) inputB_->invalidate(true);
}

} // namespace orvenna
