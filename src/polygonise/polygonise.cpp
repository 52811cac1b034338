#include "polygonise/polygonise.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "control/call_control.h"
#include "control/thread_pool.h"
#include "control/work_limit.h"
#include "field/prefix_search.h"
#include "field/shape.h"
#include "geometry/internal_error.h"
#include "geometry/scalar.h"
#include "mesh/weld_vertices.h"
#include "polygonise/marching_cubes_tables.h"
#include "simplify/decimate.h"

namespace orvenna {

namespace {

constexpr double kIndexTolerance = 1e-7;
constexpr double kEdgeTolerance = 1e-5;
constexpr double kDecimationRatio = 0.4;
// Lattices and meshes below these sizes are worked on the calling thread alone:
// starting threads would cost more than they save.
constexpr std::int64_t kThreadedLatticeNodes = 16384;
constexpr std::size_t kThreadedWeldPositions = 16384;

// Corner pairs of the twelve cell edges; the first corner is the edge's first endpoint.
constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

} // namespace

std::int32_t gridIndexFloor(double x, std::int32_t cellsPerUnit) {
    const double c = x / (1.0 / cellsPerUnit);
    const double t = std::trunc(c);
    const double f = std::fabs(c - t);
    if (c >= 0) return truncToInt32(t);
    return truncToInt32(f >= kIndexTolerance ? t - 1.0 : t);
}

std::int32_t gridIndexCeil(double x, std::int32_t cellsPerUnit) {
    const double c = x / (1.0 / cellsPerUnit);
    const double t = std::trunc(c);
    const double f = std::fabs(c - t);
    if (c >= 0) return truncToInt32(f >= kIndexTolerance ? t + 1.0 : t);
    return truncToInt32(t);
}

Vec3 interpolateEdgeVertex(double iso, const Vec3& p1, double f1, const Vec3& p2, double f2) {
    if (std::fabs(iso - f1) < kEdgeTolerance) return p1;
    if (std::fabs(iso - f2) < kEdgeTolerance) return p2;
    if (std::fabs(f1 - f2) < kEdgeTolerance) return (p1 + p2) / 2.0;
    const double mu = (iso - f1) / (f2 - f1);
    return {p1.x + mu * (p2.x - p1.x), p1.y + mu * (p2.y - p1.y), p1.z + mu * (p2.z - p1.z)};
}

namespace {
// The cell's case in the tables: bit n set where corner n is inside (below 0).
int cellCase(const float values[8]) {
    int cube = 0;
    for (int n = 0; n < 8; ++n)
        if (values[n] < 0) cube |= 1 << n;
    return cube;
}
} // namespace

int polygoniseCell(const Vec3 corners[8], const float values[8], DisplayMesh& mesh) {
    const int cube = cellCase(values);
    const int count = kTriangleCount[cube];
    if (count == 0) return 0;

    // The cell's twelve edge vertices (those of edges the surface does not cross stay
    // at the origin, unreferenced) and its triangles, welded on the stack.
    Vec3 positions[12];
    Triangle triangles[5];
    const unsigned edges = kEdgeTable[cube];
    for (int e = 0; e < 12; ++e) {
        if ((edges & (1u << e)) == 0) continue;
        const int a = kEdgeCorners[e][0], b = kEdgeCorners[e][1];
        positions[e] = interpolateEdgeVertex(0.0, corners[a], values[a], corners[b], values[b]);
    }
    for (int t = 0; t < count; ++t) {
        const std::int8_t* row = &kTriangleTable[cube][3 * t];
        triangles[t] = Triangle(row[0], row[1], row[2]);
    }
    std::size_t triangleCount = static_cast<std::size_t>(count);
    const std::size_t positionCount = weldSmallMesh(positions, 12, triangles, triangleCount);

    // Room for both first, so that the cell's faces and vertices arrive together or
    // not at all.
    reserveRoom(mesh.positions, positionCount);
    reserveRoom(mesh.triangles, triangleCount);
    const auto offset = static_cast<std::int32_t>(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), positions, positions + positionCount);
    for (std::size_t t = 0; t < triangleCount; ++t)
        mesh.triangles.emplace_back(triangles[t].a + offset, triangles[t].b + offset, triangles[t].c + offset);
    return count;
}

