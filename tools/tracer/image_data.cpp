// ImageData files: the bytes of a regular file, decoded by libpng or libjpeg-turbo
// (decoders made for untrusted files).
#include "image_data.h"

#include "file_bytes.h"
#include "picture_decoders.h"
#include "trace_error.h"

namespace orvenna {

namespace {

// Far above any PNG or JPEG file of the largest picture taken, low enough that a
// wrong file name cannot fill the memory.
constexpr std::size_t kMaxFileBytes = 512u * 1024u * 1024u;

} // namespace

// The sizes are 64-bit so that values beyond int can be judged and named in the message.
void checkSize(std::int64_t width, std::int64_t height, const std::string& name) {
    if (width < 1 || height < 1)
        throw TraceError(TraceError::Kind::BadPicture, name + ": the picture has no pixels (" +
                                                           std::to_string(width) + "x" +
                                                           std::to_string(height) + ")");
    // The sides are tested before the product, so the multiplication cannot overflow. Both limits
    // matter: 16384x2441 passes with 39,993,344 pixels, 16384x2442 does not.
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        throw TraceError(TraceError::Kind::BadPicture,
                         name + ": the picture is too large to trace (" + std::to_string(width) + "x" +
                             std::to_string(height) + "; at most " + std::to_string(kMaxImageSide) +
                             " pixels a side and " + std::to_string(kMaxImagePixels) + " pixels in all)");
}

void checkImage(const ImageView& view, const std::string& name) {
    checkSize(view.width, view.height, name);
    if (view.channels < 1 || view.channels > 4)
        throw TraceError(TraceError::Kind::BadPicture,
                         name + ": a picture has 1 to 4 channels (grey, grey and alpha, RGB, RGBA), not " +
                             std::to_string(view.channels));
    // A view carries no buffer length, so a null pointer is all that can be noticed; the caller
    // must provide width * height * channels bytes.
    if (view.pixels == nullptr) throw TraceError(TraceError::Kind::BadPicture, name + ": no pixels given");
}

ImageData readImageFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        // The message already begins with the path as shown, so it is passed on unchanged and
        // callers have just TraceError to catch.
        bytes = readRegularFile(path, kMaxFileBytes, "a picture");
    } catch (const FileReadError& e) {
        throw TraceError(TraceError::Kind::Unreadable, e.what());
    }
    const std::string name = shownPath(path);
    if (bytes.empty()) throw TraceError(TraceError::Kind::Unreadable, name + ": the file is empty, not a PNG or JPEG picture");
    // The first bytes decide the decoder, not the file name's ending: a JPEG named .png is still
    // decoded as a JPEG.
    if (hasPngSignature(bytes.data(), bytes.size())) return decodePng(bytes.data(), bytes.size(), name);
    if (hasJpegSignature(bytes.data(), bytes.size())) return decodeJpeg(bytes.data(), bytes.size(), name);
    throw TraceError(TraceError::Kind::Unreadable,
                     name + ": not a PNG or JPEG picture (it starts with neither signature)");
}

} // namespace orvenna
