// The built `orvenna` program stopped by Ctrl+C while the library builds, and its
// report of a stroke or a build that the library refuses.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/reader_output.h"

namespace orvenna {
namespace {

namespace fs = std::filesystem;

// Runs the built program as a separate process and judges it by its exit status, its error output
// and whether an output file exists. The first test forks by hand, because it must read the error
// output while the program still runs in order to time the signal; the second lets runCommand wait
// for each run to end. Both begin with freshFolder, which deletes what an earlier run left, so an
// output file found at the end can only come from this run.
fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::path(ORVENNA_TEST_OUTPUT_DIR) / "tools" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The parent follows the child's error output through a pipe, sends SIGINT once the build reports
// itself, reads on to the end of the output and then collects the exit status.
TEST(OrvennaInterrupt, CtrlCStopsTheBuildAtOnceAndWritesNothing) {
    const fs::path folder = freshFolder("interrupt");
    const std::string sketch = (folder / "slow.json").string();
    // Stretched sixfold at 60 cells per unit: its final surface takes seconds.
    std::ofstream(sketch) << R"({"resolution": 60, "strokes": [{"ellipse": {"centre": [0, 0], )"
                             R"("radii": [0.9, 0.85]}, "depthScale": 6}]})";
    const std::string out = (folder / "slow.off").string();
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Descriptor 2 now refers to the pipe and survives execl, so both original descriptors can
        // be closed.
        dup2(errors[1], 2);
        close(errors[0]);
        close(errors[1]);
        execl(ORVENNA_PROGRAM, ORVENNA_PROGRAM, "export", sketch.c_str(), "--final", "-o", out.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without running the exit handlers or
        // flushing the stream buffers copied from the test process; the parent then sees no build
        // report and fails on signalled.
        _exit(127);
    }
    // The parent must give up its own write end: while it stays open, read would wait for more
    // data after the child has ended instead of returning 0.
    close(errors[1]);
    // The program reports a build that takes more than a second: then it is inside it.
    std::string err;
    char buffer[256];
    bool signalled = false;
    for (;;) {
        const ssize_t n = read(errors[0], buffer, sizeof buffer);
        if (n <= 0) break;
        err.append(buffer, static_cast<std::size_t>(n));
        // Searches all the text so far, since one read may end in the middle of the message. The
        // comma matters: a progress line reads "surfaces, 1 stroke (", the closing line "surfaces:
        // done in". After the signal the loop goes on reading, which collects the program's last
        // words and keeps it from blocking on a full pipe.
        if (!signalled && err.find("building the final surfaces,") != std::string::npos) {
            kill(child, SIGINT);
            signalled = true;
        }
    }
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checked after waitpid, so that a failure here, which leaves the test at once, does not leave
    // an unreaped child behind.
    ASSERT_TRUE(signalled) << "the build ended before it was reported: " << err;
    ASSERT_TRUE(WIFEXITED(status)) << "the signal ended the program instead of stopping the build";
    // 130 is 128 plus 2, the number of SIGINT: the status a shell gives for a command ended by
    // Ctrl+C. Here the program has to return it through a normal exit.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(err.find("orvenna: interrupted"), std::string::npos) << err;
    // The build did not complete: no closing "done in" line for it (the strokes, when
    // adding them took long enough to be reported, did complete).
    EXPECT_EQ(err.find("building the final surfaces: done in"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out));
}

TEST(OrvennaInterrupt, StrokesAndBuildsPastTheWorkLimitAreReportedAsSuch) {
    const fs::path folder = freshFolder("refused");
    // Each message is a fragment to be found in the error output. Where a figure in the middle is
    // left open, two rows run the same sketch and check the text on either side of it: "a build"
    // stops after "46 x 46 x " and "a deep stroke" takes up again at "nodes at resolution 40". In
    // the messages strokes[0] counts from 0, while "stroke 1 of group 0" counts strokes from 1 and
    // groups from 0.
    const struct {
        const char* name;
        const char* sketch;
        const char* option;
        const char* message;
    } rows[] = {
        {"a stroke", R"({"strokes": [{"circle": {"centre": [0, 0], "radius": 5, "points": 16}}]})", "",
         "orvenna: strokes[0]: the library refused the stroke: the lattice to polygonise would pass the work "
         "limit of 32 million nodes; stroke 1 of group 0: its outline, 10.00 x 10.00, is too large for the "
         "resolution 40"},
        {"a stroke in a finer group",
         R"({"resolution": 80, "strokes": [{"circle": {"centre": [0, 0], "radius": 0.3}},
             {"circle": {"centre": [0, 0], "radius": 3, "points": 16}}]})",
         "", "orvenna: strokes[1]: the library refused the stroke: the lattice to polygonise would pass the work "
             "limit of 32 million nodes; stroke 2 of group 0: its outline, 6.00 x 6.00, is too large for the "
             "resolution 80"},
        {"a build", R"({"strokes": [{"circle": {"centre": [0, 0], "radius": 0.5}, "depthScale": 1000}]})",
         "--final",
         "orvenna: the library could not build the final surfaces: the lattice to polygonise would pass the "
         "work limit of 32 million nodes; the largest lattice is stroke 1 of group 0's (with the model before "
         "it), 46 x 46 x "},
        {"a deep stroke", R"({"strokes": [{"circle": {"centre": [0, 0], "radius": 0.5}, "depthScale": 1000}]})",
         "--final", "nodes at resolution 40: its depth scale 1000 and thickness 0 make it deep ("},
        {"a thick carving stroke after a wide one", R"({"groups": [{"strokes": [{"circle": {"centre": [0, 0], "radius": 0.2}}]},
             {"strokes": [{"ellipse": {"centre": [0, 0], "radii": [1.8, 0.6]}},
                          {"circle": {"centre": [0.3, 0], "radius": 0.1}, "mode": "subtract", "thickness": 80}]}]})",
         "--final",
         "the largest lattice is stroke 2 of group 1's (with the model before it), "},
        {"its setting", R"({"groups": [{"strokes": [{"circle": {"centre": [0, 0], "radius": 0.2}}]},
             {"strokes": [{"ellipse": {"centre": [0, 0], "radii": [1.8, 0.6]}},
                          {"circle": {"centre": [0.3, 0], "radius": 0.1}, "mode": "subtract", "thickness": 80}]}]})",
         "--final", "its depth scale 1 and thickness 80 make it deep (176"},
        {"a stroke too wide for its group's resolution",
         R"({"resolution": 200, "strokes": [{"ellipse": {"centre": [0, 0], "radii": [1.9, 0.9]}}]})", "--final",
         "orvenna: the library could not build the final surfaces: the lattice to polygonise would pass "
         "the work limit of 32 million nodes; stroke 1 of group 0 cannot be built at resolution 200: its outline "
         "is too large for the resolution"},
        {"strokes far apart", R"({"resolution": 150, "strokes": [{"circle": {"centre": [-2, -2], "radius": 0.5}},
             {"circle": {"centre": [2, 2], "radius": 0.5}}]})",
         "--final", "the largest lattice is stroke 2 of group 0's (with the model before it), "},
        {"their size", R"({"resolution": 150, "strokes": [{"circle": {"centre": [-2, -2], "radius": 0.5}},
             {"circle": {"centre": [2, 2], "radius": 0.5}}]})",
         "--final", "its size 1."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string sketch = (folder / "refused.json").string();
        // The temporary stream closes at the end of this statement, so the sketch is complete on
        // disk before the program reads it; each row overwrites the one before.
        std::ofstream(sketch) << row.sketch;
        const std::string out = (folder / "refused.off").string();
        // The option goes in unquoted: an empty one then adds just a space, where a quoted one
        // would reach the program as an empty argument.
        const testing_support::CommandResult r =
            testing_support::runCommand(testing_support::shellQuoted(ORVENNA_PROGRAM) + " export " +
                                        testing_support::shellQuoted(sketch) + " " + row.option + " -o " +
                                        testing_support::shellQuoted(out));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
} // namespace orvenna
