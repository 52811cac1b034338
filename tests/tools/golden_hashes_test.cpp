// The library's exact output, kept: for every example sketch and the harder sketches
// of tests/data/golden/ (256-point outlines, twelve strokes with every combine mode,
// two groups at resolution 80), the SHA-256 of the OBJ export with normals and colours
// of the preview surfaces and, after BuildAll, of the final surfaces. The hashes the
// present code gives are kept in tests/data/golden_hashes.txt; a change of any byte of
// these exports fails the test. Each sketch is built through the loaded library as the
// command-line host builds it (`orvenna export`, then `orvenna export --final`), in a
// test process of its own.
//
// scripts/record_golden_hashes.sh writes the file anew: it runs these tests with
// ORVENNA_GOLDEN_RECORD_DIR set, so that each writes its two lines there instead of
// comparing. A person runs it deliberately, when an output change is intended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "designer_library.h"
#include "scene_loading.h"
#include "sketch.h"
#include "support/reader_output.h"

namespace orvenna {
namespace {

namespace fs = std::filesystem;

struct GoldenSketch {
    std::string name; // "<folder>/<file name without .json>", the key in the hash file
    std::string path;
};

void addSketches(const fs::path& folder, const std::string& prefix, std::vector<GoldenSketch>& out) {
    std::vector<GoldenSketch> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".json")
            found.push_back({prefix + "/" + entry.path().stem().string(), entry.path().string()});
    std::sort(found.begin(), found.end(),
              [](const GoldenSketch& a, const GoldenSketch& b) { return a.name < b.name; });
    out.insert(out.end(), found.begin(), found.end());
}

std::vector<GoldenSketch> goldenSketches() {
    std::vector<GoldenSketch> all;
    addSketches(ORVENNA_EXAMPLES_DIR, "examples", all);
    addSketches(fs::path(ORVENNA_SOURCE_DIR) / "tests" / "data" / "golden", "golden", all);
    return all;
}

const fs::path kHashFile = fs::path(ORVENNA_SOURCE_DIR) / "tests" / "data" / "golden_hashes.txt";

// "<name> <level>" -> hash, from the lines "<name> <level> <sha256>" of the hash file
// ('#' starts a comment line).
std::map<std::string, std::string> readHashFile() {
    std::map<std::string, std::string> hashes;
    std::ifstream in(kHashFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, level, hash;
        if (words >> name >> level >> hash) hashes[name + " " + level] = hash;
    }
    return hashes;
}

std::string sha256Of(const fs::path& file) {
    const testing_support::CommandResult r =
        testing_support::runCommand("sha256sum " + testing_support::shellQuoted(file.string()));
    if (r.status != 0 || r.out.size() < 64) return "sha256sum failed: " + r.err;
    return r.out.substr(0, 64);
}

void checkGoldenHashes(const GoldenSketch& sketch) {
    const fs::path folder = fs::path(ORVENNA_TEST_OUTPUT_DIR) / "golden";
    fs::create_directories(folder);
    std::string stem = sketch.name;
    std::replace(stem.begin(), stem.end(), '/', '-');

    DesignerLibrary library(ORVENNA_LIBRARY_PATH);
    const DesignerApi& api = library.api();
    const Sketch parsed = readSketchFile(sketch.path);
    loadSketch(api, parsed, nullptr);

    // level -> hash of its export, preview first: the final surfaces are built on
    // the previews, as `orvenna export --final` builds them.
    std::vector<std::pair<std::string, std::string>> got;
    for (const char* level : {"preview", "final"}) {
        if (std::string(level) == "final") buildFinalSurfaces(api, strokeCount(parsed), nullptr);
        const fs::path obj = folder / (stem + "-" + level + ".obj");
        fs::remove(obj);
        api.ExportMesh1(obj.string().c_str(), true, true, "");
        ASSERT_FALSE(api.TakeErrorFlag()) << sketch.name << " " << level << ": the export failed";
        ASSERT_TRUE(fs::exists(obj));
        ASSERT_GT(fs::file_size(obj), 1000u) << "an export of almost nothing: " << obj;
        got.emplace_back(level, sha256Of(obj));
    }

    if (const char* record = std::getenv("ORVENNA_GOLDEN_RECORD_DIR"); record != nullptr && *record != '\0') {
        std::ofstream out(fs::path(record) / (stem + ".txt"));
        for (const auto& [level, hash] : got)
            out << sketch.name << " " << level << " " << hash << "\n";
        ASSERT_TRUE(out.good()) << "cannot write into " << record;
        return;
    }
    const std::map<std::string, std::string> recorded = readHashFile();
    for (const auto& [level, hash] : got) {
        SCOPED_TRACE(sketch.name + " " + level);
        const auto it = recorded.find(sketch.name + " " + level);
        ASSERT_NE(it, recorded.end())
            << "no hash recorded in " << kHashFile << " (scripts/record_golden_hashes.sh writes them)";
        EXPECT_EQ(hash, it->second) << "the OBJ export changed; it is kept in " << folder;
    }
}

// A test that runs body on one sketch.
class SketchTest : public testing::Test {
  public:
    SketchTest(GoldenSketch sketch, void (*body)(const GoldenSketch&)) : sketch_(std::move(sketch)), body_(body) {}
    void TestBody() override { body_(sketch_); }

