// The command set: one exported entry point per command. Each entry point clears the
// argument list, appends its arguments with their type codes, runs the handler and
// returns the result the handler left; each handler reads its arguments back in
// order, converts them, calls one Scene operation inside the catch-all guard and
// stores the result or writes the outputs.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/call_control.h"
#include "control/memory_limit.h"
#include "control/thread_pool.h"
#include "control/work_limit.h"
#include "export/exporters.h"
#include "frame/command_args.h"
#include "frame/guard.h"
#include "frame/module_state.h"
#include "geometry/box3.h"
#include "geometry/quaternion.h"
#include "geometry/scalar.h"
#include "orvenna/designer.h"
#include "scene/scene.h"

namespace orvenna {
namespace {

// Handlers call this inside a guard or after moduleUsable() has answered true; a new command
// should keep to one of the two.
Scene& scene() { return moduleState().scene; }

// Output variables and arrays belong to the caller; a null one is not written.
template <class T>
void store(T* to, T value) {
    // T is deduced from both parameters, so the value must have exactly the pointed-to type; this
    // is why callers cast doubles to float before storing them.
    if (to != nullptr) *to = value;
}

// The memory a stroke's outline point takes while AddStroke or SetStroke builds it:
// the point, the stroke's copy, the warp map's two samples per point with their
// targets, and the copies of both lists; measured at about 260 bytes a point for
// 500,000 points.
constexpr std::int64_t kBytesPerOutlinePoint = 256;

// The points (xs[i], ys[i], 0) for i = 0 .. count - 1, each widened to double. A count
// of 0 or less means no points; null arrays with points to read are a failure. The
// memory of the stroke's points is charged first (a stroke past the memory limit is
// refused before they are copied).
std::vector<Vec3> strokePoints(std::intptr_t count, const float* xs, const float* ys) {
    // Runs inside the caller's guard, since the null check, the memory charge and the allocation
    // can all throw.
    std::vector<Vec3> points;
    if (count <= 0) return points;
    // Either array being null refuses the whole stroke. The test follows the count test, so null
    // arrays with a count of 0 give an empty list and no failure.
    if (xs == nullptr || ys == nullptr)
        throw std::invalid_argument("a null coordinate array was given for " + std::to_string(count) + " points");
    // At 256 bytes a point, a stroke of 500,000 points is charged as 128,000,000 bytes. The text
    // names the stroke in case the charge is refused.
    chargeCallBytes(bytesOf(count, kBytesPerOutlinePoint),
                    ("a stroke of " + std::to_string(count) + " points").c_str());
    // The count is positive here, so the cast to an unsigned size cannot turn a negative number
    // into a huge one.
    points.reserve(static_cast<std::size_t>(count));
    // Both arrays must hold at least count floats; their real length cannot be checked from here.
    for (std::intptr_t i = 0; i < count; ++i) points.emplace_back(xs[i], ys[i], 0.0);
    return points;
}

// The orientation AddStroke receives, as a unit quaternion; a zero or non-finite one
// is refused.
Quaternion receivedOrientation(const Quaternion& q) {
    // Filled by unitOrientation, and used only when that call reports success.
    Quaternion unit;
    if (!unitOrientation(q, unit))
        throw std::invalid_argument("the stroke's view orientation (w, x, y, z) is zero or not finite");
    return unit;
}

// Refuses a null relief array when the current stroke's raster has cells.
void requireReliefArray(const void* cells, std::int64_t count) {
    // A null array passes when there are no cells, because nothing would be read from it or
    // written to it.
    if (cells == nullptr && count > 0)
        throw std::invalid_argument("a null array was given for a relief raster of " + std::to_string(count) +
                                    " cells");
}

// Cells of the current stroke's relief raster, counted in 64 bits: a raster's width
// times its height need not fit 32 bits.
std::int64_t reliefCells() {
    // Each factor is widened before the multiplication: 50,000 by 50,000 cells are 2,500,000,000,
    // more than a signed 32-bit product can hold.
    return static_cast<std::int64_t>(scene().reliefWidth()) * static_cast<std::int64_t>(scene().reliefHeight());
}

// Expects the list rewound and holding six float pointers in the order min x, y, z, then max x, y,
// z. The pointers are read here rather than in the entry point.
void writeBounds(CommandArgs& args, const Box3& box) {
    float* out[6];
    for (float*& p : out) p = args.readPointer<float>();
    // The outputs first get an inverted box, every minimum 1e9 and every maximum -1e9. An invalid
    // box returns with these values in place, so a caller can recognise it by min being greater
    // than max.
    for (int k = 0; k < 3; ++k) store(out[k], 1e9f);
    for (int k = 3; k < 6; ++k) store(out[k], -1e9f);
    if (!box.isValid()) return;
    store(out[0], static_cast<float>(box.min.x));
    store(out[1], static_cast<float>(box.min.y));
    store(out[2], static_cast<float>(box.min.z));
    store(out[3], static_cast<float>(box.max.x));
    store(out[4], static_cast<float>(box.max.y));
    store(out[5], static_cast<float>(box.max.z));
}

// The entry-point pattern for commands without arguments.
template <class Handler>
void run(Handler handler) {
    // The handler receives an empty list whose position is already 0. Nothing is returned, so this
    // suits commands that have neither parameters nor a result.
    CommandArgs& args = commandArgs();
    args.clear();
    handler(args);
}

// Ends the recursion of the template below. It has to be declared first, so that the last step,
// with no values left, finds it.
void appendFloats(CommandArgs&) {}
// Appends from left to right, so slot order equals parameter order: for SetGroupTransform, x goes
// to slot 0 and scale to slot 3. The handler must read in that same order.
template <class... Rest>
void appendFloats(CommandArgs& args, float v, Rest... rest) {
    args.appendFloat(v);
    appendFloats(args, rest...);
}

// Ends the pointer recursion in the same way.
void appendPointers(CommandArgs&) {}
// The pointed-to type is lost in the slot, which keeps only an address. The handler names the type
// again in readPointer, and nothing checks that the two match.
template <class T, class... Rest>
void appendPointers(CommandArgs& args, T* p, Rest... rest) {
    args.appendPointer(p);
    appendPointers(args, rest...);
}

// A float getter through the argument list: guarded, 0.0 on failure.
template <class Op>
float floatQuery(Op op) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    // The guard leaves the answer in the result slot, from which the next line takes it; op may
    // therefore throw without the exception leaving the entry point.
    runGuardedFloat(args, op);
    return args.takeResultFloat();
}

// A float setter through the argument list.
template <class Op>
void floatCommand(float value, Op op) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.appendFloat(value);
    args.rewind();
    // Widening float to double is exact but adds no precision: 0.1f arrives as about 0.1000000015.
    // A setter that casts v back to float gets the caller's value unchanged.
    const double v = args.readFloat();
    runGuarded([&] { op(v); });
}

