#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image_data.h"

namespace orvenna {

// Whether bytes start with the PNG signature, or with a JPEG's start-of-image marker.
bool hasPngSignature(const std::uint8_t* bytes, std::size_t size);
bool hasJpegSignature(const std::uint8_t* bytes, std::size_t size);

// The picture of a whole PNG file's bytes, through libpng: 8 bits a channel (16-bit
// samples keep their high byte), palettes expanded to RGB, grey of 1, 2 or 4 bits to 8,
// a transparent colour to an alpha channel, so 1 to 4 channels. The size in the header
// is checked (checkSize) before any pixel is decoded. Throws TraceError naming name:
// Unreadable for a corrupt file, BadPicture for a size the tracer does not take.
ImageData decodePng(const std::uint8_t* bytes, std::size_t size, const std::string& name);

// The picture of a whole JPEG file's bytes, through libjpeg-turbo: grey pictures with
// 1 channel, every other with 3 (RGB; CMYK converted). Throws as decodePng does.
ImageData decodeJpeg(const std::uint8_t* bytes, std::size_t size, const std::string& name);

// Throws TraceError(BadPicture) starting with name when width x height is not a size
// the tracer takes (see kMaxImageSide, kMaxImagePixels).
void checkSize(std::int64_t width, std::int64_t height, const std::string& name);

} // namespace orvenna
