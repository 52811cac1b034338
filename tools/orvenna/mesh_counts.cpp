/*
 * Reads an OFF text line by line and sorts its faces by corner count. One helper hands out the
 * lines that hold content; the reader takes the header from them, then as many vertex lines and
 * face lines as the header promises. Each deviation it finds goes through notOff, which throws, so
 * counts are returned only when all the promised lines were there.
 */
#include "mesh_counts.h"

#include <sstream>
#include <vector>

namespace orvenna {

namespace {

// The next line that holds something other than a comment, without its comment.
bool nextContentLine(std::istream& in, std::string& line) {
    // The comment is cut before the blank test, so a line of comment alone is skipped, while "3 0
    // 1 2 # red" comes back as "3 0 1 2 ".
    while (std::getline(in, line)) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") != std::string::npos) return true;
    }
    return false;
}

[[noreturn]] void notOff(const std::string& what) { throw std::runtime_error("not an OFF file: " + what); }

} // namespace

MeshCounts readOffCounts(std::istream& in, std::vector<std::vector<std::int64_t>>* faceCorners) {
    std::string line;
    if (!nextContentLine(in, line)) notOff("it is empty");
    std::istringstream header(line);
    std::string keyword;
    header >> keyword;
    // The length test must stay first: for a shorter word, size() - 3 would wrap round. "COFF"
    // passes both other tests; "BOFF" ends in OFF but fails on its B.
    if (keyword.size() < 3 || keyword.compare(keyword.size() - 3, 3, "OFF") != 0 ||
        keyword.find_first_not_of("CN4STOFF") != std::string::npos)
        notOff("it starts with \"" + keyword + "\"");
    MeshCounts counts;
    std::int64_t faces = 0, edges = 0;
    // The counts may follow the keyword on its line or stand on the next one.
    if (!(header >> counts.vertices)) {
        if (!nextContentLine(in, line)) notOff("the counts are missing");
        // The failed read left the stream in a failed state, and str() replaces only the text, so
        // without clear() the next read would fail as well.
        header.clear();
        header.str(line);
        if (!(header >> counts.vertices)) notOff("the counts are missing");
    }
    // Both header forms continue here, just after the vertex count. The edge count must be present
    // but is not used.
    if (!(header >> faces >> edges) || counts.vertices < 0 || faces < 0) notOff("the counts line is wrong");
    // Vertex lines are counted, not parsed; their coordinates are never checked.
    for (std::int64_t v = 0; v < counts.vertices; ++v)
        if (!nextContentLine(in, line)) notOff("it has fewer vertex lines than it says");
    for (std::int64_t f = 0; f < faces; ++f) {
        if (!nextContentLine(in, line)) notOff("it has fewer face lines than it says");
        std::istringstream face(line);
        std::int64_t corners = 0;
        if (!(face >> corners) || corners < 3) notOff("a face line is wrong: \"" + line + "\"");
        if (corners == 3)
            ++counts.triangles;
        else if (corners == 4)
            ++counts.quads;
        else
            ++counts.otherFaces;
        // The list is added before its indices are read, so each face gets one even if it stays
        // short. "4 0 1 2" counts as a quad but yields three indices.
        if (faceCorners != nullptr) {
            std::vector<std::int64_t>& list = faceCorners->emplace_back();
            std::int64_t index = 0;
            for (std::int64_t k = 0; k < corners && face >> index; ++k)
                list.push_back(index);
        }
    }
    return counts;
}

} // namespace orvenna
