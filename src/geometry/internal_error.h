#pragma once

#include <stdexcept>
#include <string>

namespace orvenna {

// Raised when an internal invariant of the library is broken (for example by the
// adjacency mesh). The decimation catches it and restores its input; command
// handlers catch it like any other failure and set the error flag.
class InternalError : public std::logic_error {
public:
    explicit InternalError(const std::string& what) : std::logic_error(what) {}
};

} // namespace orvenna
