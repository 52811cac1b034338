/*
 * Checks how commands receive arguments and hand back results through one shared buffer, and what
 * a failing command leaves behind. Values are appended as typed cells, then read in the same order
 * after a rewind; a result is stored with its type and taken once. A guard turns an exception into
 * a neutral result plus an error flag, which reading resets. Buffer and flag outlive a single
 * test, so the tests clear the buffer before appending and take the flag before they end.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "frame/command_args.h"
#include "frame/guard.h"
#include "frame/module_state.h"
#include "orvenna/designer.h"

namespace orvenna {
namespace {

// A handler that fails, as a command whose Scene operation throws.
void failingHandler(CommandArgs& args) {
    // Starts at the first cell, as a handler that reads arguments would. The lambda throws before
    // returning a value, so the result found afterwards comes from the guard.
    args.rewind();
    runGuardedInteger(args, []() -> int { throw std::runtime_error("operation failed"); });
}

TEST(CommandArgs, ValuesRoundTripThroughTheirCells) {
    CommandArgs& args = commandArgs();
    int target = 0;
    args.clear();
    args.appendFloat(1.5f);
    args.append(kArgInteger, -7);
    args.append(kArgBoolean, 0x100); // low 8 bits are 0: false
    // The low 8 bits are 0xFF, so this reads as true; bit 8, set in both values, has no say.
    args.append(kArgBoolean, 0x1FF);
    args.appendPointer(&target);
    EXPECT_EQ(args.count, 5);
    args.rewind();
    EXPECT_EQ(args.readFloat(), 1.5f);
    EXPECT_EQ(args.readInteger(), -7);
    EXPECT_FALSE(args.readBoolean());
    EXPECT_TRUE(args.readBoolean());
    EXPECT_EQ(args.readPointer<int>(), &target);
    // Each read advances by one cell whatever its type, so five reads end at the count.
    EXPECT_EQ(args.position, 5);
}

TEST(CommandArgs, ResultIsTakenOnceWithItsType) {
    CommandArgs& args = commandArgs();
    args.setResultFloat(2.25f);
    EXPECT_EQ(args.resultType, kArgFloat);
    EXPECT_EQ(args.takeResultFloat(), 2.25f);
    // Taking the result also resets its type, so the same result is not mistaken for a new one.
    EXPECT_EQ(args.resultType, kArgNone);
    args.setResultInteger(-3);
    EXPECT_EQ(args.resultType, kArgInteger);
    EXPECT_EQ(args.takeResultInteger(), -3);
    args.setResultBoolean(true);
    EXPECT_EQ(args.resultType, kArgBoolean);
    EXPECT_TRUE(args.takeResultBoolean());
}

TEST(CommandArgs, TextWithWrongCodeWarnsOncePerReadAndIsUsed) {
    CommandArgs& args = commandArgs();
    const char* text = "mesh.obj";
    args.clear();
    args.append(kArgValue, reinterpret_cast<std::intptr_t>(text)); // wrong code
    args.appendText(text);                                           // right code
    args.append(kArgInteger, reinterpret_cast<std::intptr_t>(text)); // wrong code
    args.rewind();
    testing::internal::CaptureStdout();
    // The pointer itself is compared. A wrong code costs a warning, but the text is still handed
    // over.
    EXPECT_EQ(args.readText(), text);
    EXPECT_EQ(args.readText(), text);
    EXPECT_EQ(args.readText(), text);
    const std::string out = testing::internal::GetCapturedStdout();
    // Three reads give two lines: the correctly coded cell in the middle is silent.
    EXPECT_EQ(out, "@ Args management problem: case 11\n@ Args management problem: case 11\n");
}

TEST(ErrorFlag, TrueOnceAfterFailuresThenFalse) {
    ASSERT_TRUE(moduleReady());
    EXPECT_FALSE(TakeErrorFlag());

    CommandArgs& args = commandArgs();
    args.clear();
    failingHandler(args);
    EXPECT_EQ(args.resultType, kArgInteger);
    EXPECT_EQ(args.takeResultInteger(), 0) << "a failing command stores the neutral result";
    EXPECT_TRUE(TakeErrorFlag());
    EXPECT_FALSE(TakeErrorFlag());

    failingHandler(args);
    failingHandler(args);
    // The flag records that something failed, not how often.
    EXPECT_TRUE(TakeErrorFlag()) << "two failures in a row still give one true";
    EXPECT_FALSE(TakeErrorFlag());
}

TEST(ErrorFlag, NullTextFailsTheCommandBeforeAnythingElse) {
    bool reached = false;
    const bool completed = runGuarded([&] {
        // The copy throws inside the guard, so the next statement is not reached and the guard
        // reports the command as not completed.
        const std::string path = copyText(nullptr);
        reached = true;
    });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(reached);
    EXPECT_TRUE(TakeErrorFlag());
}

TEST(ModuleState, BuiltAtLoadWithOneEmptyGroup) {
    ASSERT_TRUE(moduleReady());
    EXPECT_EQ(moduleState().scene.groupCount(), 1);
    EXPECT_EQ(moduleState().scene.currentGroupIndex(), 0);
    EXPECT_TRUE(moduleState().strokeBuffer.empty());
    EXPECT_TRUE(moduleState().sphereCentres.empty());
    EXPECT_TRUE(moduleState().sphereRadii.empty());
    // Like the checks above, this reads process-wide state, so a test that added a group or
    // fetched a mesh earlier in the same process would disturb it.
    EXPECT_EQ(lastMesh(), nullptr);
}

} // namespace
} // namespace orvenna
