#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "abi/designer_api.h"

// An outline of points (xs[i], ys[i]) as a host passes it to AddStroke.
struct Stroke {
    std::vector<float> xs, ys;
    int32_t count() const { return static_cast<int32_t>(xs.size()); }
};

// n points on the circle about (cx, cy) of radius r, anticlockwise from angle 0.
inline Stroke circle(float cx, float cy, float r, int n = 40) {
    Stroke s;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / n;
        s.xs.push_back(static_cast<float>(cx + r * std::cos(a)));
        s.ys.push_back(static_cast<float>(cy + r * std::sin(a)));
    }
    return s;
}

// Each test gets a freshly loaded library, as a host that has just started.
class LoadedDesigner : public testing::Test {
  protected:
    void SetUp() override {
        lib_ = std::make_unique<LoadedLibrary>();
        api_ = std::make_unique<DesignerApi>(*lib_);
    }
    void TearDown() override {
        api_.reset();
        lib_.reset();
    }

  public:
    // Draws the outline face on (identity view orientation).
    void draw(const Stroke& s) { api().AddStroke(s.count(), s.xs.data(), s.ys.data(), 1, 0, 0, 0); }
    const DesignerApi& api() const { return *api_; }

    struct Bounds {
        float v[6];
    };
    Bounds meshBounds() {
        Bounds b{};
        api().GetMeshBounds(&b.v[0], &b.v[1], &b.v[2], &b.v[3], &b.v[4], &b.v[5]);
        return b;
    }

  private:
    std::unique_ptr<LoadedLibrary> lib_;
    std::unique_ptr<DesignerApi> api_;
};
