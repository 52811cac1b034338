/*
 * Builds a zip archive in memory from uncompressed entries. A first pass checks the limits and
 * adds up the exact final size, so a refusal comes before anything is written. A second pass
 * appends each local header with its name and data, and collects the matching central directory
 * records in a separate string. That directory and the end record are then appended, which is the
 * order zip readers expect.
 */
#include "export/zip_archive.h"

#include <array>

#include "export/export_common.h"

namespace orvenna {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr std::uint16_t kVersionNeeded = 10; // 1.0: stored entries only
constexpr std::uint16_t kVersionMadeBy = 20; // 2.0, MS-DOS attributes
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint64_t kLimit32 = 0xFFFFFFFFull;

// Built once, on first use. Entry n is the result of pushing byte n through eight shift steps, so
// that crc32 needs one lookup per byte. For n = 128, seven plain shifts leave 1 and the eighth
// step gives 0xEDB88320.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Seconds are halved to fit five bits, so odd ones are lost: 13:45:31 packs to 0x6DAF and reads
// back as 13:45:30. Values must be in range, since a larger one would spill into its neighbour's
// bits.
std::uint16_t dosTime(const ZipTimestamp& t) {
    return static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

std::uint16_t dosDate(const ZipTimestamp& t) {
    // The form counts years from 1980 in seven bits.
    const int year = t.year < 1980 ? 0 : (t.year > 2107 ? 127 : t.year - 1980);
    // 15 March 2024 gives (44 << 9) | (3 << 5) | 15 = 22639. Only the year is clamped: 31 December
    // 1979 becomes 31 December 1980.
    return static_cast<std::uint16_t>((year << 9) | (t.month << 5) | t.day);
}

} // namespace

std::uint32_t crc32(const std::string& bytes) {
    const auto& table = crcTable();
    // Starting from all ones makes leading zero bytes count; with the final inversion, empty input
    // gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool buildStoredZip(const std::vector<ZipEntry>& entries, const ZipTimestamp& time, std::string& archive) {
    archive.clear();
    if (entries.size() > 0xFFFF) return false;
    // Summed in 64 bits, so it cannot wrap before the limit is tested. One entry with a 5-byte
    // name and 10 bytes of data needs 22 + 76 + 10 + 10 = 118 bytes.
    std::uint64_t total = 22; // end-of-directory record
    for (const ZipEntry& e : entries) {
        if (e.name.size() > 0xFFFF || e.data.size() >= kLimit32) return false;
        total += 30 + 46 + 2 * e.name.size() + e.data.size(); // local and central headers
    }
    if (total >= kLimit32) return false;

    const std::uint16_t stampTime = dosTime(time);
    const std::uint16_t stampDate = dosDate(time);
    std::string directory;
    archive.reserve(static_cast<std::size_t>(total));
    for (const ZipEntry& e : entries) {
        // Taken before the local header is appended, because the directory must point at that
        // header's first byte. The check on total keeps this cast from truncating.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const std::uint32_t crc = crc32(e.data);
        const auto size = static_cast<std::uint32_t>(e.data.size());
        const auto nameLength = static_cast<std::uint16_t>(e.name.size());

        appendUint32(archive, kLocalHeaderSignature);
        appendUint16(archive, kVersionNeeded);
        appendUint16(archive, 0); // flags
        appendUint16(archive, kMethodStored);
        appendUint16(archive, stampTime);
        appendUint16(archive, stampDate);
        appendUint32(archive, crc);
        appendUint32(archive, size); // compressed size
        appendUint32(archive, size); // uncompressed size
        appendUint16(archive, nameLength);
        appendUint16(archive, 0); // extra field length
        archive += e.name;
        archive += e.data;

        appendUint32(directory, kCentralHeaderSignature);
        appendUint16(directory, kVersionMadeBy);
        appendUint16(directory, kVersionNeeded);
        appendUint16(directory, 0); // flags
        appendUint16(directory, kMethodStored);
        appendUint16(directory, stampTime);
        appendUint16(directory, stampDate);
        appendUint32(directory, crc);
        appendUint32(directory, size);
        appendUint32(directory, size);
        appendUint16(directory, nameLength);
        appendUint16(directory, 0); // extra field length
        appendUint16(directory, 0); // comment length
        appendUint16(directory, 0); // disk number
        appendUint16(directory, 0); // internal attributes
        appendUint32(directory, 0); // external attributes
        appendUint32(directory, offset);
        directory += e.name;
    }
    // Must be read before the directory is appended, while the archive's size is still where the
    // directory will start.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    const auto directorySize = static_cast<std::uint32_t>(directory.size());
    const auto count = static_cast<std::uint16_t>(entries.size());
    archive += directory;
    appendUint32(archive, kEndOfDirectorySignature);
    appendUint16(archive, 0); // this disk
    appendUint16(archive, 0); // disk with the directory
    // The count appears twice, for this disk and for the whole archive; they agree because there
    // is one disk.
    appendUint16(archive, count);
    appendUint16(archive, count);
    appendUint32(archive, directorySize);
    appendUint32(archive, directoryOffset);
    appendUint16(archive, 0); // comment length
    return true;
}

} // namespace orvenna
