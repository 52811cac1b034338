// JPEG pictures through libjpeg-turbo's TurboJPEG interface (errors are return codes).
#include <cstring>
#include <new>

#include <turbojpeg.h>

#include "picture_decoders.h"
#include "trace_error.h"

namespace orvenna {

namespace {

struct Decompressor {
    tjhandle handle = tjInitDecompress();
    ~Decompressor() {
        if (handle != nullptr) tjDestroy(handle);
    }
};

[[noreturn]] void corrupt(const std::string& name, tjhandle handle) {
    throw TraceError(TraceError::Kind::Unreadable,
                     name + ": the JPEG picture is corrupt (" + tjGetErrorStr2(handle) + ")");
}

// c x k / 255, rounded: a channel of an Adobe (inverted) CMYK pixel made RGB.
std::uint8_t timesKey(unsigned c, unsigned k) {
    const unsigned t = c * k + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

} // namespace

bool hasJpegSignature(const std::uint8_t* bytes, std::size_t size) {
    return size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

ImageData decodeJpeg(const std::uint8_t* bytes, std::size_t size, const std::string& name) {
    Decompressor decompressor;
    if (decompressor.handle == nullptr) throw std::bad_alloc();
    // TurboJPEG takes an unsigned long count.
    if (size > static_cast<std::size_t>(static_cast<unsigned long>(-1)))
        throw TraceError(TraceError::Kind::Unreadable, name + ": the file is too large for a picture");
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(decompressor.handle, bytes, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourSpace) != 0)
        corrupt(name, decompressor.handle);
    checkSize(width, height, name);

    const bool grey = colourSpace == TJCS_GRAY;
    const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    const int format = grey ? TJPF_GRAY : cmyk ? TJPF_CMYK : TJPF_RGB;
    const int decodedChannels = tjPixelSize[format];
    std::vector<std::uint8_t> decoded(std::size_t(width) * std::size_t(height) * std::size_t(decodedChannels));
    // A progressive file of very many scans is refused rather than decoded for minutes.
    // Warnings (data that ends early, stray bytes) leave a picture, as other readers do.
    if (tjDecompress2(decompressor.handle, bytes, static_cast<unsigned long>(size), decoded.data(), width, 0,
                      height, format, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(decompressor.handle) != TJERR_WARNING)
        corrupt(name, decompressor.handle);

    ImageData picture;
    picture.width = width;
    picture.height = height;
    picture.channels = grey ? 1 : 3;
    if (!cmyk) {
        picture.pixels = std::move(decoded);
        return picture;
    }
    const std::size_t count = std::size_t(width) * std::size_t(height);
    picture.pixels.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &decoded[i * 4];
        for (int c = 0; c < 3; ++c)
            picture.pixels[i * 3 + c] = timesKey(p[c], p[3]);
    }
    return picture;
}

} // namespace orvenna
