#pragma once

#include <functional>
#include <utility>

#include "field/shape.h"

namespace orvenna::testing_support {

// A node whose field is any function of the point; it builds no surface. Counts the
// evaluations so that tests can tell which points were read.
class FunctionShape : public Shape {
  public:
    explicit FunctionShape(std::function<double(const Vec3&)> field) : field_(std::move(field)) {}
    double valueAt(const Vec3& p) override {
        ++evaluations;
        return field_(p);
    }
    int evaluations = 0;

  private:
    std::function<double(const Vec3&)> field_;
};

} // namespace orvenna::testing_support
