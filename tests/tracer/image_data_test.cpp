/*
 * Checks how pictures get from a file into memory and which ones are refused. Good files are
 * written first and read back, exactly for PNG and within a tolerance for JPEG. Damaged files must
 * fail with an error of kind Unreadable that begins with the path, while impossible sizes, channel
 * counts or a null pointer given to checkImage must fail as BadPicture. Messages are compared by
 * their start, as some end in the decoder's own words.
 */
#include "image_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/picture_file.h"
#include "support/test_output.h"
#include "trace_error.h"

namespace orvenna {
namespace {

namespace fs = std::filesystem;

// The message readImageFile throws for path, or "" when it reads the file.
std::string readFailure(const std::string& path, TraceError::Kind expected) {
    // Only a TraceError is caught; an exception of another type goes through and fails the test. A
    // file that reads without error gives the empty text, which matches none of the expected
    // messages.
    try {
        readImageFile(path);
    } catch (const TraceError& e) {
        EXPECT_EQ(static_cast<int>(e.kind()), static_cast<int>(expected));
        return e.what();
    }
    return "";
}

TEST(ImageData, PngAndJpegFilesReadWithTheirChannels) {
    const fs::path folder = testing_support::freshOutputFolder("tracer/image_files");
    // Six pixels of four bytes. The third is blue with alpha 0, so the equality below also shows
    // that colour under full transparency is kept.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                            9,   9, 9, 9,   1, 2,   3, 4,   5, 6, 7,   8};
    ASSERT_TRUE(writePictureFile((folder / "rgba.png").string(), 3, 2, 4, rgba.data()));
    ImageData png = readImageFile((folder / "rgba.png").string());
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.channels, 4);
    EXPECT_EQ(png.pixels, rgba);

    std::vector<std::uint8_t> grey(32 * 16);
    // The step falls at column 16, on the border between JPEG's blocks of 8, so it does not blur
    // either half. The samples in columns 2 and 29 are far from it, and a tolerance of 8 allows
    // for the lossy coding.
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = (i % 32) < 16 ? 20 : 230;
    ASSERT_TRUE(writePictureFile((folder / "grey.jpg").string(), 32, 16, 1, grey.data()));
    ImageData jpeg = readImageFile((folder / "grey.jpg").string());
    EXPECT_EQ(jpeg.width, 32);
    EXPECT_EQ(jpeg.height, 16);
    EXPECT_EQ(jpeg.channels, 3); // stb's writer stores every JPEG in colour
    ASSERT_EQ(jpeg.pixels.size(), grey.size() * 3);
    EXPECT_NEAR(jpeg.pixels[(32 * 8 + 2) * 3], 20, 8);
    EXPECT_NEAR(jpeg.pixels[(32 * 8 + 29) * 3], 230, 8);
}

TEST(ImageData, UnreadableFilesNameThePathAndSayWhy) {
    const fs::path folder = testing_support::freshOutputFolder("tracer/unreadable_files");
    std::ofstream(folder / "notes.png") << "not a picture at all";
    // Opening and closing the stream leaves a file of no bytes.
    std::ofstream(folder / "empty.png");
    // The start of a real PNG file, cut short.
    const std::vector<std::uint8_t> pixels(64 * 64, 77);
    ASSERT_TRUE(writePictureFile((folder / "whole.png").string(), 64, 64, 1, pixels.data()));
    {
        std::ifstream whole(folder / "whole.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        // 40 bytes hold the PNG signature (8) and the header chunk (25) but not the image data.
        // The file is therefore known as a PNG and fails in decoding, unlike notes.png.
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
        {f + "cut.png", f + "cut.png: the picture cannot be decoded ("},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string message = readFailure(row.path, TraceError::Kind::Unreadable);
        EXPECT_EQ(message.rfind(row.message, 0), 0u) << message;
    }
}

TEST(ImageData, PicturesOutsideTheLimitsAreRefusedBeforeAnyPixelIsRead) {
    // Every view but the null one points at these four bytes, whatever size it claims, so a check
    // that went through the pixels would read past the array.
    const std::uint8_t pixel[4] = {};
    struct Row {
        ImageView view;
        const char* message;
    };
    // The second row is one over the limit on a side. In the fourth test of size, 8000 is allowed
    // for a side, and the 64 million pixels together are what is refused.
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
    // The smallest picture with the most channels is accepted; it uses exactly the four bytes.
    EXPECT_NO_THROW(checkImage({1, 1, 4, pixel}, "memory"));
}

} // namespace
} // namespace orvenna
