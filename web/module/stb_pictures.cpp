// The tracer's picture decoders for the WebAssembly module: libpng and libjpeg-turbo,
// which the native hosts decode with, are not built for WebAssembly here, so the module
// decodes with stb_image (compiled into this file alone). A PNG gives the pixels libpng
// gives (the format is lossless); a JPEG's samples may differ from libjpeg-turbo's by a
// few levels, and so may the outlines traced from it.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "picture_decoders.h"
#include "trace_error.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace orvenna {

namespace {

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

[[noreturn]] void unreadable(const std::string& name, const std::string& what) {
    throw TraceError(TraceError::Kind::Unreadable, name + ": " + what);
}

ImageData decode(const std::uint8_t* bytes, std::size_t size, const std::string& name, const char* kind) {
    if (size > static_cast<std::size_t>(INT32_MAX)) unreadable(name, "the file is too large for a picture");
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels))
        unreadable(name, std::string("the ") + kind + " picture is corrupt (" + stbi_failure_reason() + ")");
    checkSize(width, height, name);
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(bytes, length, &width, &height, &channels, 0));
    if (!pixels) unreadable(name, std::string("the ") + kind + " picture is corrupt (" + stbi_failure_reason() + ")");
    checkSize(width, height, name);
    if (channels < 1 || channels > 4) unreadable(name, "the picture has an unexpected channel layout");
    ImageData picture;
    picture.width = width;
    picture.height = height;
    picture.channels = channels;
    const std::size_t count =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels);
    picture.pixels.assign(pixels.get(), pixels.get() + count);
    return picture;
}

} // namespace

bool hasPngSignature(const std::uint8_t* bytes, std::size_t size) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= 8 && std::equal(signature, signature + 8, bytes);
}

bool hasJpegSignature(const std::uint8_t* bytes, std::size_t size) {
    return size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

ImageData decodePng(const std::uint8_t* bytes, std::size_t size, const std::string& name) {
    return decode(bytes, size, name, "PNG");
}

ImageData decodeJpeg(const std::uint8_t* bytes, std::size_t size, const std::string& name) {
    return decode(bytes, size, name, "JPEG");
}

} // namespace orvenna