// The shared body of the export commands. The two last parameters say how many text and flag
// arguments the command really has; only those enter the list, and one left out is read as false
// or as an empty text. The text count comes before the flag count, which is easily swapped in a
// call.
void exportCommand(MeshFormat format, const char* path, bool flag1, bool flag2, const char* text,
                   int textArguments, int flagArguments) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.appendText(path);
    // The conditions here and at the reads below must stay in step. If one side skipped a slot
    // that the other uses, every later read would be shifted by one.
    if (flagArguments >= 1) args.append(kArgBoolean, flag1);
    if (flagArguments >= 2) args.append(kArgBoolean, flag2);
    if (textArguments >= 1) args.appendText(text);

    args.rewind();
    // Only addresses are read at this point; the characters still belong to the caller.
    const char* pathArg = args.readText();
    const bool f1 = flagArguments >= 1 ? args.readBoolean() : false;
    const bool f2 = flagArguments >= 2 ? args.readBoolean() : false;
    const char* textArg = textArguments >= 1 ? args.readText() : "";
    runGuarded([&] {
        // The texts are copied inside the guard, so a failure in copying is handled like a failure
        // of the export itself.
        const std::string p = copyText(pathArg, "file name");
        const std::string t = copyText(textArg, "text option");
        // Starts as an empty text, so the message below can be joined even if exportMesh reports
        // failure without giving a reason.
        const char* failure = "";
        // A false return becomes an exception, because that is how the guard learns of a failure.
        // The message carries the format's number, the path and the reason.
        if (!scene().exportMesh(format, commandExportOptions(format, p, f1, f2, t), &failure))
            throw std::runtime_error("ExportMesh" + std::to_string(static_cast<int>(format)) + " to " + p + ": " +
                                     failure);
    });
}

} // namespace
} // namespace orvenna

using namespace orvenna;

// ---- Scene and groups ----------------------------------------------------------------

ORVENNA_API void ResetScene(void) {
    run([](CommandArgs& args) {
        args.rewind();
        runGuarded([] { scene().reset(); });
    });
}

