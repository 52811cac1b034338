#pragma once

#include <stdexcept>
#include <string>

namespace orvenna {

// A picture that cannot be traced. The message names the picture (its path, or the
// name the caller gave an in-memory picture) and says what went wrong; the kind lets
// a host react without reading the message.
class TraceError : public std::runtime_error {
  public:
    enum class Kind {
        Unreadable,     // the file cannot be read or is not a PNG or JPEG picture
        BadPicture,     // the picture's size or layout is not one the tracer takes
        BadOptions,     // an option is out of its range
        NoRegion,       // no pixel is inside the threshold (or every one is), or only specks
        RegionTooSmall, // a region or hole gives no outline that the library can inflate
    };

    TraceError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

} // namespace orvenna