namespace {

bool isFinite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A lattice index that gridIndexFloor or gridIndexCeil gave, refused when it does not
// fit (INT32_MIN) or lies beyond the index bound.
std::int32_t boundedIndex(std::int32_t index) {
    if (index == INT32_MIN || index < -kLatticeIndexBound || index > kLatticeIndexBound)
        throw WorkLimitExceeded("the region to polygonise lies too far out on the lattice");
    return index;
}

} // namespace

namespace {

// The lattice nodes of a region: columns i0 .. i1, rows j0 .. j1, layers k0 .. k1,
// w nodes per row and layerSize per layer, nodes in all; h is the cell size. team,
// when not null, samples the nodes of a layer (or the columns) in several threads at
// once: the shape was readied for it (prepareConcurrentReads). Every node's value is
// the one the calling thread alone would read, so the mesh is the same.
struct Region {
    std::int32_t i0, j0, k0, i1, j1, k1;
    std::size_t w, layerSize;
    std::int64_t nodes;
    double h;
    ThreadTeam* team;
};

// Calls rows(begin, end) for the row offsets 0 .. count - 1 of a layer: on the calling
// thread, or cut into pieces over the region's team.
template <class Rows> void forRows(const Region& r, std::size_t count, Rows&& rows) {
    if (r.team == nullptr) {
        rows(std::size_t{0}, count);
        return;
    }
    r.team->forRange(static_cast<std::int64_t>(count), 1, [&](std::int64_t begin, std::int64_t end) {
        rows(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
    });
}

// The layers of a region filled ahead by its team, several at a time, so that the
// threads meet once for a block of layers rather than for every layer. before(k,
// count) runs on the calling thread ahead of each block (layers k .. k + count - 1);
// rows(k, slot, y0, y1, values) then fills rows y0 .. y1 - 1 of layer k (the block's
// layer slot) into values, the layer's layerSize floats, on the team's threads. Each
// layer handed out counts layerSize steps of the meter.
class LayersAhead {
  public:
    using Before = std::function<void(std::int32_t k, std::int32_t count)>;
    using Rows = std::function<void(std::int32_t k, std::int32_t slot, std::size_t y0, std::size_t y1, float* values)>;

    LayersAhead(const Region& r, WorkMeter& meter, Before before, Rows rows)
        : r_(r), meter_(meter), before_(std::move(before)), rows_(std::move(rows)) {
        // At most 16 layers, and at most about 4 million values, ahead.
        const std::size_t byMemory = r.layerSize > 0 ? (std::size_t{1} << 22) / r.layerSize : 1;
        block_ = static_cast<std::int32_t>(std::clamp<std::size_t>(byMemory, 1, 16));
    }

    // Layer k of the region into layer (layerSize floats); layers are asked for in
    // rising order.
    void fill(std::vector<float>& layer, std::int32_t k) {
        if (k < first_ || k >= first_ + count_) fillBlock(k);
        const std::size_t at = static_cast<std::size_t>(k - first_) * r_.layerSize;
        std::copy(values_.begin() + static_cast<std::ptrdiff_t>(at),
                  values_.begin() + static_cast<std::ptrdiff_t>(at + r_.layerSize), layer.begin());
        meter_.advance(static_cast<std::int64_t>(r_.layerSize));
    }

  private:
    void fillBlock(std::int32_t k) {
        const std::int64_t left = static_cast<std::int64_t>(r_.k1) - k + 1;
        count_ = static_cast<std::int32_t>(std::min<std::int64_t>(block_, left));
        first_ = k;
        values_.resize(static_cast<std::size_t>(count_) * r_.layerSize);
        before_(first_, count_);
        const std::size_t rows = static_cast<std::size_t>(r_.j1 - r_.j0) + 1;
        // Pieces of the block's rows, layer after layer, none across two layers.
        const std::int64_t total = static_cast<std::int64_t>(count_) * static_cast<std::int64_t>(rows);
        r_.team->forRange(total, 1, [&](std::int64_t begin, std::int64_t end) {
            while (begin < end) {
                const auto slot = static_cast<std::int32_t>(begin / static_cast<std::int64_t>(rows));
                const auto y0 = static_cast<std::size_t>(begin % static_cast<std::int64_t>(rows));
                const std::int64_t slotEnd = std::min<std::int64_t>(end, (slot + 1) * static_cast<std::int64_t>(rows));
                const std::size_t y1 = y0 + static_cast<std::size_t>(slotEnd - begin);
                rows_(first_ + slot, slot, y0, y1, values_.data() + static_cast<std::size_t>(slot) * r_.layerSize);
                begin = slotEnd;
            }
        });
    }

    const Region& r_;
    WorkMeter& meter_;
    Before before_;
    Rows rows_;
    std::int32_t block_ = 1;
    std::int32_t first_ = 0, count_ = 0;
    std::vector<float> values_;
};

// Sweeps the cells of the region layer by layer from the bottom, row by row, column
// by column, into out; fill(layer, k) gives the values of layer k, row by row.
template <class Fill> void sweepCells(const Region& r, Fill&& fill, DisplayMesh& out) {
    std::vector<float> lower(r.layerSize), upper(r.layerSize);
    const std::size_t w = r.w;
    const double h = r.h;
    std::int32_t k = r.k0;
    fill(lower, k);
    Vec3 corners[8];
    float values[8];
    while (k < r.k1) {
        const double z0 = k * h, z1 = h + z0;
        ++k;
        fill(upper, k);
        for (std::int32_t j = r.j0; j < r.j1; ++j) {
            const double y0 = j * h, y1 = h + y0;
            for (std::int32_t i = r.i0; i < r.i1; ++i) {
                const double x0 = i * h, x1 = h + x0;
                const std::size_t o =
                    static_cast<std::size_t>(j - r.j0) * w + static_cast<std::size_t>(i - r.i0);
                values[0] = lower[o];
                values[1] = lower[o + 1];
                values[2] = lower[o + w + 1];
                values[3] = lower[o + w];
                values[4] = upper[o];
                values[5] = upper[o + 1];
                values[6] = upper[o + w + 1];
                values[7] = upper[o + w];
                // A cell the surface does not cross (polygoniseCell would add nothing)
                // is passed over without its corners.
                if (kTriangleCount[cellCase(values)] == 0) continue;
                corners[0] = {x0, y0, z0};
                corners[1] = {x1, y0, z0};
                corners[2] = {x1, y1, z0};
                corners[3] = {x0, y1, z0};
                corners[4] = {x0, y0, z1};
                corners[5] = {x1, y0, z1};
                corners[6] = {x1, y1, z1};
                corners[7] = {x0, y1, z1};
                polygoniseCell(corners, values, out);
            }
            checkCancelled();
        }
        std::swap(lower, upper);
    }
}

// Every node sampled, in order: layer by layer on the calling thread, or blocks of
// layers ahead on the team's threads (each row then checks for cancellation).
void sweepEveryNode(Shape& shape, const Region& r, DisplayMesh& out) {
    WorkMeter meter(r.nodes);
    if (r.team == nullptr) {
        auto fill = [&](std::vector<float>& layer, std::int32_t k) {
            for (std::int32_t j = r.j0; j <= r.j1; ++j)
                for (std::int32_t i = r.i0; i <= r.i1; ++i) {
                    layer[static_cast<std::size_t>(j - r.j0) * r.w + static_cast<std::size_t>(i - r.i0)] =
                        static_cast<float>(shape.sampleCell(i, j, k));
                    meter.step();
                }
        };
        sweepCells(r, fill, out);
        return;
    }
    LayersAhead ahead(r, meter, [](std::int32_t, std::int32_t) {},
                      [&](std::int32_t k, std::int32_t, std::size_t y0, std::size_t y1, float* values) {
                          for (std::size_t y = y0; y < y1; ++y) {
                              const auto j = static_cast<std::int32_t>(r.j0 + static_cast<std::int64_t>(y));
                              for (std::int32_t i = r.i0; i <= r.i1; ++i)
                                  values[y * r.w + static_cast<std::size_t>(i - r.i0)] =
                                      static_cast<float>(shape.sampleCell(i, j, k));
                              checkCancelled();
                          }
                      });
    sweepCells(r, [&](std::vector<float>& layer, std::int32_t k) { ahead.fill(layer, k); }, out);
}

// The inside nodes of one column, layers lo .. hi (lo > hi when there are none).
struct ColumnSpan {
    std::int32_t lo, hi;
};

// Fills rows y0 .. y1 - 1 (offsets in the region) of layer k: a node whose column
// and eight neighbouring columns are all uniform (1 all inside, 2 all outside, 0
// mixed: uniform[c] for the layers k - 1 .. k + 1) and alike gets a value of that sign
// (1 or -0.5), every other node its sample. step() follows every node, rowDone()
// every row.
template <class Step, class RowDone>
void fillRowsNearSurface(Shape& shape, const Region& r, std::int32_t k, const std::uint8_t* uniform, float* layer,
                         std::size_t y0, std::size_t y1, Step&& step, RowDone&& rowDone) {
    const std::size_t w = r.w, rows = static_cast<std::size_t>(r.j1 - r.j0) + 1;
    for (std::size_t y = y0; y < y1; ++y) {
        const std::size_t ya = y > 0 ? y - 1 : y, yb = y + 1 < rows ? y + 1 : y;
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t xa = x > 0 ? x - 1 : x, xb = x + 1 < w ? x + 1 : x;
            const std::uint8_t own = uniform[y * w + x];
            bool same = own != 0;
            for (std::size_t yy = ya; same && yy <= yb; ++yy)
                for (std::size_t xx = xa; xx <= xb; ++xx)
                    if (uniform[yy * w + xx] != own) {
                        same = false;
                        break;
                    }
            const std::size_t o = y * w + x;
            if (same) {
                layer[o] = own == 1 ? 1.0f : -0.5f;
            } else {
                const auto i = static_cast<std::int32_t>(r.i0 + static_cast<std::int64_t>(x));
                const auto j = static_cast<std::int32_t>(r.j0 + static_cast<std::int64_t>(y));
                layer[o] = static_cast<float>(shape.sampleCell(i, j, k));
            }
            step();
        }
        rowDone();
    }
}

// Sweeps the cells of the region with each layer filled near the surface
// (fillRowsNearSurface), uniformOf(k, uniform) giving the layer's column states
// (layerSize of them). On the calling thread layer by layer, the meter stepped at every
// node; with a team, blocks of layers ahead (LayersAhead), the column states of a
// block on the calling thread, its rows on the team's threads, which check for
// cancellation after every row.
template <class UniformOf>
void sweepNearSurface(Shape& shape, const Region& r, WorkMeter& meter, UniformOf&& uniformOf, DisplayMesh& out) {
    const std::size_t rows = static_cast<std::size_t>(r.j1 - r.j0) + 1;
    std::vector<std::uint8_t> uniform;
    if (r.team == nullptr) {
        uniform.resize(r.layerSize);
        auto fill = [&](std::vector<float>& layer, std::int32_t k) {
            uniformOf(k, uniform.data());
            fillRowsNearSurface(shape, r, k, uniform.data(), layer.data(), 0, rows, [&] { meter.step(); }, [] {});
        };
        sweepCells(r, fill, out);
        return;
    }
    LayersAhead ahead(
        r, meter,
        [&](std::int32_t k, std::int32_t count) {
            uniform.resize(static_cast<std::size_t>(count) * r.layerSize);
            for (std::int32_t b = 0; b < count; ++b) uniformOf(k + b, uniform.data() + static_cast<std::size_t>(b) * r.layerSize);
        },
        [&](std::int32_t k, std::int32_t slot, std::size_t y0, std::size_t y1, float* values) {
            fillRowsNearSurface(shape, r, k, uniform.data() + static_cast<std::size_t>(slot) * r.layerSize, values, y0,
                                y1, [] {}, [] { checkCancelled(); });
        });
    sweepCells(r, [&](std::vector<float>& layer, std::int32_t k) { ahead.fill(layer, k); }, out);
}

// Only the nodes that are corners of crossing cells are sampled; the others get a
// value of their sign. A cell is crossed when its corners are not all inside or all
// outside, so a node touches a crossed cell exactly when some node within one step
// on every axis (in the region) differs from it: two such nodes always share a cell
// of the region, which has at least two nodes on every axis. Along a monotone column
// the inside nodes (a value not below 0) are those between the layers where the
// column leaves the inside going up and going down from 0, which two searches find.
void sweepMonotoneColumns(Shape& shape, const Region& r, DisplayMesh& out) {
    const std::size_t w = r.w;
    const std::int32_t k0 = r.k0, k1 = r.k1;
    WorkMeter meter(r.nodes);
    std::vector<ColumnSpan> spans(r.layerSize);
    {
        // Layers from the middle up (0 or k0 .. k1) and down (-1 or k1 .. k0), each
        // searched as the distance from its first layer; the last column's answers are
        // the guesses for the next (a guess changes which nodes a search reads, never
        // its answer: each piece of rows of a team starts from 0).
        const std::int32_t upFirst = std::max(k0, 0), downFirst = std::min(k1, -1);
        auto searchRows = [&](std::size_t y0, std::size_t y1) {
        std::int32_t upGuess = 0, downGuess = 0;
        for (auto j = static_cast<std::int32_t>(r.j0 + static_cast<std::int64_t>(y0));
             j < static_cast<std::int32_t>(r.j0 + static_cast<std::int64_t>(y1)); ++j) {
            for (std::int32_t i = r.i0; i <= r.i1; ++i) {
                auto inside = [&](std::int32_t k) {
                    return !(static_cast<float>(shape.sampleCell(i, j, k)) < 0);
                };
                const std::int32_t up =
                    prefixEnd(0, k1 - upFirst, upGuess, [&](std::int32_t t) { return inside(upFirst + t); });
                const std::int32_t down = prefixEnd(0, downFirst - k0, downGuess,
                                                    [&](std::int32_t t) { return inside(downFirst - t); });
                upGuess = up;
                downGuess = down;
                ColumnSpan span{k1 + 1, k0 - 1};
                if (up > 0 && down > 0) {
                    span = {downFirst - down + 1, upFirst + up - 1};
                } else if (up > 0) {
                    span = {upFirst, upFirst + up - 1};
                } else if (down > 0) {
                    // Inside below the middle but not at it: not a monotone column after all.
                    if (upFirst <= k1) throw InternalError("a column said to be monotone is not");
                    span = {downFirst - down + 1, downFirst};
                }
                spans[static_cast<std::size_t>(j - r.j0) * w + static_cast<std::size_t>(i - r.i0)] = span;
                checkCancelled();
            }
        }
        };
        forRows(r, static_cast<std::size_t>(r.j1 - r.j0) + 1, searchRows);
    }
    // Per column, for the layers k - 1 .. k + 1 (in the region): 1 when all are
    // inside, 2 when all are outside, 0 when mixed.
    auto uniformOf = [&](std::int32_t k, std::uint8_t* uniform) {
        const std::int32_t ka = std::max(k - 1, k0), kb = std::min(k + 1, k1);
        for (std::size_t c = 0; c < r.layerSize; ++c) {
            const ColumnSpan& s = spans[c];
            uniform[c] = s.lo <= ka && kb <= s.hi ? 1 : (s.hi < ka || kb < s.lo ? 2 : 0);
        }
    };
    sweepNearSurface(shape, r, meter, uniformOf, out);
}

// As sweepMonotoneColumns, with each column's inside layers from the shape.
void sweepKnownColumns(Shape& shape, const Region& r, DisplayMesh& out) {
    const std::int32_t k0 = r.k0, k1 = r.k1;
    WorkMeter meter(r.nodes);
    std::vector<LayerSpan> spans;
    std::vector<std::size_t> first(r.layerSize + 1);
    std::size_t c = 0;
    for (std::int32_t j = r.j0; j <= r.j1; ++j) {
        for (std::int32_t i = r.i0; i <= r.i1; ++i, ++c) {
            first[c] = spans.size();
            shape.insideLayers(i, j, k0, k1, spans, false);
            // Sorted, within the region, a gap between any two: what the tests below need.
            for (std::size_t s = first[c]; s < spans.size(); ++s)
                if (spans[s].lo > spans[s].hi || spans[s].lo < k0 || spans[s].hi > k1 ||
                    (s > first[c] && spans[s].lo <= spans[s - 1].hi + 1))
                    throw InternalError("a column's inside layers are not sorted spans of the region");
        }
        checkCancelled();
    }
    first[r.layerSize] = spans.size();
    auto uniformOf = [&](std::int32_t k, std::uint8_t* uniform) {
        const std::int32_t ka = std::max(k - 1, k0), kb = std::min(k + 1, k1);
        for (std::size_t n = 0; n < r.layerSize; ++n) {
            std::uint8_t state = 2;
            for (std::size_t s = first[n]; s < first[n + 1]; ++s) {
                const LayerSpan& span = spans[s];
                if (span.hi < ka) continue;
                if (span.lo > kb) break;
                state = span.lo <= ka && kb <= span.hi ? 1 : 0;
                break;
            }
            uniform[n] = state;
        }
    };
    sweepNearSurface(shape, r, meter, uniformOf, out);
}

// threaded false keeps everything on the calling thread (the plain form).
void polygonise(Shape& shape, const Box3& box, DisplayMesh& mesh, LatticeField field, bool threaded) {
    // The surface is made in a mesh of its own and handed over complete: when anything
    // fails (memory, the work limit, a cancelled call), mesh is left as it was.
    DisplayMesh out;
    if (!box.isValid()) {
        mesh = std::move(out);
        return;
    }
    // A box that is not finite comes from a placement the lattice cannot hold.
    if (!isFinite(box.min) || !isFinite(box.max))
        throw WorkLimitExceeded("the region to polygonise is not finite");
    const std::int32_t n = shape.resolution();
    Region r{};
    r.h = 1.0 / n;
    r.i0 = boundedIndex(gridIndexFloor(box.min.x, n));
    r.j0 = boundedIndex(gridIndexFloor(box.min.y, n));
    r.k0 = boundedIndex(gridIndexFloor(box.min.z, n));
    r.i1 = boundedIndex(gridIndexCeil(box.max.x, n));
    r.j1 = boundedIndex(gridIndexCeil(box.max.y, n));
    r.k1 = boundedIndex(gridIndexCeil(box.max.z, n));
    const std::int64_t width = static_cast<std::int64_t>(r.i1) - r.i0 + 1;
    const std::int64_t height = static_cast<std::int64_t>(r.j1) - r.j0 + 1;
    const std::int64_t depth = static_cast<std::int64_t>(r.k1) - r.k0 + 1;
    if (width < 1 || height < 1 || depth < 1) {
        mesh = std::move(out);
        return;
    }
    // Refused before anything is allocated or sampled.
    r.nodes = checkedLatticeSize(width, height, depth, "the lattice to polygonise");
    chargeCallNodes(r.nodes, "the lattice to polygonise");
    r.w = static_cast<std::size_t>(width);
    r.layerSize = r.w * static_cast<std::size_t>(height);
    // A team for a large lattice when more than one thread is allowed; it samples only
    // when the shape says its nodes may be read by several threads at once, and welds.
    // Its threads are joined when this call returns or throws.
    std::optional<ThreadTeam> team;
    const std::int32_t threads = threaded ? threadCount() : 1;
    if (threads > 1 && r.nodes >= kThreadedLatticeNodes) team.emplace(threads);
    r.team = team && team->size() > 1 && shape.prepareConcurrentReads() ? &*team : nullptr;
    {
        // Sampling and the cells take most of the time; welding and decimating the rest.
        const ProgressSpan sampling(0.0, 0.85);
        // Without two nodes on every axis there are no cells, and nothing to sample.
        const bool cells = width >= 2 && height >= 2 && depth >= 2;
        if (field == LatticeField::monotoneColumns && cells)
            sweepMonotoneColumns(shape, r, out);
        else if (field == LatticeField::knownColumns && cells)
            sweepKnownColumns(shape, r, out);
        else
            sweepEveryNode(shape, r, out);
    }
    {
        const ProgressSpan welding(0.85, 0.9);
        TriMesh whole;
        whole.positions = std::move(out.positions);
        whole.triangles = std::move(out.triangles);
        weldVertices(whole, team && whole.positions.size() >= kThreadedWeldPositions ? &*team : nullptr);
        out.positions = std::move(whole.positions);
        out.triangles = std::move(whole.triangles);
    }
    checkCancelled();
    {
        const ProgressSpan decimating(0.9, 1.0);
        decimate(out, kDecimationRatio);
    }
    // The decimation keeps its input when it is stopped (it restores it on any
    // failure): a cancelled call stops here.
    checkCancelled();
    mesh = std::move(out);
}

} // namespace

void polygoniseShape(Shape& shape, const Box3& box, DisplayMesh& mesh, LatticeField field) {
    polygonise(shape, box, mesh, field, true);
}

void polygoniseShapePlain(Shape& shape, const Box3& box, DisplayMesh& mesh, LatticeField) {
    polygonise(shape, box, mesh, LatticeField::general, false);
}

} // namespace orvenna