ORVENNA_API void AddGroup(void) {
    run([](CommandArgs& args) {
        args.rewind();
        runGuarded([] { scene().addGroup(); });
    });
}

ORVENNA_API void DeleteGroup(void) {
    run([](CommandArgs& args) {
        args.rewind();
        runGuarded([] { scene().deleteGroup(); });
    });
}

ORVENNA_API void SetGroupTransform(float x, float y, float z, float scale) {
    CommandArgs& args = commandArgs();
    args.clear();
    appendFloats(args, x, y, z, scale);
    args.rewind();
    // Variables declared in one statement are initialised from left to right, so these reads
    // follow slot order. Writing the three reads as arguments of Vec3(...) would leave their order
    // unspecified and could swap the coordinates.
    const double ox = args.readFloat(), oy = args.readFloat(), oz = args.readFloat();
    const float s = args.readFloat();
    runGuarded([&] { scene().setGroupTransform(Vec3(ox, oy, oz), s); });
}

ORVENNA_API void GetGroupTransform(float* x, float* y, float* z, float* scale) {
    CommandArgs& args = commandArgs();
    args.clear();
    appendPointers(args, x, y, z, scale);
    args.rewind();
    float* out[4];
    for (float*& p : out) p = args.readPointer<float>();
    // These are the values the caller sees if the operation fails before setting them; the outputs
    // are written whether or not the guarded call succeeded.
    Vec3 offset;
    float s = 1.0f;
    runGuarded([&] { scene().getGroupTransform(offset, s); });
    store(out[0], static_cast<float>(offset.x));
    store(out[1], static_cast<float>(offset.y));
    store(out[2], static_cast<float>(offset.z));
    store(out[3], s);
}

ORVENNA_API int32_t GetGroupCount(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    // No guard runs here, only the test of the module. A 0 can therefore mean an empty answer or
    // an unusable module.
    args.setResultInteger(moduleUsable() ? scene().groupCount() : 0);
    return args.takeResultInteger();
}

ORVENNA_API void SelectGroup(int32_t index) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgInteger, index);
    args.rewind();
    // The slot is pointer-sized, but the value came from an int32_t, so narrowing it again loses
    // nothing, negative numbers included.
    const auto i = static_cast<std::int32_t>(args.readInteger());
    // The index is passed on untested; what happens to one out of range is up to selectGroup.
    runGuarded([&] { scene().selectGroup(i); });
}

ORVENNA_API int32_t GetCurrentGroup(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    args.setResultInteger(moduleUsable() ? scene().currentGroupIndex() : 0);
    return args.takeResultInteger();
}

ORVENNA_API int32_t GetTotalShapeCount(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    // Takes the same unguarded path as GetGroupCount, with 0 for an unusable module.
    args.setResultInteger(moduleUsable() ? scene().totalShapeCount() : 0);
    return args.takeResultInteger();
}

// ---- History ---------------------------------------------------------------------------

ORVENNA_API void AddStroke(int32_t count, const float* xs, const float* ys, float w, float x, float y,
                           float z) {
    // The slots are the count, the two array addresses, then w, x, y, z. The reads below follow
    // exactly this order, and the quaternion's real part comes first.
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgInteger, count);
    appendPointers(args, xs, ys);
    appendFloats(args, w, x, y, z);
    args.rewind();
    const std::intptr_t n = args.readInteger();
    const float* px = args.readPointer<const float>();
    const float* py = args.readPointer<const float>();
    const double qw = args.readFloat(), qx = args.readFloat(), qy = args.readFloat(), qz = args.readFloat();
    // Declared outside the guard and alive until the function returns, so it spans the copying of
    // the points as well as the work of the scene.
    const CancellableCall call;
    runGuarded([&] {
        // Checked in a statement of its own before the points are read, so a bad orientation is
        // refused without charging or copying a long stroke.
        const Quaternion orientation = receivedOrientation(Quaternion(qw, qx, qy, qz));
        scene().addStroke(strokePoints(n, px, py), orientation);
    });
}

ORVENNA_API void DeleteCurrentShape(void) {
    run([](CommandArgs& args) {
        args.rewind();
        runGuarded([] { scene().deleteCurrentShape(); });
    });
}

ORVENNA_API int32_t GetShapeCount(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    args.setResultInteger(moduleUsable() ? scene().shapeCount() : 0);
    return args.takeResultInteger();
}

