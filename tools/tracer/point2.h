#pragma once

namespace orvenna {

// A point of a traced outline: pixel coordinates while tracing, the library's
// normalised drawing coordinates afterwards.
struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

} // namespace orvenna
