/*
 * Checks the text file that a triangle dump writes under TMPDIR. The fixture points that variable
 * at a private folder before each test and restores it afterwards, so the dump path must be asked
 * for while the fixture is active. The tests cover the exact text, file mode, replacement and
 * refusals.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "mesh/triangle_dump.h"

namespace orvenna {
namespace {

// A file that cannot be opened also yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TriangleDump : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a modifiable
        // array.
        char pattern[] = "/tmp/orvenna-dump-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        const char* old = std::getenv("TMPDIR");
        hadTmp_ = old != nullptr;
        // Copied before setenv, which may invalidate the pointer from getenv. hadTmp_ keeps an
        // unset variable distinct from one set to an empty value.
        if (hadTmp_) oldTmp_ = old;
        setenv("TMPDIR", (folder_ + "/sub").c_str(), 1); // not there yet: created by the dump
    }
    void TearDown() override {
        if (hadTmp_)
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::string cmd = "rm -rf '" + folder_ + "'";
        (void)std::system(cmd.c_str());
    }
    std::string folder_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

DisplayMesh exampleMesh() {
    DisplayMesh m;
    m.positions = {Vec3(1, 2, 3), Vec3(0, 0, 0), Vec3(0.5, 0, -1)};
    m.triangles = {{0, 1, 2}};
    return m;
}

TEST_F(TriangleDump, WritesTheExactLineWithNegativeZero) {
    ASSERT_EQ(triangleDumpPath(), folder_ + "/sub/su.txt");
    ASSERT_TRUE(dumpTriangles(exampleMesh()));
    // Five numbers per corner: 100x, -100z, 100y, 0, 0. Corner (1, 2, 3) gives 100 -300 200 0 0,
    // and negating the zero z of the second corner gives the -0.
    EXPECT_EQ(readFile(triangleDumpPath()), "100 -300 200 0 0 0 -0 0 0 0 50 100 0 0 0\n");
    struct stat st {};
    ASSERT_EQ(stat(triangleDumpPath().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TriangleDump, ReplacesAnExistingFileAndWritesEmptyForNoTriangles) {
    ASSERT_TRUE(dumpTriangles(exampleMesh()));
    DisplayMesh two = exampleMesh();
    two.triangles.push_back({2, 1, 0});
    ASSERT_TRUE(dumpTriangles(two));
    const std::string text = readFile(triangleDumpPath());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    ASSERT_TRUE(dumpTriangles(DisplayMesh()));
    EXPECT_EQ(readFile(triangleDumpPath()), "");
}

TEST_F(TriangleDump, RefusesASymbolicLinkAtItsName) {
    // The link needs an existing parent folder, and no dump has run yet to create it.
    ASSERT_EQ(mkdir((folder_ + "/sub").c_str(), 0700), 0);
    const std::string victim = folder_ + "/victim.txt";
    { std::ofstream(victim) << "keep me"; }
    ASSERT_EQ(symlink(victim.c_str(), triangleDumpPath().c_str()), 0);
    EXPECT_FALSE(dumpTriangles(exampleMesh()));
    EXPECT_EQ(readFile(victim), "keep me");
}

TEST_F(TriangleDump, UnwritableLocationReportsFailure) {
    // Folders cannot be created by hand in /proc, so the dump has nowhere to write.
    setenv("TMPDIR", "/proc/orvenna-no-such-folder", 1);
    EXPECT_FALSE(dumpTriangles(exampleMesh()));
}

} // namespace
} // namespace orvenna
