/*
 * Tests exportMesh from the outside: which exporter numbers it accepts, what becomes of the target
 * file on success and on failure, and whether the process locale changes the numbers written. The
 * tests use fixed names in a shared output folder, so a file from an earlier run may already be
 * there and is removed or overwritten where that would matter. After an export they compare the
 * target's bytes and look beside it for files whose names extend the target's.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "export/exporters.h"
#include "export/obj_export.h"
#include "export_test_files.h"
#include "support/export_meshes.h"

namespace orvenna {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a caller that must tell the two apart
// has to check for that itself.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before an export touches the same path.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Names in the folder of path that start with path's file name and are not it: the
// temporary files an export might leave behind.
std::vector<std::string> leftovers(const std::string& path) {
    std::vector<std::string> found;
    const fs::path target(path);
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start of the name. For dispatch_1.out this
        // reports dispatch_1.out.tmp but not dispatch_10.out, which belongs to another exporter.
        if (name != target.filename().string() && name.rfind(target.filename().string(), 0) == 0) found.push_back(name);
    }
    return found;
}

DisplayMesh sphere() { return testing_support::icosphere(1, {0, 0, 0}, 1, {10, 20, 30}); }

TEST(ExportMesh, EveryExporterWritesAFileAndLeavesNoTemporaryFile) {
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE("exporter " + std::to_string(k));
        // The default-constructed mesh has no vertices or faces, yet it must still export
        // successfully to a file that is not empty.
        for (const DisplayMesh& mesh : {sphere(), DisplayMesh()}) {
            const std::string path = export_tests::outputPath("dispatch_" + std::to_string(k) + ".out");
            // Both meshes share one path, so without the removal the second pass could be
            // satisfied by the first one's file.
            fs::remove(path);
            ASSERT_TRUE(exportMesh(k, mesh, path, false, false, ""));
            EXPECT_GT(fs::file_size(path), 0u);
            EXPECT_TRUE(leftovers(path).empty());
        }
    }
}

TEST(ExportMesh, UnknownExporterNumbersFailWithoutAFile) {
    // 0 and 11 are the nearest numbers on either side of the valid range 1 to 10.
    for (const int k : {0, -1, 11, 1000}) {
        SCOPED_TRACE(k);
        const std::string path = export_tests::outputPath("dispatch_unknown.out");
        fs::remove(path);
        EXPECT_FALSE(exportMesh(k, sphere(), path, true, true, "x"));
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST(ExportMesh, ASuccessfulExportReplacesAnExistingFile) {
    const std::string path = export_tests::outputPath("dispatch_replace.obj");
    // The old text is longer than the 10 bytes written next, so overwriting in place without
    // truncation would leave a tail that the comparison catches.
    writeFile(path, "old content that is longer than nothing");
    ASSERT_TRUE(exportMesh(4, DisplayMesh(), path, false, false, ""));
    EXPECT_EQ(readFile(path), "OFF\n0 0 0\n");
    EXPECT_TRUE(leftovers(path).empty());
}

TEST(ExportMesh, AFailedExportLeavesAnExistingFileUntouched) {
    const std::string keep = "keep me\n";
    DisplayMesh broken = sphere();
    // Valid indices end at size - 1, so this is the smallest index that names no vertex.
    broken.triangles.push_back({0, 1, static_cast<std::int32_t>(broken.positions.size())});
    struct Row {
        const char* name;
        int exporter;
        DisplayMesh mesh;
        std::string text;
    };
    // Exporter 10 takes its unit from the text argument, and the second row shows that the
    // spelling is case-sensitive.
    const Row rows[] = {
        {"3MF unit that is not one", 10, sphere(), "millimetre"},
        {"3MF unit in the wrong case", 10, sphere(), "Meter"},
        {"face naming a missing vertex", 1, broken, ""},
        {"unknown exporter", 12, sphere(), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = export_tests::outputPath("dispatch_keep.3mf");
        writeFile(path, keep);
        EXPECT_FALSE(exportMesh(row.exporter, row.mesh, path, true, true, row.text));
        EXPECT_EQ(readFile(path), keep);
        EXPECT_TRUE(leftovers(path).empty());
    }
}

TEST(ExportMesh, AnUnwritableTargetFailsAndLeavesNoFile) {
    const std::string blocker = export_tests::outputPath("dispatch_not_a_folder");
    writeFile(blocker, "a file, not a folder");
    const std::string folderTarget = export_tests::outputPath("dispatch_folder_target");
    fs::create_directories(folderTarget);
    struct Row {
        const char* name;
        std::string path;
    };
    // Each row blocks the write differently: no parent folder, a parent that is a file, a target
    // that is itself a folder, and no name at all.
    const Row rows[] = {
        {"missing folder", export_tests::outputPath("no_such_folder") + "/mesh.obj"},
        {"a file where the folder should be", blocker + "/mesh.obj"},
        {"a folder at the target", folderTarget},
        {"empty path", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int k = 1; k <= 10; ++k) {
            EXPECT_FALSE(exportMesh(k, sphere(), row.path, false, false, "")) << "exporter " << k;
        }
        // The check asks for a regular file, not for mere existence, because the folder target
        // does exist and must stay.
        if (!row.path.empty()) {
            EXPECT_FALSE(fs::is_regular_file(row.path));
        }
    }
    EXPECT_EQ(readFile(blocker), "a file, not a folder");
    // Nothing may be written inside the folder, and the next line checks that nothing was left
    // beside it.
    EXPECT_TRUE(fs::is_empty(folderTarget));
    EXPECT_TRUE(leftovers(folderTarget).empty());
}

TEST(ExportMesh, AnExistingFileInAFolderThatTakesNoNewFileIsUntouched) {
    // /proc accepts no new file, not even from root, so the temporary file cannot be
    // made beside the target.
    const std::string path = "/proc/version";
    const std::string before = readFile(path);
    // An unreadable file would give two empty strings, and the final comparison would then prove
    // nothing.
    ASSERT_FALSE(before.empty());
    EXPECT_FALSE(exportMesh(1, sphere(), path, false, false, ""));
    EXPECT_EQ(readFile(path), before);
}

TEST(ExportMesh, NumbersUseAPointWhateverTheLocale) {
    const DisplayMesh mesh = testing_support::quadBox({-0.5, -0.25, -0.75}, {1.5, 0.5, 0.25});
    // The reference text is built before the locale changes, so a comma cannot slip into both
    // sides of the comparison.
    const std::string expected = objText(mesh, true, true, "");
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/deps/export.sh generates this locale";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const std::string path = export_tests::outputPath("dispatch_locale.obj");
    // The result is kept and asserted only after the locale is reset: a failing ASSERT returns at
    // once and would leave the comma locale on for later tests.
    const bool written = exportMesh(1, mesh, path, true, true, "");
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(written);
    EXPECT_EQ(readFile(path), expected);
    // Confirms that the compared text really holds a fraction, without which the locale could not
    // have made a difference.
    EXPECT_NE(expected.find("-0.75"), std::string::npos);
}

} // namespace
} // namespace orvenna