  private:
    GoldenSketch sketch_;
    void (*body_)(const GoldenSketch&);
};

// One test of suite per sketch, <suite>.<folder>_<name>, so that ctest runs each in a
// process of its own and in parallel; body(sketch) is the test.
bool registerPerSketch(const char* suite, void (*body)(const GoldenSketch&)) {
    for (const GoldenSketch& sketch : goldenSketches()) {
        std::string name = sketch.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        testing::RegisterTest(suite, name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [sketch, body]() -> testing::Test* { return new SketchTest(sketch, body); });
    }
    return true;
}

const bool kRegistered = registerPerSketch("GoldenHashes", checkGoldenHashes);

// The bytes of the OBJ exports (preview, then final) of sketch, built as
// checkGoldenHashes builds it in a freshly loaded library using threads threads.
std::vector<std::string> exportsWithThreads(const GoldenSketch& sketch, std::int32_t threads) {
    const fs::path folder = fs::path(ORVENNA_TEST_OUTPUT_DIR) / "golden-threads";
    fs::create_directories(folder);
    std::string stem = sketch.name;
    std::replace(stem.begin(), stem.end(), '/', '-');
    DesignerLibrary library(ORVENNA_LIBRARY_PATH);
    const DesignerApi& api = library.api();
    std::vector<std::string> bytes;
    if (api.SetThreadCount == nullptr || api.GetThreadCount == nullptr) {
        ADD_FAILURE() << "the library lacks SetThreadCount";
        return bytes;
    }
    api.SetThreadCount(threads);
    EXPECT_EQ(api.GetThreadCount(), threads);
    const Sketch parsed = readSketchFile(sketch.path);
    loadSketch(api, parsed, nullptr);
    for (const char* level : {"preview", "final"}) {
        if (std::string(level) == "final") buildFinalSurfaces(api, strokeCount(parsed), nullptr);
        const fs::path obj = folder / (stem + "-" + std::to_string(threads) + "-" + level + ".obj");
        fs::remove(obj);
        api.ExportMesh1(obj.string().c_str(), true, true, "");
        EXPECT_FALSE(api.TakeErrorFlag()) << sketch.name << " " << level << ": the export failed";
        std::ifstream in(obj, std::ios::binary);
        bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        EXPECT_GT(bytes.back().size(), 1000u) << "an export of almost nothing: " << obj;
    }
    return bytes;
}

// GoldenThreads.<folder>_<name>: built with one thread and with four, both exports
// are the same bytes.
void checkSameBytesWithThreads(const GoldenSketch& sketch) {
    const std::vector<std::string> one = exportsWithThreads(sketch, 1);
    const std::vector<std::string> four = exportsWithThreads(sketch, 4);
    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(four.size(), 2u);
    EXPECT_TRUE(one[0] == four[0]) << sketch.name << ": the previews differ";
    EXPECT_TRUE(one[1] == four[1]) << sketch.name << ": the final surfaces differ";
}

const bool kThreadsRegistered = registerPerSketch("GoldenThreads", checkSameBytesWithThreads);

TEST(GoldenHashFile, NamesEverySketchAndNothingElse) {
    std::vector<std::string> expected;
    for (const GoldenSketch& s : goldenSketches())
        for (const char* level : {"preview", "final"})
            expected.push_back(s.name + " " + level);
    std::vector<std::string> recorded;
    for (const auto& [key, hash] : readHashFile()) {
        recorded.push_back(key);
        EXPECT_EQ(hash.size(), 64u) << key;
        EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recorded, expected) << "scripts/record_golden_hashes.sh writes " << kHashFile;
}

} // namespace
} // namespace orvenna
