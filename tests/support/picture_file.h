#pragma once

#include <cstdint>
#include <string>

namespace orvenna {

// Writes a picture of width x height pixels, channels bytes each (1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA), rows from the top, as PNG, or as JPEG (quality 95) when path
// ends in .jpg or .jpeg. Returns false when the file cannot be written.
bool writePictureFile(const std::string& path, int width, int height, int channels,
                      const std::uint8_t* pixels);

} // namespace orvenna