ORVENNA_API void SelectShape(int32_t index) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgInteger, index);
    args.rewind();
    const auto i = static_cast<std::int32_t>(args.readInteger());
    // Like SelectGroup, this leaves the judgement of the index to the scene.
    runGuarded([&] { scene().selectShape(i); });
}

ORVENNA_API int32_t GetCurrentShape(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    args.setResultInteger(moduleUsable() ? scene().currentShapeIndex() : 0);
    return args.takeResultInteger();
}

ORVENNA_API int32_t GetCombineMode(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    // Goes through the guard, unlike the count and index getters, so an exception from the scene
    // is caught and the result slot still gives an answer.
    runGuardedInteger(args, [] { return scene().combineMode(); });
    return args.takeResultInteger();
}

ORVENNA_API void SetCombineMode(int32_t mode) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgInteger, mode);
    args.rewind();
    const auto m = static_cast<std::int32_t>(args.readInteger());
    // The mode is not tested here; setCombineMode receives whatever number the caller gave.
    runGuarded([&] { scene().setCombineMode(m); });
}

ORVENNA_API int32_t GetResolution(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    runGuardedInteger(args, [] { return scene().resolution(); });
    return args.takeResultInteger();
}

ORVENNA_API void SetResolution(int32_t cellsPerUnit) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgInteger, cellsPerUnit);
    args.rewind();
    const auto n = static_cast<std::int32_t>(args.readInteger());
    // The range test reports by throwing, so it must sit inside the guard. Both ends are allowed:
    // 1 and 1000 pass, while 0 and 1001 are refused before the scene is touched.
    runGuarded([&] {
        // Below 1 the lattice spacing divides by zero; above 1000 a lattice of billions
        // of nodes would be built. Both are refused.
        if (n < 1 || n > 1000)
            throw std::invalid_argument("the resolution " + std::to_string(n) + " lies outside 1 .. 1000");
        scene().setResolution(n);
    });
}

ORVENNA_API void BuildAll(void) {
    run([](CommandArgs& args) {
        args.rewind();
        // Opened before the guard and closed when the handler returns, so it covers the whole
        // build.
        const CancellableCall call;
        runGuarded([] { scene().buildAll(); });
    });
}

ORVENNA_API bool IsBuilt(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    runGuardedBoolean(args, [] { return scene().isBuilt(); });
    return args.takeResultBoolean();
}

ORVENNA_API void FindShapeAt(float x, float y, float z, int32_t skipGroup, int32_t skipShape,
                             int32_t firstGroup, int32_t stopShape, int32_t* foundGroup,
                             int32_t* foundShape) {
    // Nine slots are used: three floats, four integers and two output addresses. The four integers
    // share one type, so nothing but their order tells them apart.
    CommandArgs& args = commandArgs();
    args.clear();
    appendFloats(args, x, y, z);
    args.append(kArgInteger, skipGroup);
    args.append(kArgInteger, skipShape);
    args.append(kArgInteger, firstGroup);
    args.append(kArgInteger, stopShape);
    appendPointers(args, foundGroup, foundShape);
    args.rewind();
    const double px = args.readFloat(), py = args.readFloat(), pz = args.readFloat();
    const auto sg = static_cast<std::int32_t>(args.readInteger());
    const auto ss = static_cast<std::int32_t>(args.readInteger());
    const auto fg = static_cast<std::int32_t>(args.readInteger());
    const auto st = static_cast<std::int32_t>(args.readInteger());
    auto* outGroup = args.readPointer<std::int32_t>();
    auto* outShape = args.readPointer<std::int32_t>();
    // Both answers start at -1 and are stored even after a failure, so a caller does not read
    // stale numbers from its own variables.
    std::int32_t group = -1, shape = -1;
    runGuarded([&] { scene().findShapeAt(Vec3(px, py, pz), sg, ss, fg, st, group, shape); });
    store(outGroup, group);
    store(outShape, shape);
}

// ---- Stroke points and spheres ---------------------------------------------------------

ORVENNA_API void FetchStroke(void) {
    // First step of a sequence: fetch, ask for the size, allocate arrays, copy, clear. The buffer
    // belongs to the module and not to the stroke, so the later steps read what was fetched, even
    // if another shape has been selected in between.
    run([](CommandArgs& args) {
        args.rewind();
        runGuarded([] { scene().copyStroke(moduleState().strokeBuffer); });
    });
}

ORVENNA_API int32_t GetFetchedStrokeSize(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    // Counts points, not floats; each of the two arrays given to CopyFetchedStroke needs this many
    // elements.
    args.setResultInteger(moduleUsable() ? static_cast<std::int32_t>(moduleState().strokeBuffer.size()) : 0);
    return args.takeResultInteger();
}

