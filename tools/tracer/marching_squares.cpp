#include "marching_squares.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace orvenna {

namespace {

// The field sampled at the pixel centres, with a ring of outside samples around the
// picture; sample (i, k) lies at (i - 0.5, k - 0.5), k counted from the bottom.
class PaddedField {
  public:
    PaddedField(const std::vector<float>& field, int width, int height)
        : field_(field), width_(width), height_(height), paddedWidth_(width + 2) {}

    int paddedWidth() const { return paddedWidth_; }
    int paddedHeight() const { return height_ + 2; }
    // The pixel (row-major, top row first) under sample (i, k); -1 in the ring.
    std::int64_t pixel(int i, int k) const {
        if (i < 1 || k < 1 || i > width_ || k > height_) return -1;
        return static_cast<std::int64_t>(height_ - k) * width_ + (i - 1);
    }
    bool inside(int i, int k) const {
        const std::int64_t p = pixel(i, k);
        return p >= 0 && field_[static_cast<std::size_t>(p)] > 0.0f;
    }
    float value(int i, int k) const { return field_[static_cast<std::size_t>(pixel(i, k))]; }

  private:
    const std::vector<float>& field_;
    int width_;
    int height_;
    int paddedWidth_;
};

struct Crossing {
    Point2 at;
    std::int64_t insidePixel;
    std::int64_t outsidePixel;
    std::int64_t next = -1;
    bool visited = false;
};

class BoundaryTracer {
  public:
    explicit BoundaryTracer(const PaddedField& field) : field_(field) {}

    void traceCells() {
        for (int k = 0; k + 1 < field_.paddedHeight(); ++k)
            for (int i = 0; i + 1 < field_.paddedWidth(); ++i)
                traceCell(i, k);
    }

    std::vector<BoundaryLoop> loops() {
        std::vector<BoundaryLoop> out;
        for (std::size_t start = 0; start < crossings_.size(); ++start) {
            if (crossings_[start].visited) continue;
            BoundaryLoop loop;
            loop.insidePixel = crossings_[start].insidePixel;
            loop.outsidePixel = crossings_[start].outsidePixel;
            for (std::int64_t c = static_cast<std::int64_t>(start); !crossings_[c].visited;
                 c = crossings_[c].next) {
                crossings_[c].visited = true;
                loop.points.push_back(crossings_[c].at);
            }
            out.push_back(std::move(loop));
        }
        return out;
    }

  private:
    // Corner m of cell (i, k), counter-clockwise from the bottom left.
    static std::array<int, 2> corner(int i, int k, int m) {
        static constexpr int kDx[4] = {0, 1, 1, 0};
        static constexpr int kDy[4] = {0, 0, 1, 1};
        return {i + kDx[m], k + kDy[m]};
    }

    // The crossing on the edge from corner m to corner m + 1 of cell (i, k), made on
    // first use; exactly one of the two corners is inside.
    std::int64_t crossingOn(int i, int k, int m) {
        const auto p = corner(i, k, m);
        const auto q = corner(i, k, (m + 1) % 4);
        // Edges are keyed by their lower-left sample and direction (0 along x, 1 along y).
        const int li = std::min(p[0], q[0]), lk = std::min(p[1], q[1]);
        const std::int64_t key =
            2 * (static_cast<std::int64_t>(lk) * field_.paddedWidth() + li) + (p[0] == q[0]);
        auto [it, added] = ids_.try_emplace(key, static_cast<std::int64_t>(crossings_.size()));
        if (!added) return it->second;
        const bool pInside = field_.inside(p[0], p[1]);
        const auto& in = pInside ? p : q;
        const auto& out = pInside ? q : p;
        double t = 0.5; // towards a sample of the ring: half-way, on the picture's edge
        if (field_.pixel(out[0], out[1]) >= 0) {
            const double fi = field_.value(in[0], in[1]);
            const double fo = field_.value(out[0], out[1]);
            t = fi / (fi - fo);
        }
        Crossing c;
        c.at = {in[0] - 0.5 + (out[0] - in[0]) * t, in[1] - 0.5 + (out[1] - in[1]) * t};
        c.insidePixel = field_.pixel(in[0], in[1]);
        c.outsidePixel = field_.pixel(out[0], out[1]);
        crossings_.push_back(c);
        return it->second;
    }

    // Each edge going from inside to outside, counter-clockwise around the cell, starts
    // a segment that ends on the next edge going from outside to inside: the inside is
    // on the segment's left, and in a saddle the two inside corners stay joined.
    void traceCell(int i, int k) {
        bool in[4];
        for (int m = 0; m < 4; ++m) {
            const auto c = corner(i, k, m);
            in[m] = field_.inside(c[0], c[1]);
        }
        if (in[0] == in[1] && in[1] == in[2] && in[2] == in[3]) return;
        for (int m = 0; m < 4; ++m) {
            if (!in[m] || in[(m + 1) % 4]) continue;
            int e = (m + 1) % 4;
            while (!(!in[e] && in[(e + 1) % 4]))
                e = (e + 1) % 4;
            const std::int64_t from = crossingOn(i, k, m);
            const std::int64_t to = crossingOn(i, k, e);
            crossings_[static_cast<std::size_t>(from)].next = to;
        }
    }

    const PaddedField& field_;
    std::vector<Crossing> crossings_;
    std::unordered_map<std::int64_t, std::int64_t> ids_;
};

} // namespace

std::vector<BoundaryLoop> traceBoundaries(const std::vector<float>& field, int width, int height) {
    const PaddedField padded(field, width, height);
    BoundaryTracer tracer(padded);
    tracer.traceCells();
    return tracer.loops();
}

} // namespace orvenna
