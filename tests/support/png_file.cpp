// PNG (and JPEG) writing for the offscreen pictures and the pictures the tests draw,
// with stb's image writer compiled into this file alone (static functions, so it
// clashes with no other copy of stb).
#include "support/offscreen_gl.h"
#include "support/picture_file.h"

#include <algorithm>
#include <cctype>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace orvenna {

bool writePng(const std::string& path, const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return false;
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) != 0;
}

bool writePictureFile(const std::string& path, int width, int height, int channels,
                      const std::uint8_t* pixels) {
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 || pixels == nullptr) return false;
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto endsWith = [&](const std::string& end) {
        return lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
    };
    if (endsWith(".jpg") || endsWith(".jpeg"))
        return stbi_write_jpg(path.c_str(), width, height, channels, pixels, 95) != 0;
    return stbi_write_png(path.c_str(), width, height, channels, pixels, width * channels) != 0;
}

} // namespace orvenna
