/*
 * Checks that PNG and JPEG files read into the right pixels, and that missing, damaged, oversized
 * or special files are refused with a TraceError of the expected kind whose message starts with
 * the file's path. The file tests write their inputs into an output folder first. Damaged pictures
 * start as good ones, whose bytes are loaded, altered and written back; an altered PNG chunk then
 * gets its CRC recomputed, in that order. The last test uses no files and passes picture views
 * straight to the limit check.
 */
#include "image_data.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/picture_file.h"
#include "support/test_output.h"
#include "trace_error.h"

namespace orvenna {
namespace {

namespace fs = std::filesystem;

// The message readImageFile throws for path, or "" when it reads the file.
std::string readFailure(const std::string& path, TraceError::Kind expected) {
    try {
        readImageFile(path);
    } catch (const TraceError& e) {
        // A wrong kind is a non-fatal failure, so the message is still returned and compared. An
        // exception of another type is not caught here and fails the test.
        EXPECT_EQ(static_cast<int>(e.kind()), static_cast<int>(expected));
        return e.what();
    }
    // The empty result cannot start with a row's non-empty message, so a file that is read by
    // mistake fails the caller's prefix check.
    return "";
}

TEST(ImageData, PngAndJpegFilesReadWithTheirChannels) {
    const fs::path folder = testing_support::freshOutputFolder("tracer/image_files");
    // Six RGBA pixels, 3 x 2 x 4 = 24 bytes. Several have an alpha below 255, so the exact
    // comparison further down also shows that colours are not multiplied by alpha.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                            9,   9, 9, 9,   1, 2,   3, 4,   5, 6, 7,   8};
    ASSERT_TRUE(writePictureFile((folder / "rgba.png").string(), 3, 2, 4, rgba.data()));
    ImageData png = readImageFile((folder / "rgba.png").string());
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.channels, 4);
    EXPECT_EQ(png.pixels, rgba);

