/*
 * Builds stored ZIP archives in memory, writes them to disk and lets the unzip program judge them.
 * The checksum function is tested on its own first, against known values. The main archive is then
 * tested for integrity, listed for its entry times and read back entry by entry, with each name
 * turned into a literal pattern. An archive without entries is checked for its size and for what
 * unzip says about it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "export/zip_archive.h"
#include "export_test_files.h"
#include "support/reader_output.h"

namespace orvenna {
namespace {

using testing_support::runCommand;
using testing_support::shellQuoted;

// An entry name as an unzip pattern that matches only itself (unzip reads [ ] * ? as
// wildcards unless escaped with a backslash).
std::string unzipPattern(const std::string& name) {
    std::string pattern;
    for (const char c : name) {
        // The name "[Content_Types].xml" needs this, because unescaped brackets would stand for a
        // single character out of the set between them. The backslash is escaped too, since it is
        // the escape sign itself.
        if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

TEST(ZipArchive, Crc32MatchesTheStandardCheckValues) {
    EXPECT_EQ(crc32(""), 0x00000000u);
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(ZipArchive, UnzipFindsEveryEntryIntactWithItsTime) {
    // The entries cover a name with wildcard signs, a folder, an entry without data, and data with
    // a zero byte. The length of 13 counts 6 + 1 + 5 + 1 bytes and keeps what follows the zero.
    const std::vector<ZipEntry> entries = {
        {"[Content_Types].xml", "<Types/>\n"},
        {"folder/inner.txt", std::string("binary\0bytes\xFF", 13)},
        {"empty", ""},
    };
    std::string archive;
    ASSERT_TRUE(buildStoredZip(entries, {2024, 5, 17, 13, 45, 30}, archive));
    const std::string path = export_tests::outputPath("zip_entries.zip");
    { std::ofstream(path, std::ios::binary) << archive; }

    // The stream above is a temporary, so the file is already flushed and closed when unzip opens
    // it.
    const auto test = runCommand("unzip -tq " + shellQuoted(path));
    EXPECT_EQ(test.status, 0) << test.out << test.err;
    EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;

    const auto listing = runCommand("unzip -Z -T " + shellQuoted(path));
    ASSERT_EQ(listing.status, 0) << listing.err;
    EXPECT_NE(listing.out.find("3 files"), std::string::npos) << listing.out;
    // The word "stor" means stored without compression. ZIP's basic time field counts in steps of
    // two seconds, so the even 30 can come back exactly, while an odd second could not.
    EXPECT_NE(listing.out.find("stor 20240517.134530 folder/inner.txt"), std::string::npos) << listing.out;

    for (const ZipEntry& e : entries) {
        SCOPED_TRACE(e.name);
        const auto content = runCommand("unzip -p " + shellQuoted(path) + " " + shellQuoted(unzipPattern(e.name)));
        EXPECT_EQ(content.status, 0) << content.err;
        // The -p option sends only the entry's bytes to standard output, so they can be compared
        // directly.
        EXPECT_EQ(content.out, e.data);
    }
}

TEST(ZipArchive, AnArchiveWithoutEntriesIsValid) {
    std::string archive;
    ASSERT_TRUE(buildStoredZip({}, {}, archive));
    EXPECT_EQ(archive.size(), 22u); // the end-of-directory record alone
    const std::string path = export_tests::outputPath("zip_empty.zip");
    { std::ofstream(path, std::ios::binary) << archive; }
    const auto test = runCommand("unzip -tq " + shellQuoted(path));
    // Both streams are searched for the message, and the exit status is not checked.
    const std::string said = test.out + test.err;
    EXPECT_NE(said.find("zipfile is empty"), std::string::npos) << said;
}

} // namespace
} // namespace orvenna
