#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvenna {

// One file of a zip archive: its name inside the archive ('/' between folders) and
// its content.
struct ZipEntry {
    std::string name;
    std::string data;
};

// Date and time stamped on every entry, in the archive's MS-DOS form.
struct ZipTimestamp {
    int year = 1980; // 1980..2107
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// CRC-32 (the polynomial 0xEDB88320 of zip and PNG) of the bytes.
std::uint32_t crc32(const std::string& bytes);

// Builds a zip archive of the entries in order, each stored without compression
// with its CRC-32, followed by the central directory. Returns false (and leaves
// archive empty) when the archive would need the 64-bit extensions: more than
// 65,535 entries, or an entry, a name or the whole archive of 4 GiB or more.
bool buildStoredZip(const std::vector<ZipEntry>& entries, const ZipTimestamp& time, std::string& archive);

} // namespace orvenna