ORVENNA_API void CopyFetchedStroke(float* xs, float* ys) {
    CommandArgs& args = commandArgs();
    args.clear();
    appendPointers(args, xs, ys);
    args.rewind();
    float* outX = args.readPointer<float>();
    float* outY = args.readPointer<float>();
    // Returns with the caller's arrays untouched when the module is not usable.
    if (!moduleUsable()) return;
    const std::vector<Vec3>& buffer = moduleState().strokeBuffer;
    // The length comes from the buffer alone, so the arrays must be sized after the latest fetch.
    // Either may be null to copy just the other coordinate; z is not handed out.
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (outX != nullptr) outX[i] = static_cast<float>(buffer[i].x);
        if (outY != nullptr) outY[i] = static_cast<float>(buffer[i].y);
    }
}

ORVENNA_API void ClearFetchedStroke(void) {
    run([](CommandArgs& args) {
        args.rewind();
        // The size is 0 afterwards, but the vector keeps its capacity for the next fetch.
        if (moduleUsable()) moduleState().strokeBuffer.clear();
    });
}

ORVENNA_API void SetStroke(int32_t count, const float* xs, const float* ys) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgInteger, count);
    appendPointers(args, xs, ys);
    args.rewind();
    const std::intptr_t n = args.readInteger();
    const float* px = args.readPointer<const float>();
    const float* py = args.readPointer<const float>();
    const CancellableCall call;
    // Uses the same conversion and memory charge as AddStroke but takes no orientation. A count of
    // 0 or less hands replaceStroke an empty list.
    runGuarded([&] { scene().replaceStroke(strokePoints(n, px, py)); });
}

ORVENNA_API void FetchSpheres(bool allGroups) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgBoolean, allGroups);
    args.rewind();
    const bool all = args.readBoolean();
    // Fills two parallel lists in the module state, where entry i of the centres belongs to entry
    // i of the radii. They are read by the same fetch, count, copy and clear sequence as stroke
    // points.
    runGuarded([&] { scene().collectSpheres(all, moduleState().sphereCentres, moduleState().sphereRadii); });
}

ORVENNA_API int32_t GetFetchedSphereCount(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    // The count is that of the centres, which also sets the length of the copying loop.
    args.setResultInteger(moduleUsable() ? static_cast<std::int32_t>(moduleState().sphereCentres.size()) : 0);
    return args.takeResultInteger();
}

ORVENNA_API void CopyFetchedSpheres(float* xs, float* ys, float* zs, float* radii) {
    CommandArgs& args = commandArgs();
    args.clear();
    appendPointers(args, xs, ys, zs, radii);
    args.rewind();
    float* out[4];
    for (float*& p : out) p = args.readPointer<float>();
    if (!moduleUsable()) return;
    const std::vector<Vec3>& centres = moduleState().sphereCentres;
    const std::vector<float>& r = moduleState().sphereRadii;
    // Each non-null array must have room for the fetched count; a null one is skipped for every
    // sphere, so a caller may ask for the radii alone.
    for (std::size_t i = 0; i < centres.size(); ++i) {
        if (out[0] != nullptr) out[0][i] = static_cast<float>(centres[i].x);
        if (out[1] != nullptr) out[1][i] = static_cast<float>(centres[i].y);
        if (out[2] != nullptr) out[2][i] = static_cast<float>(centres[i].z);
        // The radii are a separate vector, so the index is tested against its own size. If it were
        // shorter, the remaining elements of the caller's array would stay as they were.
        if (out[3] != nullptr && i < r.size()) out[3][i] = r[i];
    }
}

ORVENNA_API void ClearFetchedSpheres(void) {
    run([](CommandArgs& args) {
        args.rewind();
        if (!moduleUsable()) return;
        // Both lists are emptied together, so that centres and radii stay matched.
        moduleState().sphereCentres.clear();
        moduleState().sphereRadii.clear();
    });
}

// ---- Parameters of the current stroke ----------------------------------------------

ORVENNA_API void GetStrokeOrientation(float* w, float* x, float* y, float* z) {
    CommandArgs& args = commandArgs();
    args.clear();
    appendPointers(args, w, x, y, z);
    args.rewind();
    float* out[4];
    for (float*& p : out) p = args.readPointer<float>();
    // Declared outside the guard because it is stored afterwards in any case; on failure the
    // caller receives the default-constructed quaternion.
    Quaternion q;
    runGuarded([&] { q = scene().strokeOrientation(); });
    store(out[0], static_cast<float>(q.w));
    store(out[1], static_cast<float>(q.x));
    store(out[2], static_cast<float>(q.y));
    store(out[3], static_cast<float>(q.z));
}

