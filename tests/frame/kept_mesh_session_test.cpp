// The host script of the Windows comparison (tests/windows/host_script.txt), run in
// process through the library's entry points: after every command the scene's kept
// display mesh (what DrawScene and PickVertex read) must be the mesh a plain gathering
// of its own gives, byte for byte, for all groups and for the current one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/module_state.h"
#include "orvenna/designer.h"
#include "support/mesh_checks.h"
#include "support/temp_folder.h"

namespace orvenna {
namespace {

// One script line: its words and "quoted texts" up to the "->" of its expectations
// (which this test leaves to the script host).
struct ScriptLine {
    // Counted from 1 as in the script file. It appears in error messages and also decides which
    // gatherings the test compares after the line.
    int number = 0;
    std::vector<std::string> words;
    // The reading position: each argument read moves it on by one, so commands must read their
    // arguments in script order.
    std::size_t next = 1; // words[0] is the command

    // Once a command has run this must be false; the test uses it to catch a command that reads
    // fewer arguments than its line gives.
    bool more() const { return next < words.size(); }
    // The other readers go through here, so a missing argument throws with its line number instead
    // of reading past the end. The reference points into words and holds as long as the line does.
    const std::string& word() {
        if (!more()) throw std::runtime_error("line " + std::to_string(number) + ": an argument is missing");
        return words[next++];
    }
    float number32() { return std::stof(word()); }
    std::int32_t integer() { return static_cast<std::int32_t>(std::stol(word())); }
    // Only the exact words true and false are taken, so a number or text in a flag's place stops
    // the test instead of counting as false.
    bool boolean() {
        const std::string& w = word();
        if (w != "true" && w != "false")
            throw std::runtime_error("line " + std::to_string(number) + ": not a boolean");
        return w == "true";
    }
};

// Splits each line by scanning from left to right, with at as the position of the next unread
// character. A file that cannot be opened gives an empty list, which the test's size check turns
// into a failure.
std::vector<ScriptLine> readScript(const std::string& path) {
    std::ifstream in(path);
    std::vector<ScriptLine> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        // Counted before anything is skipped, so blank and comment lines keep the numbers equal to
        // those in the file.
        ++number;
        ScriptLine line;
        line.number = number;
        std::size_t at = 0;
        while (at < text.size()) {
            if (text[at] == ' ' || text[at] == '\t') {
                ++at;
            } else if (text[at] == '#') {
                // Reached only where a word would start: a # inside a quoted text or in the middle
                // of a bare word is kept as an ordinary character.
                break;
            } else if (text[at] == '"') {
                // The quotes are dropped and blanks between them kept. With the opening quote at
                // 10 and the closing one at 14, three characters from 11 are taken and reading
                // goes on at 15. An empty pair still adds an empty word, so it counts as an
                // argument.
                const std::size_t end = text.find('"', at + 1);
                line.words.push_back(text.substr(at + 1, end - at - 1));
                at = end + 1;
            } else {
                // A bare word ends at the next blank or, when there is none, at the end of the
                // line; moving at to text.size() then ends the scan.
                const std::size_t end = text.find_first_of(" \t", at);
                line.words.push_back(
                    text.substr(at, end == std::string::npos ? std::string::npos : end - at));
                at = end == std::string::npos ? text.size() : end;
            }
        }
        // Cutting at the arrow drops it and all words behind it, and the shorter size also ends
        // this loop.
        for (std::size_t w = 0; w < line.words.size(); ++w)
            if (line.words[w] == "->") line.words.resize(w);
        // Lines with no words left are dropped here, which is why the test may read words[0]
        // without a check.
        if (!line.words.empty()) lines.push_back(line);
    }
    return lines;
}

// An outline as the script host expands it: circle cx cy r n, ellipse cx cy rx ry n,
// star cx cy outer inner k (2k points), points n x1 y1 ... (the host computes cos and
// sin its own way; the points need not be its bits here).
struct Outline {
    // Parallel lists: point i is (xs[i], ys[i]). Both must have the same length, since callers
    // pass xs.size() as the count for the two.
    std::vector<float> xs, ys;
};

// Takes only the outline's own words and leaves the reading position at what follows, such as the
// four numbers that AddStroke reads next.
Outline readOutline(ScriptLine& line) {
    const std::string form = line.word();
    Outline o;
    if (form == "points") {
        const std::int32_t n = line.integer();
        for (std::int32_t i = 0; i < n; ++i) {
            o.xs.push_back(line.number32());
            o.ys.push_back(line.number32());
        }
        return o;
    }
    // Declarators in one declaration are initialised from left to right, so these reads follow the
    // script's order. As arguments of a single function call their order would be unspecified.
    const float cx = line.number32(), cy = line.number32(), a = line.number32();
    // A circle gives one radius, so no further word may be read for it. For a star, a is the outer
    // and b the inner radius.
    const float b = form == "circle" ? a : line.number32();
    const std::int32_t n = line.integer();
    // A star alternates between its radii, so 5 in the script means ten points here.
    const std::int32_t count = form == "star" ? 2 * n : n;
    for (std::int32_t i = 0; i < count; ++i) {
        // The product starts with a double, so dividing by count keeps its fraction. The last
        // angle stays one step short of the full turn, so the first point is not repeated.
        const double t = 2.0 * 3.14159265358979323846 * i / count;
        // Even points of a star lie on the outer radius and odd ones on the inner, the same on
        // both axes; the other forms use a across and b upwards.
        const double rx = form == "star" ? (i % 2 == 0 ? a : b) : a;
        const double ry = form == "star" ? (i % 2 == 0 ? a : b) : b;
        o.xs.push_back(static_cast<float>(cx + rx * std::cos(t)));
        o.ys.push_back(static_cast<float>(cy + ry * std::sin(t)));
    }
    return o;
}

using Command = std::function<void(ScriptLine&)>;

// Every command the script host knows, called with the line's arguments; export
// files go into folder.
std::map<std::string, Command> commands(const testing_support::TempFolder& folder) {
    // Holds the folder by reference, also in the copies made for the export commands, so the
    // folder must outlive the returned map.
    const auto file = [&folder](ScriptLine& l) { return folder.file(l.word()); };
    const auto outputs = [](int n) { return std::vector<float>(static_cast<std::size_t>(n), 0.0f); };
    std::map<std::string, Command> c;
    // Results are dropped here and in the getters below: what the test compares is the scene's
    // mesh after the call, so calls that only read must be run too.
    c["TakeErrorFlag"] = [](ScriptLine&) { TakeErrorFlag(); };
    c["GetProductName"] = [](ScriptLine&) { GetProductName(); };
    c["GetCompanyName"] = [](ScriptLine&) { GetCompanyName(); };
    c["GetContactAddress"] = [](ScriptLine&) { GetContactAddress(); };
    c["GetWebAddress"] = [](ScriptLine&) { GetWebAddress(); };
    c["ResetScene"] = [](ScriptLine&) { ResetScene(); };
    c["AddGroup"] = [](ScriptLine&) { AddGroup(); };
    c["DeleteGroup"] = [](ScriptLine&) { DeleteGroup(); };
    c["SetGroupTransform"] = [](ScriptLine& l) {
        // Read into locals first, as in the other commands with several arguments, because each
        // read moves the line's position and must happen in script order.
        const float x = l.number32(), y = l.number32(), z = l.number32(), s = l.number32();
        SetGroupTransform(x, y, z, s);
    };
    c["GetGroupTransform"] = [outputs](ScriptLine&) {
        std::vector<float> v = outputs(4);
        GetGroupTransform(&v[0], &v[1], &v[2], &v[3]);
    };
    c["GetGroupCount"] = [](ScriptLine&) { GetGroupCount(); };
    c["SelectGroup"] = [](ScriptLine& l) { SelectGroup(l.integer()); };
    c["GetCurrentGroup"] = [](ScriptLine&) { GetCurrentGroup(); };
    c["GetTotalShapeCount"] = [](ScriptLine&) { GetTotalShapeCount(); };
    c["AddStroke"] = [](ScriptLine& l) {
        // The outline comes first in the script and must be read before the width and position. It
        // stays alive through the call, so the two data pointers remain valid.
        const Outline o = readOutline(l);
        const float w = l.number32(), x = l.number32(), y = l.number32(), z = l.number32();
        AddStroke(static_cast<std::int32_t>(o.xs.size()), o.xs.data(), o.ys.data(), w, x, y, z);
    };
    c["DeleteCurrentShape"] = [](ScriptLine&) { DeleteCurrentShape(); };
    c["GetShapeCount"] = [](ScriptLine&) { GetShapeCount(); };
    c["SelectShape"] = [](ScriptLine& l) { SelectShape(l.integer()); };
    c["GetCurrentShape"] = [](ScriptLine&) { GetCurrentShape(); };
    c["GetCombineMode"] = [](ScriptLine&) { GetCombineMode(); };
    c["SetCombineMode"] = [](ScriptLine& l) { SetCombineMode(l.integer()); };
    c["GetResolution"] = [](ScriptLine&) { GetResolution(); };
    c["SetResolution"] = [](ScriptLine& l) { SetResolution(l.integer()); };
    c["BuildAll"] = [](ScriptLine&) { BuildAll(); };
    c["IsBuilt"] = [](ScriptLine&) { IsBuilt(); };
    c["FindShapeAt"] = [](ScriptLine& l) {
        const float x = l.number32(), y = l.number32(), z = l.number32();
        const std::int32_t a = l.integer(), b = l.integer(), d = l.integer(), e = l.integer();
        std::int32_t group = 0, shape = 0;
        FindShapeAt(x, y, z, a, b, d, e, &group, &shape);
    };
    c["FetchStroke"] = [](ScriptLine&) { FetchStroke(); };
    c["GetFetchedStrokeSize"] = [](ScriptLine&) { GetFetchedStrokeSize(); };
    c["ClearFetchedStroke"] = [](ScriptLine&) { ClearFetchedStroke(); };
    c["SetStroke"] = [](ScriptLine& l) {
        const Outline o = readOutline(l);
        SetStroke(static_cast<std::int32_t>(o.xs.size()), o.xs.data(), o.ys.data());
    };
    c["FetchSpheres"] = [](ScriptLine& l) { FetchSpheres(l.boolean()); };
    c["GetFetchedSphereCount"] = [](ScriptLine&) { GetFetchedSphereCount(); };
    c["ClearFetchedSpheres"] = [](ScriptLine&) { ClearFetchedSpheres(); };
    c["GetStrokeOrientation"] = [outputs](ScriptLine&) {
        std::vector<float> v = outputs(4);
        GetStrokeOrientation(&v[0], &v[1], &v[2], &v[3]);
    };
    c["GetShapeColour"] = [](ScriptLine&) {
        std::int32_t r = 0, g = 0, b = 0;
        GetShapeColour(&r, &g, &b);
    };
    c["SetShapeColour"] = [](ScriptLine& l) {
        const std::int32_t r = l.integer(), g = l.integer(), b = l.integer();
        SetShapeColour(r, g, b);
    };
    // Getters of one signature share a table, so another such getter needs only a row here.
    const std::pair<const char*, float (*)()> getters[] = {{"GetDepthOffset", GetDepthOffset},
                                                           {"GetDepthScale", GetDepthScale},
                                                           {"GetThickness", GetThickness},
                                                           {"GetTiltX", GetTiltX},
                                                           {"GetTiltY", GetTiltY},
                                                           {"GetMirrorPlane", GetMirrorPlane},
                                                           {"GetFrontRelief", GetFrontRelief},
                                                           {"GetBackRelief", GetBackRelief}};
    // The pointer is copied into the lambda under its own name: C++17 does not let a lambda
    // capture a structured binding directly, and the command runs long after this loop has ended.
    for (const auto& [name, get] : getters)
        c[name] = [get = get](ScriptLine&) { get(); };
    const std::pair<const char*, void (*)(float)> setters[] = {{"SetDepthOffset", SetDepthOffset},
                                                               {"SetDepthScale", SetDepthScale},
                                                               {"SetThickness", SetThickness},
                                                               {"SetTiltX", SetTiltX},
                                                               {"SetTiltY", SetTiltY},
                                                               {"SetMirrorPlane", SetMirrorPlane},
                                                               {"SetFrontRelief", SetFrontRelief},
                                                               {"SetBackRelief", SetBackRelief}};
    for (const auto& [name, set] : setters)
        c[name] = [set = set](ScriptLine& l) { set(l.number32()); };
    c["GetMirrorEnabled"] = [](ScriptLine&) { GetMirrorEnabled(); };
    c["SetMirrorEnabled"] = [](ScriptLine& l) { SetMirrorEnabled(l.boolean()); };
    c["GetMirrorAxis"] = [](ScriptLine&) { GetMirrorAxis(); };
    c["SetMirrorAxis"] = [](ScriptLine& l) { SetMirrorAxis(l.integer()); };
    c["GetReliefWidth"] = [](ScriptLine&) { GetReliefWidth(); };
    c["GetReliefHeight"] = [](ScriptLine&) { GetReliefHeight(); };
    // The script gives one value for the whole relief. The number of cells comes from the current
    // width and height at the time of the call, so a line works for whatever size the relief then
    // has.
    c["SetReliefValues"] = [](ScriptLine& l) {
        if (l.word() != "fill")
            throw std::runtime_error("line " + std::to_string(l.number) + ": expected fill");
        const float v = l.number32();
        const std::int32_t n = GetReliefWidth() * GetReliefHeight();
        // A product of zero or less gives an empty list, while the call below still receives the
        // product itself as its count.
        const std::vector<float> cells(static_cast<std::size_t>(n > 0 ? n : 0), v);
        SetReliefValues(n, cells.data());
    };
    c["HasRelief"] = [](ScriptLine&) { HasRelief(); };
    c["GetShapeBounds"] = [outputs](ScriptLine&) {
        std::vector<float> v = outputs(6);
        GetShapeBounds(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    };
    c["GetMeshBounds"] = [outputs](ScriptLine&) {
        std::vector<float> v = outputs(6);
        GetMeshBounds(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    };
    // Makes a command from an export function that takes a path, two flags and a text. The inner
    // lambda copies file and the function pointer, since both are needed after this helper has
    // returned.
    const auto flagsAndText = [file](void (*e)(const char*, bool, bool, const char*)) {
        return [file, e](ScriptLine& l) {
            const std::string path = file(l);
            const bool a = l.boolean(), b = l.boolean();
            e(path.c_str(), a, b, l.word().c_str());
        };
    };
    const auto plain = [file](void (*e)(const char*)) {
        // The temporary path string lives until the end of the full expression, so the pointer
        // stays valid for the whole export call.
        return [file, e](ScriptLine& l) { e(file(l).c_str()); };
    };
    c["ExportMesh1"] = flagsAndText(ExportMesh1);
    c["ExportMesh2"] = flagsAndText(ExportMesh2);
    c["ExportMesh3"] = [file](ScriptLine& l) {
        // The path is read in a statement of its own so that it is taken before the flag.
        const std::string path = file(l);
        ExportMesh3(path.c_str(), l.boolean());
    };
    c["ExportMesh4"] = plain(ExportMesh4);
    c["ExportMesh5"] = plain(ExportMesh5);
    c["ExportMesh6"] = plain(ExportMesh6);
    c["ExportMesh7"] = [file](ScriptLine& l) {
        const std::string path = file(l);
        const bool a = l.boolean();
        ExportMesh7(path.c_str(), a, l.word().c_str());
    };
    c["ExportMesh8"] = plain(ExportMesh8);
    c["ExportMesh9"] = plain(ExportMesh9);
    c["ExportMesh10"] = flagsAndText(ExportMesh10);
    c["DumpMeshDebug"] = [](ScriptLine&) { DumpMeshDebug(); };
    // Mesh access: the copies go into arrays of the fetched sizes (the script's file
    // names are the script host's business).
    c["FetchMesh"] = [](ScriptLine& l) { FetchMesh(l.boolean()); };
    c["GetFetchedVertexCount"] = [](ScriptLine&) { GetFetchedVertexCount(); };
    c["GetFetchedTriangleCount"] = [](ScriptLine&) { GetFetchedTriangleCount(); };
    c["GetFetchedQuadCount"] = [](ScriptLine&) { GetFetchedQuadCount(); };
    // Elements for n items of per values each, plus one: 8 vertices of 3 values make 25. The extra
    // element means data() points at real storage even for a count of zero, and negative counts
    // are treated as zero.
    const auto sized = [](std::int32_t n, int per) {
        return static_cast<std::size_t>(n > 0 ? n : 0) * static_cast<std::size_t>(per) + 1;
    };
    c["CopyFetchedPositions"] = [sized](ScriptLine& l) {
        // The name is not used, but it must be read or the test would report an argument left
        // over; the same holds for the other copies.
        l.word(); // the file the script host writes the copy to
        std::vector<float> v(sized(GetFetchedVertexCount(), 3));
        CopyFetchedPositions(v.data());
    };
    c["CopyFetchedNormals"] = [sized](ScriptLine& l) {
        l.word(); // the file the script host writes the copy to
        std::vector<float> v(sized(GetFetchedVertexCount(), 3));
        CopyFetchedNormals(v.data());
    };
    c["CopyFetchedColours"] = [sized](ScriptLine& l) {
        l.word(); // the file the script host writes the copy to
        std::vector<std::int32_t> v(sized(GetFetchedVertexCount(), 3));
        CopyFetchedColours(v.data());
    };
    c["CopyFetchedTriangles"] = [sized](ScriptLine& l) {
        l.word(); // the file the script host writes the copy to
        std::vector<std::int32_t> v(sized(GetFetchedTriangleCount(), 3));
        CopyFetchedTriangles(v.data());
    };
    c["CopyFetchedQuads"] = [sized](ScriptLine& l) {
        l.word(); // the file the script host writes the copy to
        // Four indices per quad, where the other copies have three values per item.
        std::vector<std::int32_t> v(sized(GetFetchedQuadCount(), 4));
        CopyFetchedQuads(v.data());
    };
    c["ClearFetchedMesh"] = [](ScriptLine&) { ClearFetchedMesh(); };
    // Limits, cancelling and progress.
    c["CancelRunningCall"] = [](ScriptLine&) { CancelRunningCall(); };
    c["GetCallProgress"] = [](ScriptLine&) { GetCallProgress(); };
    c["SetWorkLimit"] = [](ScriptLine& l) { SetWorkLimit(l.integer()); };
    c["GetWorkLimit"] = [](ScriptLine&) { GetWorkLimit(); };
    // Threads.
    c["SetThreadCount"] = [](ScriptLine& l) { SetThreadCount(l.integer()); };
    c["GetThreadCount"] = [](ScriptLine&) { GetThreadCount(); };
    c["reload"] = [](ScriptLine&) {
        // A failed assertion here only leaves this lambda; the test itself stops at its HasFailure
        // check.
        detachModule();
        ASSERT_TRUE(attachModule());
    };
    return c;
}

// Compares the scene's usual gathering with a plain one for each flag, in the order given. The
// order matters, because the first request meets the kept mesh as the command and the line before
// left it.
void expectKeptMeshIsThePlainOne(const std::string& after, const std::vector<bool>& flags) {
    // Asked for on each call instead of being held by the test, because the reload command
    // detaches and attaches the module between lines.
    Scene& scene = moduleState().scene;
    for (bool allGroups : flags) {
        SCOPED_TRACE(after + (allGroups ? ", all groups" : ", current group"));
        // Held as an object of its own and gathered first, so the plain gathering cannot affect
        // what is compared.
        const DisplayMesh kept = scene.gatherMesh(allGroups);
        DisplayMesh plain;
        scene.gatherMeshPlain(allGroups, plain);
        EXPECT_EQ(testing_support::firstDifference(kept, plain), "");
    }
}

TEST(KeptMeshSession, EveryCommandOfTheHostScriptLeavesTheKeptMeshThePlainOne) {
    ASSERT_TRUE(moduleReady());
    // Declared before the command map, which refers to it, and so destroyed after it.
    const testing_support::TempFolder folder;
    // The triangle dump goes into the temporary folder.
    ASSERT_EQ(setenv("TMPDIR", folder.path().c_str(), 1), 0);
    const std::vector<ScriptLine> script = readScript(ORVENNA_SOURCE_DIR "/tests/windows/host_script.txt");
    // Without this an unreadable or nearly empty script would leave the loop with little or
    // nothing to check.
    ASSERT_GT(script.size(), 100u);
    const std::map<std::string, Command> known = commands(folder);
    int strokes = 0, exports = 0;
    // A copy of each line, since running a command moves its reading position and the script
    // itself is const.
    for (ScriptLine line : script) {
        const std::string where = "line " + std::to_string(line.number) + ": " + line.words[0];
        // A command missing from the map fails the test, so a new command in the script needs an
        // entry in commands as well.
        const auto command = known.find(line.words[0]);
        ASSERT_NE(command, known.end()) << where << " is a command this test does not run";
        command->second(line);
        ASSERT_FALSE(line.more()) << where << ": arguments left over";
        strokes += line.words[0] == "AddStroke";
        // Searching backwards from position 0 can match only at the start, so this counts every
        // command whose name begins with ExportMesh, ExportMesh10 included.
        exports += line.words[0].rfind("ExportMesh", 0) == 0;
        // Mostly the frame's gathering of all groups, as the line before had it, so
        // that the kept mesh answers it unless the command changed something; every
        // third line also the current group's, in turn before and after.
        const int turn = line.number % 6;
        expectKeptMeshIsThePlainOne(where, turn == 0   ? std::vector<bool>{true, false}
                                           : turn == 3 ? std::vector<bool>{false, true}
                                                       : std::vector<bool>{true});
        // Stops at the first line that fails, so the report names the command after which the
        // meshes first differed instead of repeating the difference for later lines.
        if (HasFailure()) return;
    }
    // Guards against a script that passes because it draws hardly anything.
    EXPECT_GT(strokes, 10);
    // An exact count, so adding or removing an export line in the script means changing this
    // number too.
    EXPECT_EQ(exports, 23); // every export line of the script ran
    TakeErrorFlag();
}

} // namespace
} // namespace orvenna
