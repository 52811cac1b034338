#pragma once

#include <string>

#include "frame/command_args.h"

namespace orvenna {

// The catch-all guard of every command handler: runs op; any exception it throws
// sets the error flag and is swallowed. Returns whether op completed.
template <class Op>
bool runGuarded(Op&& op) noexcept {
    try {
        op();
        return true;
    } catch (...) {
        errorFlag() = true;
        return false;
    }
}

// For commands with a result: stores op's value with the command's result type, or
// the neutral result (0, false or 0.0) when op fails.
template <class Op>
void runGuardedFloat(CommandArgs& args, Op&& op) noexcept {
    float value = 0.0f;
    if (!runGuarded([&] { value = static_cast<float>(op()); })) value = 0.0f;
    args.setResultFloat(value);
}

template <class Op>
void runGuardedInteger(CommandArgs& args, Op&& op) noexcept {
    std::int32_t value = 0;
    if (!runGuarded([&] { value = static_cast<std::int32_t>(op()); })) value = 0;
    args.setResultInteger(value);
}

template <class Op>
void runGuardedBoolean(CommandArgs& args, Op&& op) noexcept {
    bool value = false;
    if (!runGuarded([&] { value = static_cast<bool>(op()); })) value = false;
    args.setResultBoolean(value);
}

// Copies a text argument into an owned string; a null text is a failure of the
// command (thrown here, caught by the guard) before the Scene is touched.
std::string copyText(const char* text);

} // namespace orvenna
