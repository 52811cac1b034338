// PNG pictures through libpng's reading interface. libpng reports errors by longjmp:
// the functions that call setjmp hold nothing that needs a destructor, and the buffers
// they fill are made by their callers.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "picture_decoders.h"
#include "trace_error.h"

namespace orvenna {

namespace {

// Decodes a PNG held in memory into tightly packed rows of 8-bit samples. decodePng first reads
// the header bytes itself, then gives libpng one PngSource that serves both as error pointer and
// read pointer. onRead feeds bytes from it, while onError leaves its message there and jumps back
// into readHeader or readRows, which return false. Only then does decodePng throw, so no exception
// has to cross libpng's C frames. readHeader must run before readRows, because its results size
// the pixel buffer.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The bytes being read and what libpng said when it gave up.
struct PngSource {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    // Never passes size, so size - at in onRead cannot wrap around.
    std::size_t at = 0;
    char message[256] = {};
};

void onError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    // Copied, and cut to 255 characters, because the text may lie in a libpng stack frame that the
    // jump discards.
    std::snprintf(source->message, sizeof source->message, "%s", message != nullptr ? message : "unknown error");
    png_longjmp(png, 1);
}

// Does nothing, so a warning does not stop the decoding; with no handler given, libpng would print
// it to stderr.
void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding count to at, which could overflow. png_error
    // does not return, so the copy below never reads past the end.
    if (count > source->size - source->at) png_error(png, "the file ends early");
    std::memcpy(out, source->bytes + source->at, count);
    source->at += count;
}

// Reads the header and sets the transformations to 8-bit grey, grey and alpha, RGB or
// RGBA. False when libpng gave up (its message in the source).
bool readHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, int* channels,
                png_size_t* rowBytes) {
    // readRows sets its own jump target, since jumping into a function that has returned is
    // undefined.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    const int colour = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // A grey picture with a transparent colour becomes 2 channels, a palette or RGB one 4.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_interlace_handling(png);
    // Must follow every transformation: the getters below then describe the converted rows. A
    // palette picture 10 pixels wide gives 3 channels and 30 bytes a row, whatever its depth in
    // the file.
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    *channels = png_get_channels(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// Frees libpng's structures on every way out of decodePng, exceptions included, and copes with
// either pointer still being null.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Each byte is widened before its shift, as a promoted int would overflow for a high first byte.
// 00 00 01 2C gives 300.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

[[noreturn]] void corrupt(const std::string& name, const std::string& why) {
    throw TraceError(TraceError::Kind::Unreadable, name + ": the PNG picture is corrupt (" + why + ")");
}

} // namespace

bool hasPngSignature(const std::uint8_t* bytes, std::size_t size) {
    return size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

ImageData decodePng(const std::uint8_t* bytes, std::size_t size, const std::string& name) {
    // The header chunk comes first: its size is checked before libpng sees the file.
    if (size < 33) corrupt(name, "the file ends inside its header");
    // After 8 signature bytes come the chunk's length (4), type (4), data (13) and checksum (4),
    // 33 in all. Width and height are therefore at offsets 16 and 20.
    if (bigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        corrupt(name, "the file does not start with its header chunk");
    checkSize(bigEndian32(bytes + 16), bigEndian32(bytes + 20), name);

    PngSource source;
    source.bytes = bytes;
    source.size = size;
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onError, onWarning);
    if (reader.png == nullptr) throw std::bad_alloc();
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) throw std::bad_alloc();
    png_set_read_fn(reader.png, &source, onRead);

    png_uint_32 width = 0, height = 0;
    int channels = 0;
    png_size_t rowBytes = 0;
    if (!readHeader(reader.png, reader.info, &width, &height, &channels, &rowBytes)) corrupt(name, source.message);
    checkSize(width, height, name);
    // The buffer below relies on rows without padding.
    if (channels < 1 || channels > 4 || rowBytes != std::size_t(width) * std::size_t(channels))
        corrupt(name, "an unexpected channel layout");

    ImageData picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.channels = channels;
    picture.pixels.assign(rowBytes * height, 0);
    // These pointers aim into picture.pixels, which must not be resized until readRows has
    // finished.
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = picture.pixels.data() + rowBytes * y;
    if (!readRows(reader.png, rows.data())) corrupt(name, source.message);
    return picture;
}

} // namespace orvenna
