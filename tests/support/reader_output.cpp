/*
 * Runs external reader programs and turns what they print into values that tests can compare.
 * runCommand collects the exit status and both output streams; the text then goes either to
 * KeyValues, for lines of a key and its values, or to parseAssimpInfo, which searches for labels.
 * Both routes can end in a Box3 built by cornersBox. Missing or malformed text does not throw
 * here: it shows up as -1, false, an empty string or list, or an empty box.
 */
#include "support/reader_output.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace orvenna::testing_support {

namespace {

// A file that cannot be opened reads as an empty string.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The box with these corners; empty (as a reader reports "no points") when lo > hi.
Box3 cornersBox(const Vec3& lo, const Vec3& hi) {
    Box3 box;
    // One reversed axis is enough to leave the box empty, for instance lo.z = 1 with hi.z = 0. A
    // NaN coordinate fails its comparison and has the same effect.
    if (lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z) {
        box.addPoint(lo);
        box.addPoint(hi);
    }
    return box;
}

// mkstemp creates the file and writes the chosen name over the X's in pattern. Only the name is
// needed, so the descriptor is closed at once; the caller removes the file.
std::string temporaryFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/orvenna-run-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
}

} // namespace

// Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

CommandResult runCommand(const std::string& command) {
    const std::string outPath = temporaryFile();
    const std::string errPath = temporaryFile();
    // The parentheses make the redirections cover the whole command, also one like "a; b". The
    // paths are quoted because TMPDIR may contain spaces.
    const std::string line = "( " + command + " ) </dev/null >" + shellQuoted(outPath) + " 2>" + shellQuoted(errPath);
    const int raw = std::system(line.c_str());
    CommandResult result;
    // system returns a wait status, not the exit code, so it has to be decoded. Otherwise status
    // keeps its default of -1.
    if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    result.out = readWhole(outPath);
    result.err = readWhole(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

KeyValues::KeyValues(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t space = line.find(' ');
        // "min 0 0 1" is stored as key "min" with "0 0 1". Without a space the whole line is the
        // key and its value is empty; blank lines and lines that begin with a space are skipped.
        const std::string key = line.substr(0, space);
        if (key.empty()) continue;
        values_[key].push_back(space == std::string::npos ? "" : line.substr(space + 1));
    }
}

std::string KeyValues::text(const std::string& key) const {
    const auto found = values_.find(key);
    // front() needs no check for emptiness, because a key enters the map only together with its
    // first value.
    return found == values_.end() ? "" : found->second.front();
}

long long KeyValues::count(const std::string& key) const {
    const std::string value = text(key);
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    // The whole value must be a number: "12" gives 12, "12 faces" gives -1. Empty text is tested
    // separately, since strtoll would stop at its end and look successful.
    return value.empty() || *end != '\0' ? -1 : n;
}

// Stops at the first word that is not a number, so callers check the size they expect.
std::vector<double> KeyValues::numbers(const std::string& key) const {
    std::istringstream in(text(key));
    std::vector<double> result;
    double v = 0;
    while (in >> v) result.push_back(v);
    return result;
}

const std::vector<std::string>& KeyValues::all(const std::string& key) const {
    // Gives a missing key something lasting to refer to. For a key that exists, the reference is
    // valid only as long as this object.
    static const std::vector<std::string> none;
    const auto found = values_.find(key);
    return found == values_.end() ? none : found->second;
}

// value is left untouched when the label is missing, but becomes 0 when the label is there without
// a number.
bool numberAfter(const std::string& text, const std::string& label, double& value) {
    std::size_t at = text.find(label);
    if (at == std::string::npos) return false;
    at += label.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == ':' || text[at] == '=')) ++at;
    const char* start = text.c_str() + at;
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start;
}

long long countAfter(const std::string& text, const std::string& label) {
    double value = 0;
    return numberAfter(text, label, value) ? static_cast<long long>(value) : -1;
}

AssimpInfo parseAssimpInfo(const std::string& text) {
    AssimpInfo info;
    const std::size_t importing = text.find("Importing file");
    if (importing != std::string::npos) {
        const std::size_t lineEnd = text.find('\n', importing);
        // Only the import line itself is searched, so an " OK" further down does not count. If
        // that line is the last and has no newline, substr stops at the end of the text.
        info.imported = text.substr(importing, lineEnd - importing).find(" OK") != std::string::npos;
    }
    // The leading newline ties each label to the start of a line, so the same word in the middle
    // of another line is not taken.
    info.meshes = countAfter(text, "\nMeshes:");
    info.vertices = countAfter(text, "\nVertices:");
    info.faces = countAfter(text, "\nFaces:");
    // "Minimum point      (x y z)" and "Maximum point      (x y z)".
    const auto point = [&](const std::string& label, Vec3& p) {
        const std::size_t at = text.find(label);
        if (at == std::string::npos) return false;
        const std::size_t open = text.find('(', at);
        if (open == std::string::npos) return false;
        std::istringstream in(text.substr(open + 1));
        return static_cast<bool>(in >> p.x >> p.y >> p.z);
    };
    Vec3 lo, hi;
    if (point("Minimum point", lo) && point("Maximum point", hi)) info.bounds = cornersBox(lo, hi);
    return info;
}

Box3 boxOf(const KeyValues& values) {
    Box3 box;
    const std::vector<double> lo = values.numbers("min");
    const std::vector<double> hi = values.numbers("max");
    // Exactly three numbers are required on each line; otherwise the box stays as constructed.
    if (lo.size() == 3 && hi.size() == 3) box = cornersBox({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
    return box;
}

} // namespace orvenna::testing_support
