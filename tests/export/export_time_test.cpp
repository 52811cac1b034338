/*
 * Checks export time stamps at three levels: seconds turned into calendar fields, the choice
 * between an override string and the current time, and the stamps found in written files. The
 * first two tests pass their inputs as arguments, so they depend on neither clock nor environment.
 * The last sets the process-wide SOURCE_DATE_EPOCH through a guard object, which has to stay alive
 * until the final export has run, and then reads the files back as raw bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "export/export_time.h"
#include "export_test_files.h"

namespace orvenna {
namespace {

TEST(ExportTime, SecondsBecomeUtcCalendarFields) {
    struct Row {
        std::int64_t seconds;
        UtcTime expected;
    };
    // Second -1 has to borrow from the day, month and year before; division that truncates towards
    // zero would give a negative second on 1 January 1970 instead. 951868799 is 951782400 + 86399,
    // the last second of the same leap day.
    const Row rows[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {-1, {1969, 12, 31, 23, 59, 59}},
        {951782400, {2000, 2, 29, 0, 0, 0}}, // a leap day of a year divisible by 400
        {951868799, {2000, 2, 29, 23, 59, 59}},
        {1700000000, {2023, 11, 14, 22, 13, 20}},
        {1709164800, {2024, 2, 29, 0, 0, 0}},
        {4107542400, {2100, 3, 1, 0, 0, 0}}, // 2100 has no leap day
        {253402300799, {9999, 12, 31, 23, 59, 59}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        const UtcTime t = utcTimeOf(row.seconds);
        EXPECT_EQ(t.year, row.expected.year);
        EXPECT_EQ(t.month, row.expected.month);
        EXPECT_EQ(t.day, row.expected.day);
        EXPECT_EQ(t.hour, row.expected.hour);
        EXPECT_EQ(t.minute, row.expected.minute);
        EXPECT_EQ(t.second, row.expected.second);
    }
}

TEST(ExportTime, SourceDateEpochOfDecimalDigitsReplacesTheClock) {
    const std::int64_t now = 1234;
    struct Row {
        const char* value;
        std::int64_t expected;
    };
    // The null row stands for an unset variable. 253402300799, the end of year 9999, is the
    // largest value accepted; one second more falls back to now, and so does the last row, which
    // does not fit in 64 bits.
    const Row rows[] = {
        {"1700000000", 1700000000},
        {"0", 0},
        {"007", 7},
        {"253402300799", 253402300799},
        {nullptr, now},
        {"", now},
        {"-1", now},
        {"+5", now},
        {" 5", now},
        {"5 ", now},
        {"17e8", now},
        {"1.5", now},
        {"253402300800", now},
        {"99999999999999999999999999", now},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value == nullptr ? "(unset)" : row.value);
        EXPECT_EQ(exportStampSeconds(row.value, now), row.expected);
    }
}

// Sets SOURCE_DATE_EPOCH for the life of the object and unsets it again.
class FixedExportTime {
  public:
    // The final 1 overwrites a value that is already set. The destructor removes the variable
    // rather than restoring an earlier value, so two of these objects must not overlap.
    explicit FixedExportTime(const char* seconds) { setenv("SOURCE_DATE_EPOCH", seconds, 1); }
    ~FixedExportTime() { unsetenv("SOURCE_DATE_EPOCH"); }
    // A copy would unset the variable at its own end while the first object still relies on it.
    FixedExportTime(const FixedExportTime&) = delete;
    FixedExportTime& operator=(const FixedExportTime&) = delete;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Both at and at + 1 must lie inside bytes. The casts matter where char is signed: a byte of 0x80
// or more would otherwise become negative and spoil the upper bits.
unsigned littleEndian16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

TEST(ExportTime, ColladaAndThreeMfFilesCarryTheFixedTime) {
    const FixedExportTime fixed("951825661"); // 2000-02-29T12:01:01Z
    const DisplayMesh mesh = testing_support::icosphere(1, {0, 0, 0}, 1, {10, 20, 30});
    const std::string dae = export_tests::outputPath("fixed_time.dae");
    ASSERT_TRUE(exportMesh(7, mesh, dae, false, false, ""));
    const std::string text = readFile(dae);
    EXPECT_NE(text.find("<created>2000-02-29T12:01:01Z</created>"), std::string::npos);
    EXPECT_NE(text.find("<modified>2000-02-29T12:01:01Z</modified>"), std::string::npos);

    const std::string first = export_tests::outputPath("fixed_time_1.3mf");
    const std::string second = export_tests::outputPath("fixed_time_2.3mf");
    ASSERT_TRUE(exportMesh(10, mesh, first, true, false, ""));
    ASSERT_TRUE(exportMesh(10, mesh, second, true, false, ""));
    const std::string package = readFile(first);
    // The two paths differ, so equal bytes also show that the output file's name does not enter
    // the package.
    EXPECT_EQ(package, readFile(second)) << "the same mesh at the same fixed time gives the same bytes";
    // The first local file header: "PK\3\4", then the MS-DOS time and date at 10 and 12
    // (12:01:00 in two-second units, and 2000-02-29 as years since 1980, month, day).
    ASSERT_GE(package.size(), 14u);
    EXPECT_EQ(package.compare(0, 4, "PK\x03\x04"), 0);
    // Second 1 halves to 0, so the time word is 24576 + 32 + 0 = 0x6020.
    EXPECT_EQ(littleEndian16(package, 10), (12u << 11) | (1u << 5) | 0u);
    // Year 2000 is stored as 20, so the date word is 10240 + 64 + 29 = 0x285D.
    EXPECT_EQ(littleEndian16(package, 12), (20u << 9) | (2u << 5) | 29u);
}

} // namespace
} // namespace orvenna
