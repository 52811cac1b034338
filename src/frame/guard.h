#pragma once

#include <cstdint>
#include <string>

#include "field/shape_journal.h"
#include "frame/command_args.h"
#include "frame/failure_message.h"

namespace orvenna {

// What a command may change beyond the Scene's structure, kept while it runs: the
// nodes it changes (a journal) and the library's rand sequence. Unless committed, the
// destructor puts both back, so that a failed command leaves every node as it was and
// a later one draws the same numbers as if the failed one had never run.
class CommandUndo {
  public:
    CommandUndo() noexcept;
    ~CommandUndo();
    CommandUndo(const CommandUndo&) = delete;
    CommandUndo& operator=(const CommandUndo&) = delete;
    void commit() noexcept;

  private:
    ShapeJournal journal_;
    std::uint32_t randState_;
    bool committed_ = false;
};

// Thrown when a command finds that the module state could not be built at load.
void throwUnlessModuleReady();

// Whether the module state exists; when it does not (it could not be built at load),
// sets the error flag. For the commands that run without the guard.
bool moduleUsable() noexcept;

// The catch-all guard of every command handler: runs op under a CommandUndo; any
// exception it throws sets the error flag with its reason (flagCaughtFailure), undoes
// what op changed and is swallowed.
// Without module state op is not run and the flag is set. Returns whether op
// completed.
template <class Op> bool runGuarded(Op&& op) noexcept {
    try {
        throwUnlessModuleReady();
        CommandUndo undo;
        op();
        undo.commit();
        return true;
    } catch (...) {
        flagCaughtFailure();
        return false;
    }
}

// For commands with a result: stores op's value with the command's result type, or
// the neutral result (0, false or 0.0) when op fails.
template <class Op> void runGuardedFloat(CommandArgs& args, Op&& op) noexcept {
    float value = 0.0f;
    if (!runGuarded([&] { value = static_cast<float>(op()); })) value = 0.0f;
    args.setResultFloat(value);
}

template <class Op> void runGuardedInteger(CommandArgs& args, Op&& op) noexcept {
    std::int32_t value = 0;
    if (!runGuarded([&] { value = static_cast<std::int32_t>(op()); })) value = 0;
    args.setResultInteger(value);
}

template <class Op> void runGuardedBoolean(CommandArgs& args, Op&& op) noexcept {
    bool value = false;
    if (!runGuarded([&] { value = static_cast<bool>(op()); })) value = false;
    args.setResultBoolean(value);
}

// Copies a text argument into an owned string; a null text is a failure of the
// command (thrown here, caught by the guard) before the Scene is touched, whose
// reason names the argument (what).
std::string copyText(const char* text, const char* what = "text argument");

} // namespace orvenna
