#include "simplify/off_import.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "simplify/adjacency_mesh.h"

namespace orvenna {

namespace {

// Formatted reads from a text file in the C library's way, remembering when the file
// can give no further number: a read hit the end (or an error), or failed without
// consuming anything, so that every later read of the same kind fails the same way.
class NumberReader {
public:
    explicit NumberReader(std::FILE* file) : file_(file) {}
    NumberReader(const NumberReader&) = delete;
    NumberReader& operator=(const NumberReader&) = delete;
    ~NumberReader() { std::fclose(file_); }

    void skipCharacters(int n) {
        for (int i = 0; i < n; ++i) {
            if (std::fgetc(file_) == EOF) return;
        }
    }

    // "%d" into value; false (value 0) when nothing could be read.
    bool readInt(int& value) {
        value = 0;
        const long start = skipWhiteSpace();
        const int got = std::fscanf(file_, "%d", &value);
        if (got == 1) return true;
        value = 0;
        noteFailure(got, start);
        return false;
    }

    // "%f" into single precision; false (value 0) when nothing could be read.
    bool readFloat(float& value) {
        value = 0.0f;
        const long start = skipWhiteSpace();
        const int got = std::fscanf(file_, "%f", &value);
        if (got == 1) return true;
        value = 0.0f;
        noteFailure(got, start);
        return false;
    }

    // True once a read met the end of the file, or failed where it started.
    bool exhausted() const { return exhausted_; }
    // True when the file could not be read (an error, not the end of the file).
    bool readError() const { return std::ferror(file_) != 0; }

private:
    // Skips the white space that a conversion would skip, so that the position after
    // it tells whether a failed conversion consumed anything; returns that position.
    long skipWhiteSpace() {
        (void)std::fscanf(file_, " ");
        return std::ftell(file_);
    }

    void noteFailure(int got, long start) {
        if (got == EOF || start < 0 || std::ftell(file_) == start) exhausted_ = true;
    }

    std::FILE* file_;
    bool exhausted_ = false;
};

} // namespace

bool importOff(const std::string& path) {
    // Only a regular file: a FIFO would wait for a writer for ever, a device give
    // numbers without end.
    std::error_code error;
    if (path.find('\0') != std::string::npos || !std::filesystem::is_regular_file(path, error)) return false;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    NumberReader in(file); // closes the file on every path

    in.skipCharacters(3); // the keyword, not checked
    int vertexCount = 0;
    int faceCount = 0;
    int edgeCount = 0; // ignored
    in.readInt(vertexCount);
    in.readInt(faceCount);
    in.readInt(edgeCount);
    if (in.readError()) return false; // not readable, e.g. a folder

    for (int i = 0; i < vertexCount; ++i) {
        // Once the file can give no further number, the remaining vertices would all be
        // (0, 0, 0) up to whatever count the file claims: they are not added. (Faces
        // cannot follow, so the import then fails at the first face.)
        if (in.exhausted()) break;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        if (!in.readFloat(x) && in.exhausted()) break;
        in.readFloat(y); // missing numbers of a started vertex are 0
        in.readFloat(z);
        addVertex(x, y, z);
    }

    for (int i = 0; i < faceCount; ++i) {
        int corners = 0;
        in.readInt(corners);
        if (corners != 3) return false;
        int index[3] = {0, 0, 0};
        const auto vertices = static_cast<std::int64_t>(workingMesh().vertices.size());
        for (int& corner : index) {
            if (!in.readInt(corner)) return false; // no index invented for a missing one
            if (corner < 0 || corner >= vertices) return false;
        }
        // A face that names a vertex twice has no edge structure the working mesh can
        // hold (it would get two edges for one pair and could not remove the face
        // again): it fails the import like any other malformed face.
        if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2]) return false;
        addFace(index[0], index[1], index[2]);
    }
    return !in.readError();
}

} // namespace orvenna