ORVENNA_API void GetShapeColour(int32_t* r, int32_t* g, int32_t* b) {
    CommandArgs& args = commandArgs();
    args.clear();
    appendPointers(args, r, g, b);
    args.rewind();
    std::int32_t* out[3];
    for (std::int32_t*& p : out) p = args.readPointer<std::int32_t>();
    float colour[3] = {0.8f, 0.8f, 0.8f};
    // Unlike the other getters with output pointers, this one leaves them unwritten on failure.
    // The grey above is only what shapeColour is handed to overwrite.
    if (!runGuarded([&] { scene().shapeColour(colour[0], colour[1], colour[2]); })) return;
    // Channels go from 0..1 to 0..255 with rounding: 0.8 becomes 204. The product is taken in
    // double before it is rounded.
    for (int k = 0; k < 3; ++k) store(out[k], roundToInt(255.0 * static_cast<double>(colour[k])));
}

ORVENNA_API void SetShapeColour(int32_t r, int32_t g, int32_t b) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgInteger, r);
    args.append(kArgInteger, g);
    args.append(kArgInteger, b);
    args.rewind();
    // Converted to float first, so the divisions below are not integer divisions, which would turn
    // every channel under 255 into 0.
    const auto cr = static_cast<float>(args.readInteger());
    const auto cg = static_cast<float>(args.readInteger());
    const auto cb = static_cast<float>(args.readInteger());
    // 51 becomes 0.2 and 255 becomes 1. Nothing is clamped here: 510 reaches the scene as 2.
    runGuarded([&] { scene().setShapeColour(cr / 255.0f, cg / 255.0f, cb / 255.0f); });
}

// The float parameters down to the back relief share two helpers. A getter's 0.0 can be a real
// value or the answer after a failure.
ORVENNA_API float GetDepthOffset(void) { return floatQuery([] { return scene().depthOffset(); }); }
// The setters add no range or finiteness test of their own; the value goes to the scene as
// received.
ORVENNA_API void SetDepthOffset(float value) { floatCommand(value, [](double v) { scene().setDepthOffset(v); }); }
ORVENNA_API float GetDepthScale(void) { return floatQuery([] { return scene().depthScale(); }); }
ORVENNA_API void SetDepthScale(float value) { floatCommand(value, [](double v) { scene().setDepthScale(v); }); }
ORVENNA_API float GetThickness(void) { return floatQuery([] { return scene().thickness(); }); }
ORVENNA_API void SetThickness(float value) { floatCommand(value, [](double v) { scene().setThickness(v); }); }
ORVENNA_API float GetTiltX(void) { return floatQuery([] { return scene().tiltX(); }); }
ORVENNA_API void SetTiltX(float value) { floatCommand(value, [](double v) { scene().setTiltX(v); }); }
ORVENNA_API float GetTiltY(void) { return floatQuery([] { return scene().tiltY(); }); }
ORVENNA_API void SetTiltY(float value) { floatCommand(value, [](double v) { scene().setTiltY(v); }); }
ORVENNA_API float GetMirrorPlane(void) { return floatQuery([] { return scene().mirrorPlane(); }); }
ORVENNA_API void SetMirrorPlane(float value) {
    // This scene setter takes a float, so the widened value is narrowed again, which gives back
    // the caller's number exactly.
    floatCommand(value, [](double v) { scene().setMirrorPlane(static_cast<float>(v)); });
}
ORVENNA_API float GetFrontRelief(void) { return floatQuery([] { return scene().frontRelief(); }); }
ORVENNA_API void SetFrontRelief(float value) {
    floatCommand(value, [](double v) { scene().setFrontRelief(static_cast<float>(v)); });
}
ORVENNA_API float GetBackRelief(void) { return floatQuery([] { return scene().backRelief(); }); }
ORVENNA_API void SetBackRelief(float value) {
    floatCommand(value, [](double v) { scene().setBackRelief(static_cast<float>(v)); });
}

ORVENNA_API bool GetMirrorEnabled(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    // The boolean counterpart of the guarded integer getters; the answer passes through the
    // integer result cell as 0 or 1.
    runGuardedBoolean(args, [] { return scene().mirrorEnabled(); });
    return args.takeResultBoolean();
}