    std::vector<std::uint8_t> grey(32 * 16);
    // The step from 20 to 230 falls at column 16, a multiple of JPEG's 8-pixel blocks, so each
    // block is flat and the lossy coding changes the levels little.
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = (i % 32) < 16 ? 20 : 230;
    ASSERT_TRUE(writePictureFile((folder / "grey.jpg").string(), 32, 16, 1, grey.data()));
    ImageData jpeg = readImageFile((folder / "grey.jpg").string());
    EXPECT_EQ(jpeg.width, 32);
    EXPECT_EQ(jpeg.height, 16);
    EXPECT_EQ(jpeg.channels, 3); // stb's writer stores every JPEG in colour
    ASSERT_EQ(jpeg.pixels.size(), grey.size() * 3);
    // Row 8, column 2, first channel: a pixel well inside the dark half. Column 29 does the same
    // for the bright half.
    EXPECT_NEAR(jpeg.pixels[(32 * 8 + 2) * 3], 20, 8);
    EXPECT_NEAR(jpeg.pixels[(32 * 8 + 29) * 3], 230, 8);
}

TEST(ImageData, UnreadableFilesNameThePathAndSayWhy) {
    const fs::path folder = testing_support::freshOutputFolder("tracer/unreadable_files");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(folder / "notes.png") << "not a picture at all";
    std::ofstream(folder / "empty.png");
    // The start of a real PNG file, cut short.
    const std::vector<std::uint8_t> pixels(64 * 64, 77);
    ASSERT_TRUE(writePictureFile((folder / "whole.png").string(), 64, 64, 1, pixels.data()));
    {
        std::ifstream whole(folder / "whole.png", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        // A PNG's signature takes 8 bytes and its header chunk 25, so 40 bytes end 7 bytes into
        // the next chunk, before any pixel data.
        std::ofstream(folder / "cut.png", std::ios::binary) << bytes.substr(0, 40);
    }
    struct Row {
        std::string path;
        std::string message;
    };
    const std::string f = folder.string() + "/";
    const Row rows[] = {
        {f + "missing.png", f + "missing.png: cannot read the file: No such file or directory"},
        {folder.string(), folder.string() + ": cannot read the file: it is a folder"},
        {f + "notes.png", f + "notes.png: not a PNG or JPEG picture ("},
        {f + "empty.png", f + "empty.png: the file is empty, not a PNG or JPEG picture"},
        {f + "cut.png", f + "cut.png: the PNG picture is corrupt (the file ends early)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string message = readFailure(row.path, TraceError::Kind::Unreadable);
        // rfind with position 0 can match only at the start, so this is a prefix test. Messages
        // that end in an open bracket leave the detail after it unchecked.
        EXPECT_EQ(message.rfind(row.message, 0), 0u) << message;
    }
}

using Bytes = std::vector<std::uint8_t>;

Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The bitwise CRC-32 that PNG chunks use, computed without a table. No bytes at all give 0.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch: 2 becomes 1, and 1 becomes 0xedb88320.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Overwrites four existing bytes, highest first, and never grows the vector, so at + 4 must not
// exceed its size. 60000 is stored as 00 00 ea 60.
void putBigEndian(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The offset of the first chunk of type in a PNG file's bytes (its length field).
std::size_t pngChunk(const Bytes& png, const char* type) {
    // Chunks start after the 8-byte signature, and even an empty one takes 12 bytes: length, type
    // and CRC. The bound keeps the length and type reads inside the file.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
                                     (std::uint32_t(png[at + 2]) << 8) | png[at + 3];
        if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
        at += 12 + length;
    }
    // ADD_FAILURE can be used in a function that returns a value, which a fatal assertion cannot.
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

// Puts the right CRC after the chunk at at (as a corrupt file made on purpose has).
void fixCrc(Bytes& png, std::size_t at) {
    const std::uint32_t length = (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
                                 (std::uint32_t(png[at + 2]) << 8) | png[at + 3];
    // The CRC covers the type and data but not the length field. For the header chunk at 8 with
    // length 13, it is taken over bytes 12 to 28 and stored at 29.
    putBigEndian(png, at + 8 + length, crc32(&png[at + 4], 4 + length));
}

// Files a careless or hostile sender makes: each refused with a message that names
// the file and says what is wrong, never decoded past what the decoder checked.
TEST(ImageData, CorruptAndHostilePicturesAreRefusedWithTheirReason) {
    const fs::path folder = testing_support::freshOutputFolder("tracer/hostile_files");
    const std::vector<std::uint8_t> grey(64 * 64, 77);
    ASSERT_TRUE(writePictureFile((folder / "good.png").string(), 64, 64, 1, grey.data()));
    ASSERT_TRUE(writePictureFile((folder / "good.jpg").string(), 64, 64, 1, grey.data()));
    const Bytes png = fileBytes(folder / "good.png");
    const Bytes jpeg = fileBytes(folder / "good.jpg");

    // The compressed pixels scrambled (their CRC made right again).
    Bytes scrambled = png;
    const std::size_t idat = pngChunk(scrambled, "IDAT");
    // The chunk's data starts 8 bytes in, and its first two bytes are the zlib header, which stays
    // intact. The ten bytes after it are overwritten, so the first block claims a type that
    // deflate reserves.
    for (std::size_t i = idat + 8 + 2; i < idat + 8 + 12; ++i)
        scrambled[i] = 0xff;
    fixCrc(scrambled, idat);
    writeBytes(folder / "scrambled.png", scrambled);

    // The header claims 60000 x 60000 pixels.
    Bytes huge = png;
    // Width and height lie at 16 and 20: the signature, then the header chunk's length and type,
    // come first.
    putBigEndian(huge, 16, 60000);
    putBigEndian(huge, 20, 60000);
    fixCrc(huge, 8);
    writeBytes(folder / "huge.png", huge);

    // A Huffman table segment right after the start of the image that lists 4,080
    // codes (16 lengths of 255 each); a table holds at most 256.
    Bytes table = {0xff, 0xc4, 0x10, 0x03, 0x00};
    for (int i = 0; i < 16; ++i)
        table.push_back(255);
    // The zero symbols make the segment's size agree with its length field: 0x1003 is 4099, or 2 +
    // 1 + 16 + 4080. Only the number of codes is wrong.
    table.resize(table.size() + 4080, 0);
    // The first two bytes are the start-of-image marker, which must stay in front of the inserted
    // segment.
    Bytes bogusTable(jpeg.begin(), jpeg.begin() + 2);
    bogusTable.insert(bogusTable.end(), table.begin(), table.end());
    bogusTable.insert(bogusTable.end(), jpeg.begin() + 2, jpeg.end());
    writeBytes(folder / "huffman.jpg", bogusTable);

    // No process writes to this FIFO, so a plain blocking open for reading would hang the test.
    // mkfifo also fails if the path already exists.
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);

    struct Row {
        std::string path;
        TraceError::Kind kind;
        std::string message;
    };
    const std::string f = folder.string() + "/";
    const std::string nul = f + "pic\\0ture.png"; // as the message shows it
    // The NUL row passes the length 12 explicitly, since a string built from the literal alone
    // would stop at "pic".
    const Row rows[] = {
        {f + "scrambled.png", TraceError::Kind::Unreadable, f + "scrambled.png: the PNG picture is corrupt ("},
        {f + "huge.png", TraceError::Kind::BadPicture,
         f + "huge.png: the picture is too large to trace (60000x60000; at most 16384 pixels a side"},
        {f + "huffman.jpg", TraceError::Kind::Unreadable, f + "huffman.jpg: the JPEG picture is corrupt ("},
        {f + "fifo.png", TraceError::Kind::Unreadable,
         f + "fifo.png: cannot read the file: it is a FIFO, not a regular file"},
        {"/dev/zero", TraceError::Kind::Unreadable,
         "/dev/zero: cannot read the file: it is a character device, not a regular file"},
        {f + std::string("pic\0ture.png", 12), TraceError::Kind::Unreadable,
         nul + ": cannot read the file: a file name cannot hold a NUL character"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const std::string message = readFailure(row.path, row.kind);
        EXPECT_EQ(message.rfind(row.message, 0), 0u) << message;
        // The whole message survives as a C string.
        EXPECT_EQ(std::strlen(message.c_str()), message.size());
    }
    // The files they were made from read.
    EXPECT_EQ(readImageFile((folder / "good.png").string()).pixels, grey);
    // Only the width is compared, because JPEG is lossy and the picture comes back with three
    // channels instead of one.
    EXPECT_EQ(readImageFile((folder / "good.jpg").string()).width, 64);
}

TEST(ImageData, PicturesOutsideTheLimitsAreRefusedBeforeAnyPixelIsRead) {
    // Four bytes back every view here, even the one claiming 8000 x 8000, so the check must decide
    // from the dimensions without touching the pixels.
    const std::uint8_t pixel[4] = {};
    struct Row {
        ImageView view;
        const char* message;
    };
    // 16385 is one past the side limit. 8000 x 8000 keeps both sides within it and is still
    // refused, so the total size is limited too.
    const Row rows[] = {
        {{0, 5, 1, pixel}, "memory: the picture has no pixels (0x5)"},
        {{kMaxImageSide + 1, 1, 1, pixel}, "memory: the picture is too large to trace (16385x1;"},
        {{8000, 8000, 1, pixel}, "memory: the picture is too large to trace (8000x8000;"},
        {{1, 1, 5, pixel}, "memory: a picture has 1 to 4 channels"},
        {{1, 1, 1, nullptr}, "memory: no pixels given"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        try {
            checkImage(row.view, "memory");
            ADD_FAILURE() << "accepted";
        } catch (const TraceError& e) {
            EXPECT_EQ(static_cast<int>(e.kind()), static_cast<int>(TraceError::Kind::BadPicture));
            EXPECT_EQ(std::string(e.what()).rfind(row.message, 0), 0u) << e.what();
        }
    }
    // Four channels is the highest count allowed, and one such pixel fills the buffer exactly.
    EXPECT_NO_THROW(checkImage({1, 1, 4, pixel}, "memory"));
}

} // namespace
} // namespace orvenna
