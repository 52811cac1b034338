#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvenna {

// A file that cannot be read, or not within the limit: the message names the file and
// says why.
class FileReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How a path is shown in a message: as given, a NUL character in it written \0 (so
// that the message is not cut short where it is handed on as a C string).
std::string shownPath(const std::string& path);

// The bytes of the regular file at path, at most limit of them. Only a regular file is
// read (a folder, a FIFO, a device or a socket gets a message and is never read, a FIFO
// is never waited on), and never more than limit + 1 bytes of it. what names the kind
// of content in the message of a file that is too large ("a picture"). Throws
// FileReadError: "<path>: cannot read the file: <reason>" or "<path>: the file is too
// large for <what> (more than <limit> bytes)".
std::vector<std::uint8_t> readRegularFile(const std::string& path, std::size_t limit, const std::string& what);

} // namespace orvenna
