// Fuzz target: sequences of calls over the whole C interface. The input is read as
// commands and their arguments (fuzz_input.h); outlines stay small, the work limit at
// its minimum and the memory limit at 256 MB, and most executions build no surface at
// all (buildBudget), so that one execution takes about a millisecond. Besides what the sanitizers
// find, every call is checked: the scene stays consistent, a call that sets the error
// flag leaves the scene (and the fetch buffers) exactly as it was, and a BuildAll that
// does not fail leaves the scene built.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "frame/module_state.h"
#include "fuzz_input.h"
#include "geometry/crt_rand.h"
#include "orvenna/designer.h"
#include "render/gl_api.h"
#include "support/scene_fingerprint.h"

namespace {

using orvenna::fuzzing::FuzzInput;

std::string gFolder; // exports and the triangle dump go here (removed at exit)

// An OpenGL table that draws nothing.
void APIENTRY noBegin(GLenum) {}
void APIENTRY noEnd() {}
void APIENTRY no3f(GLfloat, GLfloat, GLfloat) {}
void APIENTRY no2f(GLfloat, GLfloat) {}
void APIENTRY noMaterial(GLenum, GLenum, const GLfloat*) {}
void APIENTRY noCap(GLenum) {}
void APIENTRY noPair(GLenum, GLenum) {}
void APIENTRY noOffset(GLfloat, GLfloat) {}
void APIENTRY noWidth(GLfloat) {}
const orvenna::GlApi kNoGl = {noBegin, noEnd, no3f,   no3f,   no3f,     no2f,    no3f,  noMaterial,
                              noCap,   noCap, noPair, noPair, noOffset, noWidth, noCap, noCap};

void fail(const char* what, int command) {
    std::fprintf(stderr, "command fuzzer: %s (command %d)\n", what, command);
    std::abort();
}

std::uint64_t stateDigest() {
    std::uint64_t digest = orvenna::testing_support::sceneDigest(orvenna::moduleState().scene);
    orvenna::testing_support::addToDigest(digest, orvenna::moduleState().strokeBuffer);
    orvenna::testing_support::addToDigest(digest, orvenna::moduleState().sphereCentres);
    orvenna::testing_support::addToDigest(digest, orvenna::moduleState().sphereRadii);
    return digest;
}

// How far tame outline points reach from the origin: strokes this small (and the
// first stroke of a group is built at 40 cells per unit) sample a few thousand lattice
// nodes (the drawing area is about 2 units across: these are small strokes).
constexpr float kReach = 0.08f;
// How far the points of most outlines reach: a stroke within it makes a surface of a
// few cells (or none), about 3 ms in this build against 6 to 17 ms within kReach.
constexpr float kSmallReach = 0.03f;

// A wild outline coordinate: within kReach, or so large that the library refuses the
// stroke at once, or not finite (the values between would make ordinary strokes, whose
// surfaces take seconds in this build and are the unit tests' business).
float wildCoordinate(FuzzInput& in) {
    const float v = in.real(kReach);
    const float magnitude = std::fabs(v);
    if (magnitude > kReach && magnitude < 1e5f) return v < 0 ? -kReach : kReach;
    return v;
}

// An outline: three in four of tame points within kSmallReach of the origin, one in
// eight within kReach, one in eight of wild floats (by its kind byte: below 192, below
// 224, the rest).
struct Outline {
    std::vector<float> xs, ys;
    std::int32_t count = 0; // what the call is told: the size, or less
};

Outline outline(FuzzInput& in) {
    Outline o;
    const std::uint32_t n = in.below(25);
    const std::uint8_t kind = in.byte();
    const bool wild = kind >= 224;
    const float reach = kind < 192 ? kSmallReach : kReach;
    for (std::uint32_t i = 0; i < n; ++i) {
        o.xs.push_back(wild ? wildCoordinate(in) : (static_cast<float>(in.byte()) - 127.5f) * (reach / 127.5f));
        o.ys.push_back(wild ? wildCoordinate(in) : (static_cast<float>(in.byte()) - 127.5f) * (reach / 127.5f));
    }
    o.count = static_cast<std::int32_t>(n);
    const std::uint8_t told = in.byte();
    if (told >= 240) o.count = static_cast<std::int32_t>(told % 4) - 2; // -2 .. 1
    return o;
}

// A view orientation: mostly the identity or a unit quaternion, sometimes anything.
void orientation(FuzzInput& in, float q[4]) {
    const std::uint8_t how = in.byte();
    q[0] = 1.0f;
    q[1] = q[2] = q[3] = 0.0f;
    if (how < 128) return;
    if (how < 224) {
        q[0] = 0.707106781f;
        q[1 + how % 3] = 0.707106781f;
        return;
    }
    for (int k = 0; k < 4; ++k)
        q[k] = in.real();
}

// Resolutions the fuzzer sets: small ones (so that an execution takes milliseconds),
// the default, and values the library refuses.
std::int32_t resolution(FuzzInput& in) {
    static const std::int32_t kResolutions[] = {1,  2,  3, 5,  8,    12,        16,
                                                24, 40, 0, -1, 1001, INT32_MIN, INT32_MAX};
    return kResolutions[in.below(sizeof kResolutions / sizeof kResolutions[0])];
}

// A placement setting (depth scale, thickness, tilt) of at most reach in magnitude, or
// one so large that the library refuses its lattice at once, or not finite: the values
// in between stretch a small stroke into a surface of hundreds of thousands of
// triangles, whose decimation takes tens of seconds in this build without being wrong.
float placement(FuzzInput& in, float reach) {
    const float v = in.real(reach);
    const float magnitude = std::fabs(v);
    if (magnitude > reach && magnitude < 1e5f) return v < 0 ? -reach : reach;
    return v;
}

// A caller array of count floats, or null.
std::vector<float> buffer(std::int64_t count) {
    if (count <= 0) return {};
    if (count > (1 << 22)) fail("the library reports a huge array", -1);
    return std::vector<float>(static_cast<std::size_t>(count), 0.0f);
}

const char* path(FuzzInput& in, const char* name, std::string& storage) {
    const std::uint8_t how = in.byte();
    if (how >= 250) return nullptr;
    storage = how >= 240 ? gFolder + "/no-such-folder/" + name : gFolder + "/" + name;
    return storage.c_str();
}

const char* text(FuzzInput& in) {
    static const char* kTexts[] = {"",     "name", "millimeter", "inch", "furlong", "two\nlines & <xml>",
                                   nullptr};
    return kTexts[in.below(sizeof kTexts / sizeof kTexts[0])];
}

void run(FuzzInput& in, int command) {
    std::string p;
    switch (command) {
    case 0:
        ResetScene();
        break;
    case 1:
        AddGroup();
        break;
    case 2:
        DeleteGroup();
        break;
    case 3:
        SetGroupTransform(in.real(), in.real(), in.real(), in.real());
        break;
    case 4: {
        float v[4];
        GetGroupTransform(&v[0], in.flag() ? nullptr : &v[1], &v[2], &v[3]);
        break;
    }
    case 5:
        GetGroupCount();
        break;
    case 6:
        SelectGroup(in.integer());
        break;
    case 7:
        GetCurrentGroup();
        break;
    case 8:
        GetTotalShapeCount();
        break;
    case 9:
    case 10:
    case 11: {
        const Outline o = outline(in);
        float q[4];
        orientation(in, q);
        AddStroke(o.count, o.xs.empty() ? nullptr : o.xs.data(), o.ys.empty() ? nullptr : o.ys.data(), q[0],
                  q[1], q[2], q[3]);
        break;
    }
    case 12:
        DeleteCurrentShape();
        break;
    case 13:
        GetShapeCount();
        break;
    case 14:
        SelectShape(in.integer());
        break;
    case 15:
        GetCurrentShape();
        break;
    case 16:
        GetCombineMode();
        break;
    case 17:
        SetCombineMode(in.integer());
        break;
    case 18:
        GetResolution();
        break;
    case 19:
        SetResolution(resolution(in));
        break;
    case 20:
        BuildAll();
        break;
    case 21:
        IsBuilt();
        break;
    case 22: {
        std::int32_t g = 0, s = 0;
        FindShapeAt(in.real(), in.real(), in.real(), in.integer(), in.integer(), in.integer(), in.integer(),
                    in.flag() ? nullptr : &g, &s);
        break;
    }
    case 23:
        FetchStroke();
        break;
    case 24:
        GetFetchedStrokeSize();
        break;
    case 25: {
        std::vector<float> xs = buffer(GetFetchedStrokeSize()), ys = buffer(GetFetchedStrokeSize());
        CopyFetchedStroke(xs.empty() ? nullptr : xs.data(), in.flag() || ys.empty() ? nullptr : ys.data());
        break;
    }
    case 26:
        ClearFetchedStroke();
        break;
    case 27: {
        const Outline o = outline(in);
        SetStroke(o.count, o.xs.empty() ? nullptr : o.xs.data(), o.ys.empty() ? nullptr : o.ys.data());
        break;
    }
    case 28:
        FetchSpheres(in.flag());
        break;
    case 29:
        GetFetchedSphereCount();
        break;
    case 30: {
        const std::int64_t n = GetFetchedSphereCount();
        std::vector<float> a = buffer(n), b = buffer(n), c = buffer(n), r = buffer(n);
        CopyFetchedSpheres(a.empty() ? nullptr : a.data(), b.empty() ? nullptr : b.data(),
                           in.flag() || c.empty() ? nullptr : c.data(), r.empty() ? nullptr : r.data());
        break;
    }
    case 31:
        ClearFetchedSpheres();
        break;
    case 32: {
        float q[4];
        GetStrokeOrientation(&q[0], &q[1], &q[2], in.flag() ? nullptr : &q[3]);
        break;
    }
    case 33: {
        std::int32_t c[3];
        GetShapeColour(&c[0], in.flag() ? nullptr : &c[1], &c[2]);
        break;
    }
    case 34:
        SetShapeColour(in.integer(), in.integer(), in.integer());
        break;
    case 35:
        GetDepthOffset();
        break;
    case 36:
        SetDepthOffset(in.real());
        break;
    case 37:
        GetDepthScale();
        break;
    case 38:
        SetDepthScale(placement(in, 4.0f));
        break;
    case 39:
        GetThickness();
        break;
    case 40:
        SetThickness(placement(in, 0.3f));
        break;
    case 41:
        GetTiltX();
        break;
    case 42:
        SetTiltX(placement(in, 2.0f));
        break;
    case 43:
        GetTiltY();
        break;
    case 44:
        SetTiltY(placement(in, 2.0f));
        break;
    case 45:
        GetMirrorEnabled();
        break;
    case 46:
        SetMirrorEnabled(in.flag());
        break;
    case 47:
        GetMirrorPlane();
        break;
    case 48:
        SetMirrorPlane(in.real());
        break;
    case 49:
        GetMirrorAxis();
        break;
    case 50:
        SetMirrorAxis(in.integer());
        break;
    case 51:
        GetReliefWidth();
        break;
    case 52:
        GetReliefHeight();
        break;
    case 53: {
        std::vector<float> cells = buffer(static_cast<std::int64_t>(GetReliefWidth()) * GetReliefHeight());
        GetReliefImage(in.flag() || cells.empty() ? nullptr : cells.data());
        break;
    }
    case 54: {
        std::vector<float> cells = buffer(static_cast<std::int64_t>(GetReliefWidth()) * GetReliefHeight());
        const float value = in.real();
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = i % 7 == 0 ? value : 0.25f;
        SetReliefValues(in.integer(), in.flag() || cells.empty() ? nullptr : cells.data());
        break;
    }
    case 55:
        GetFrontRelief();
        break;
    case 56:
        SetFrontRelief(in.real());
        break;
    case 57:
        GetBackRelief();
        break;
    case 58:
        SetBackRelief(in.real());
        break;
    case 59:
        HasRelief();
        break;
    case 60: {
        float b[6];
        GetShapeBounds(&b[0], &b[1], &b[2], &b[3], in.flag() ? nullptr : &b[4], &b[5]);
        break;
    }
    case 61: {
        float b[6];
        GetMeshBounds(&b[0], &b[1], &b[2], &b[3], &b[4], in.flag() ? nullptr : &b[5]);
        break;
    }
    case 62:
        ExportMesh1(path(in, "m.obj", p), in.flag(), in.flag(), text(in));
        break;
    case 63:
        ExportMesh2(path(in, "m.ply", p), in.flag(), in.flag(), text(in));
        break;
    case 64:
        ExportMesh3(path(in, "m.stl", p), in.flag());
        break;
    case 65:
        ExportMesh4(path(in, "m.off", p));
        break;
    case 66:
        ExportMesh5(path(in, "m.wrl", p));
        break;
    case 67:
        ExportMesh6(path(in, "m.glb", p));
        break;
    case 68:
        ExportMesh7(path(in, "m.dae", p), in.flag(), text(in));
        break;
    case 69:
        ExportMesh8(path(in, "m.x3d", p));
        break;
    case 70:
        ExportMesh9(path(in, "m.dxf", p));
        break;
    case 71:
        ExportMesh10(path(in, "m.3mf", p), in.flag(), in.flag(), text(in));
        break;
    case 72:
        DumpMeshDebug();
        break;
    case 73:
        DrawScene(in.integer(), in.flag(), in.flag(), in.integer(), in.real(), in.real(), in.real(),
                  in.real());
        break;
    case 74: {
        float q[4];
        orientation(in, q);
        float out[3];
        PickVertex(in.real(), in.real(), in.real(), in.real(), in.real(), in.real(), in.real(), in.integer(),
                   in.integer(), q[0], q[1], q[2], q[3], in.integer(), in.integer(), in.flag(), &out[0],
                   in.flag() ? nullptr : &out[1], &out[2]);
        break;
    }
    case 75:
        GetProductName();
        break;
    case 76:
        CancelRunningCall();
        break;
    case 77:
        GetCallProgress();
        break;
    case 78: {
        // Valid limits stay small, so that no execution builds a large lattice.
        static const std::int32_t kLimits[] = {1, 2, 0, -1, 2001, INT32_MIN};
        SetWorkLimit(kLimits[in.below(6)]);
        break;
    }
    case 79:
        GetWorkLimit();
        break;
    case 80: {
        // Valid limits stay small too (megabytes); the others are refused.
        static const std::int32_t kLimits[] = {1, 8, 64, 0, -1, 1048577, INT32_MIN};
        SetMemoryLimit(kLimits[in.below(7)]);
        break;
    }
    case 81:
        GetMemoryLimit();
        break;
    default:
        break;
    }
}

constexpr int kCommands = 82;
constexpr int kMostCalls = 48;

// The commands that build a stroke's surface (AddStroke, SetStroke, BuildAll): each
// makes the warp map's raster and decimates a surface, some milliseconds in this
// build, against microseconds for any other command.
bool buildsSurfaces(int command) { return (command >= 9 && command <= 11) || command == 20 || command == 27; }

// How many of those an execution may make, from a hash of its whole input (FNV-1a, 32
// bits): most executions none (every other command, on an empty scene and on what it
// makes of one), one in 16 one, one in 64 as many as it holds. A mutation draws the
// class anew, so the mutants of an input that builds mostly do not. Commands past the
// budget are passed over. (fuzz/seed_corpus.py pads each seed into the last class.)
int buildBudget(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    if (hash % 64 == 0) return kMostCalls;
    if (hash % 16 == 0) return 1;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where the machine has it: the exports write and rename files in many
    // executions, which on a disk's file system took a tenth of the time.
    char memoryPattern[] = "/dev/shm/orvenna-fuzz-XXXXXX";
    char diskPattern[] = "/tmp/orvenna-fuzz-XXXXXX";
    const char* folder = mkdtemp(memoryPattern);
    if (folder == nullptr) folder = mkdtemp(diskPattern);
    if (folder == nullptr) std::abort();
    gFolder = folder;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    setenv("TMPDIR", folder, 1);
    setenv("SOURCE_DATE_EPOCH", "0", 1);
    orvenna::installGlApi(&kNoGl);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!orvenna::moduleReady()) std::abort();
    // Every execution starts from a freshly loaded library, as far as it can tell.
    ResetScene();
    ClearFetchedStroke();
    ClearFetchedSpheres();
    SetWorkLimit(1);
    SetMemoryLimit(256);
    orvenna::resetCrtRand();
    TakeErrorFlag();

    FuzzInput in(data, size);
    int builds = buildBudget(data, size);
    for (int calls = 0; calls < kMostCalls && !in.empty(); ++calls) {
        const int command = static_cast<int>(in.below(kCommands));
        if (buildsSurfaces(command) && builds-- <= 0) continue;
        const std::uint64_t before = stateDigest();
        run(in, command);
        const bool failed = TakeErrorFlag();
        const std::string problems = orvenna::testing_support::sceneProblems(orvenna::moduleState().scene);
        if (!problems.empty()) {
            std::fprintf(stderr, "%s", problems.c_str());
            fail("the scene is inconsistent", command);
        }
        if (failed && stateDigest() != before) fail("a failed call changed the scene", command);
        if (command == 20 && !failed) {
            if (!IsBuilt() || TakeErrorFlag()) fail("BuildAll succeeded but the scene is not built", command);
        }
    }
    // The execution frees what it made: libFuzzer runs an input again and then scans the
    // whole heap for leaks whenever it allocated more blocks than it freed, which was a
    // fifth of the time.
    ResetScene();
    ClearFetchedStroke();
    ClearFetchedSpheres();
    TakeErrorFlag();
    return 0;
}
