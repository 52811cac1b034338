// ImageData files through stb_image, compiled into this file alone (static functions,
// so it clashes with no other copy of stb in a program), for PNG and JPEG only.
#include "image_data.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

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

// Far above any PNG or JPEG file of the largest picture taken, low enough that a
// wrong file name cannot fill the memory.
constexpr std::uintmax_t kMaxFileBytes = 512u * 1024u * 1024u;

// Being noreturn, it lets the checks in readImageFile go on without a return after a failure.
[[noreturn]] void unreadable(const std::string& path, const std::string& what) {
    throw TraceError(TraceError::Kind::Unreadable, path + ": " + what);
}

// Both sides are tested before the product, which is taken in 64 bits. A picture of 8000 x 5000 is
// exactly 40,000,000 pixels and passes; 8000 x 5001 is refused.
void checkSize(std::int64_t width, std::int64_t height, const std::string& name) {
    if (width < 1 || height < 1)
        throw TraceError(TraceError::Kind::BadPicture, name + ": the picture has no pixels (" +
                                                           std::to_string(width) + "x" +
                                                           std::to_string(height) + ")");
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        throw TraceError(TraceError::Kind::BadPicture,
                         name + ": the picture is too large to trace (" + std::to_string(width) + "x" +
                             std::to_string(height) + "; at most " + std::to_string(kMaxImageSide) +
                             " pixels a side and " + std::to_string(kMaxImagePixels) + " pixels in all)");
}

// Memory from stb_image has to go back through its own free function, also when a later check
// throws.
struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

} // namespace

// The length of the pixel buffer cannot be seen from a view, so the caller answers for width x
// height x channels bytes being there.
void checkImage(const ImageView& view, const std::string& name) {
    checkSize(view.width, view.height, name);
    if (view.channels < 1 || view.channels > 4)
        throw TraceError(TraceError::Kind::BadPicture,
                         name + ": a picture has 1 to 4 channels (grey, grey and alpha, RGB, RGBA), not " +
                             std::to_string(view.channels));
    if (view.pixels == nullptr) throw TraceError(TraceError::Kind::BadPicture, name + ": no pixels given");
}

ImageData readImageFile(const std::string& path) {
    std::error_code error;
    // Some systems open a folder like a file and fail just at reading, so it is caught first. With
    // the error code given, a missing path does not throw here but fails at the opening below.
    if (std::filesystem::is_directory(path, error)) unreadable(path, "cannot read the file: it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) unreadable(path, std::string("cannot read the file: ") + std::strerror(errno));
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A size that cannot be told is no failure; the count after reading decides then.
    if (!error && size > kMaxFileBytes)
        unreadable(path, "the file is too large for a picture (" + std::to_string(size) + " bytes)");
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) unreadable(path, std::string("cannot read the file: ") + std::strerror(errno));
    if (bytes.empty()) unreadable(path, "the file is empty, not a PNG or JPEG picture");
    // Catches a file whose size was unknown or grew meanwhile. The limit of 536,870,912 bytes also
    // lets the length fit the int that stb_image takes.
    if (bytes.size() > kMaxFileBytes) unreadable(path, "the file is too large for a picture");

    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Reads just the header, so that an oversized picture is refused before memory for its pixels
    // is taken.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        unreadable(path, std::string("not a PNG or JPEG picture (") + stbi_failure_reason() + ")");
    checkSize(width, height, path);
    // The final 0 asks for the file's own channel count, which comes back in channels.
    std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, 0));
    if (!pixels)
        unreadable(path, std::string("the picture cannot be decoded (") + stbi_failure_reason() + ")");
    // Decoding has written the sizes again, and the byte count below rests on them.
    checkSize(width, height, path);
    if (channels < 1 || channels > 4) unreadable(path, "the picture has an unexpected channel layout");

    ImageData picture;
    picture.width = width;
    picture.height = height;
    picture.channels = channels;
    // Multiplied as std::size_t; the checks above keep it to 40,000,000 x 4 = 160,000,000 bytes at
    // most.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(channels);
    // The pixels are copied, so the picture does not depend on the decoder's buffer, which is
    // freed on return.
    picture.pixels.assign(pixels.get(), pixels.get() + count);
    return picture;
}

} // namespace orvenna
