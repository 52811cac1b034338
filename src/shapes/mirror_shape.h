#pragma once

#include <cstdint>
#include <vector>

#include "field/shape.h"
#include "geometry/vec3.h"

namespace orvenna {

// The mirror image of its input across the plane at planeValue / 2 on one axis
// (0 = x, 1 = y, 2 = z; by default the plane z = 0). It never polygonises: its surface
// is the reflected surface of the input at the same level, with faces turned so that
// they stay outward.
class MirrorShape : public Shape {
public:
    MirrorShape();

    void build(ShapeLevel level) override;
    double valueAt(const Vec3& p) override;
    double valueAtCell(std::int32_t i, std::int32_t j, std::int32_t k) override;
    // Mirrored across x or y, a column is read at the same depths of the input's
    // column across the plane: the input's layer centre, when it has one. Across z
    // (or without an input) none.
    bool layerCentre(double& centre) override;
    // Built, over an input that is ready too.
    bool prepareConcurrentReads() override;
    void setResolution(std::int32_t n) override;
    void releaseCaches() override;
    void colourAt(const Vec3& p, double& r, double& g, double& b) override;
    void colourAtCell(std::int32_t i, std::int32_t j, std::int32_t k, double& r, double& g, double& b) override;
    void exportSpheres(std::vector<Vec3>& centres, std::vector<float>& radii) override;

    virtual void setInput(Shape* shape);
    virtual Shape* input() const { return input_; }
    // A change below 1e-7, or a non-finite value, is ignored.
    virtual void setPlaneValue(float v);
    virtual float planeValue() const { return planeValue_; }
    // a is taken as unsigned: values above 2 are ignored.
    virtual void setAxis(std::int32_t a);
    virtual std::int32_t axis() const { return axis_; }

    // p with its coordinate on the mirror axis replaced by planeValue minus it.
    Vec3 mirrorPoint(const Vec3& p) const;

protected:
    std::unique_ptr<ShapeMemo> saveState(ShapeChange change) override;
    void restoreState(ShapeMemo& memo) noexcept override;

private:
    Shape* input_ = nullptr;
    float planeValue_ = 0.0f;
    std::int32_t axis_ = 2;
};

} // namespace orvenna
