#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "abi/designer_api.h"

// An outline as a host sends it: two float arrays.
struct Stroke {
    std::vector<float> xs, ys;
    int32_t count() const { return static_cast<int32_t>(xs.size()); }
};

// n points on the ellipse with semi-axes rx and ry around (cx, cy), anticlockwise from
// angle 0; circle: rx = ry = r.
inline Stroke ellipse(float cx, float cy, float rx, float ry, int n) {
    Stroke s;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / n;
        s.xs.push_back(static_cast<float>(cx + rx * std::cos(a)));
        s.ys.push_back(static_cast<float>(cy + ry * std::sin(a)));
    }
    return s;
}
inline Stroke circle(float cx, float cy, float r, int n = 40) { return ellipse(cx, cy, r, r, n); }

// Each test gets a freshly loaded library, as a host that has just started.
class DesignerSession : public testing::Test {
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
    Bounds shapeBounds() {
        Bounds b{};
        api().GetShapeBounds(&b.v[0], &b.v[1], &b.v[2], &b.v[3], &b.v[4], &b.v[5]);
        return b;
    }
    // The scene's gathered mesh as the bytes of an OFF export (name: a file of the
    // test output folder); empty when the export failed.
    std::string offExport(const std::string& name) {
        const std::string path = std::string(ORVENNA_TEST_OUTPUT_DIR) + "/" + name;
        std::remove(path.c_str());
        api().ExportMesh4(path.c_str());
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The latest flagged failure was for reason: its message holds reason, the flag is
    // set, and taking the flag keeps the message.
    void expectFailed(const std::string& reason) {
        const std::string message = api().GetLastErrorMessage();
        EXPECT_NE(message.find(reason), std::string::npos) << "the message is \"" << message << "\"";
        EXPECT_TRUE(api().TakeErrorFlag()) << reason;
        EXPECT_EQ(api().GetLastErrorMessage(), message) << "taking the flag keeps its reason";
    }

  private:
    std::unique_ptr<LoadedLibrary> lib_;
    std::unique_ptr<DesignerApi> api_;
};