ORVENNA_API void SetMirrorEnabled(bool on) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgBoolean, on);
    args.rewind();
    // Any non-zero slot reads as true, after append has reduced the value to its low 8 bits.
    const bool enabled = args.readBoolean();
    runGuarded([&] { scene().setMirrorEnabled(enabled); });
}

ORVENNA_API int32_t GetMirrorAxis(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    runGuardedInteger(args, [] { return scene().mirrorAxis(); });
    return args.takeResultInteger();
}

ORVENNA_API void SetMirrorAxis(int32_t axis) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgInteger, axis);
    args.rewind();
    const auto a = static_cast<std::int32_t>(args.readInteger());
    // The axis number is forwarded without a test here.
    runGuarded([&] { scene().setMirrorAxis(a); });
}

ORVENNA_API int32_t GetReliefWidth(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    // Together with GetReliefHeight this tells the caller how large an array the relief commands
    // need. Both describe the current stroke, so they should be asked again after another shape is
    // selected.
    runGuardedInteger(args, [] { return scene().reliefWidth(); });
    return args.takeResultInteger();
}

ORVENNA_API int32_t GetReliefHeight(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    runGuardedInteger(args, [] { return scene().reliefHeight(); });
    return args.takeResultInteger();
}

ORVENNA_API void GetReliefImage(float* cells) {
    CommandArgs& args = commandArgs();
    args.clear();
    appendPointers(args, cells);
    args.rewind();
    float* out = args.readPointer<float>();
    runGuarded([&] {
        // The caller gives no capacity, so the array must hold width times height floats. The size
        // is taken at the moment of the call, and a null array is refused before reliefImage runs.
        requireReliefArray(out, reliefCells());
        scene().reliefImage(out);
    });
}

ORVENNA_API void SetReliefValues(int32_t count, const float* cells) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgInteger, count);
    appendPointers(args, cells);
    args.rewind();
    (void)args.readInteger(); // the count is not used: the raster's size decides
    // The count sits in slot 0 and has to be read although it is dropped, because each read moves
    // the position on. Without that read, this line would take the count for an address.
    const float* values = args.readPointer<const float>();
    runGuarded([&] {
        // The array must cover the whole raster, whatever count was passed: a raster of 100 by 50
        // cells needs 5,000 floats.
        requireReliefArray(values, reliefCells());
        scene().setReliefValues(values);
    });
}

ORVENNA_API bool HasRelief(void) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    runGuardedBoolean(args, [] { return scene().hasRelief(); });
    return args.takeResultBoolean();
}

// ---- Bounds ---------------------------------------------------------------------------

ORVENNA_API void GetShapeBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ) {
    CommandArgs& args = commandArgs();
    args.clear();
    appendPointers(args, minX, minY, minZ, maxX, maxY, maxZ);
    args.rewind();
    // Lives outside the guard, so after a failure writeBounds still runs with the default box. The
    // output pointers are thus written in every case, unless they are null.
    Box3 box;
    runGuarded([&] { box = scene().shapeBounds(); });
    writeBounds(args, box);
}

ORVENNA_API void GetMeshBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ) {
    CommandArgs& args = commandArgs();
    args.clear();
    appendPointers(args, minX, minY, minZ, maxX, maxY, maxZ);
    args.rewind();
    // Follows the same path as GetShapeBounds, with meshBounds as the source of the box.
    Box3 box;
    runGuarded([&] { box = scene().meshBounds(); });
    writeBounds(args, box);
}

// ---- Files ------------------------------------------------------------------------------

