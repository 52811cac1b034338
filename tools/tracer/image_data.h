#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvenna {

// A picture borrowed from its owner: width x height pixels, rows from the top down,
// each pixel channels bytes (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA), rows packed
// without padding. The owner keeps pixels alive while the view is used.
struct ImageView {
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::uint8_t* pixels = nullptr;
};

// A picture that owns its pixels, laid out as an ImageView describes.
struct ImageData {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;

    ImageView view() const { return {width, height, channels, pixels.data()}; }
};

// The largest picture the tracer takes: each side, and width x height.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = 40'000'000;

// Reads a PNG or JPEG file (8 or 16 bits per channel, 16-bit samples reduced to 8) with
// its own channel count, through libpng and libjpeg-turbo. Only a regular file is read
// (a FIFO or a device is refused unread) and at most 512 MiB of it. Throws TraceError
// naming path (a NUL in it written \0): Unreadable when the file cannot be read, is
// not a PNG or JPEG picture or is corrupt, BadPicture when the picture is larger than
// kMaxImageSide or kMaxImagePixels (told from its header, before any pixel is decoded).
ImageData readImageFile(const std::string& path);

// Checks that view describes a picture the tracer takes: sides 1 .. kMaxImageSide,
// at most kMaxImagePixels, channels 1 .. 4, pixels given. Throws
// TraceError(BadPicture) starting with name.
void checkImage(const ImageView& view, const std::string& name);

} // namespace orvenna