ORVENNA_API void ExportMesh1(const char* path, bool flag1, bool flag2, const char* text) {
    // The trailing 1, 2 means one text and two flags, which matches this command's parameters.
    exportCommand(MeshFormat::obj, path, flag1, flag2, text, 1, 2);
}
ORVENNA_API void ExportMesh2(const char* path, bool flag1, bool flag2, const char* text) {
    exportCommand(MeshFormat::ply, path, flag1, flag2, text, 1, 2);
}
// Here 0, 1 means no text and one flag. The false and the empty text only fill the helper's
// parameters and never enter the argument list.
ORVENNA_API void ExportMesh3(const char* path, bool flag) { exportCommand(MeshFormat::stl, path, flag, false, "", 0, 1); }
ORVENNA_API void ExportMesh4(const char* path) { exportCommand(MeshFormat::off, path, false, false, "", 0, 0); }
ORVENNA_API void ExportMesh5(const char* path) { exportCommand(MeshFormat::vrml97, path, false, false, "", 0, 0); }
ORVENNA_API void ExportMesh6(const char* path) { exportCommand(MeshFormat::glb, path, false, false, "", 0, 0); }
ORVENNA_API void ExportMesh7(const char* path, bool flag, const char* text) {
    // One text and one flag: the slots are path, flag, text, with no gap for the absent second
    // flag.
    exportCommand(MeshFormat::collada, path, flag, false, text, 1, 1);
}
ORVENNA_API void ExportMesh8(const char* path) { exportCommand(MeshFormat::x3d, path, false, false, "", 0, 0); }
ORVENNA_API void ExportMesh9(const char* path) { exportCommand(MeshFormat::dxf, path, false, false, "", 0, 0); }
ORVENNA_API void ExportMesh10(const char* path, bool flag1, bool flag2, const char* text) {
    exportCommand(MeshFormat::threeMf, path, flag1, flag2, text, 1, 2);
}

ORVENNA_API void DumpMeshDebug(void) {
    run([](CommandArgs& args) {
        args.rewind();
        runGuarded([] {
            // dumpMesh reports failure by its return value, which is turned into an exception so
            // that the guard handles it like any other failure.
            if (!scene().dumpMesh()) throw std::runtime_error("the triangle dump file su.txt could not be written");
        });
    });
}

// ---- Extension: limits, cancelling and progress ----------------------------------------

ORVENNA_API void CancelRunningCall(void) {
    // Called from any thread while another one runs a command: it touches neither the
    // argument list nor the error flag, only the lock-free cancel request.
    requestCancel();
}

// Bypasses the argument list too, so asking for progress while a command runs does not disturb
// that command's slots or result.
ORVENNA_API float GetCallProgress(void) { return callProgress(); }

namespace {

// A limit's two commands: the setter stores value through set, or refuses it (the
// flag, nothing changed) naming the limit, its range and its unit; the getter answers.
void setLimitCommand(std::int32_t value, bool (*set)(std::int32_t), const char* limit, std::int32_t lowest,
                     std::int32_t highest, const char* unit) {
    // The range test itself is done by set. The lowest and highest values given here serve only
    // the message, so they must be kept equal to the bounds that set enforces.
    CommandArgs& args = commandArgs();
    args.clear();
    args.append(kArgInteger, value);
    args.rewind();
    const auto v = static_cast<std::int32_t>(args.readInteger());
    runGuarded([&] {
        // A false return means the value was refused; throwing passes the explanation to the
        // guard.
        if (!set(v))
            throw std::invalid_argument(std::string("the ") + limit + " " + std::to_string(v) + " lies outside " +
                                        std::to_string(lowest) + " .. " + std::to_string(highest) + " " + unit);
    });
}

std::int32_t getLimitCommand(std::int32_t (*get)()) {
    CommandArgs& args = commandArgs();
    args.clear();
    args.rewind();
    // The getter is called through the pointer inside the guard, and its answer comes back through
    // the result slot like that of any integer query.
    runGuardedInteger(args, [&] { return get(); });
    return args.takeResultInteger();
}

} // namespace

ORVENNA_API void SetWorkLimit(int32_t millionNodes) {
    // The unit is millions of nodes, so an argument of 5 stands for 5,000,000 nodes. The name and
    // unit are given only for the message.
    setLimitCommand(millionNodes, setWorkLimit, "work limit", kMinWorkLimit, kMaxWorkLimit, "million nodes");
}

ORVENNA_API int32_t GetWorkLimit(void) { return getLimitCommand(workLimit); }

ORVENNA_API void SetMemoryLimit(int32_t megabytes) {
    // Takes the limit in MB, while strokePoints charges its memory in bytes.
    setLimitCommand(megabytes, setMemoryLimit, "memory limit", kMinMemoryLimit, kMaxMemoryLimit, "MB");
}

ORVENNA_API int32_t GetMemoryLimit(void) { return getLimitCommand(memoryLimit); }

// ---- Extension: threads --------------------------------------------------------------

ORVENNA_API void SetThreadCount(int32_t threads) {
    // The lower bound is written as 0 rather than taken from a constant, so 0 is reported as part
    // of the permitted range.
    setLimitCommand(threads, setThreadCount, "thread count", 0, kMaxThreadCount, "threads");
}

ORVENNA_API int32_t GetThreadCount(void) { return getLimitCommand(threadCount); }
