/*
 * Keeps the latest failure's reason in static storage beside the error flag. Recording overwrites
 * the text and clears the taken mark. Taking sets only that mark, which lets a later forget empty
 * the text.
 */
#include "frame/failure_message.h"

#include <cstddef>
#include <exception>
#include <new>
#include <stdexcept>

#include "control/call_control.h"
#include "control/work_limit.h"
#include "frame/command_args.h"
#include "geometry/internal_error.h"

namespace orvenna {

namespace {

constexpr std::size_t kMessageSize = 512;
char gMessage[kMessageSize] = {};
bool gTaken = false;

// Appends text at position at of the buffer, cutting it at the buffer's end; returns
// the new end.
std::size_t appendText(std::size_t at, const char* text) noexcept {
    // Stops at 511 characters, so the last byte is left for the terminator.
    for (; text != nullptr && *text != '\0' && at + 1 < kMessageSize; ++text) gMessage[at++] = *text;
    gMessage[at] = '\0';
    return at;
}

} // namespace

void flagFailure(const char* first, const char* second) noexcept {
    errorFlag() = true;
    // The second text overwrites the first one's terminator: after "internal error: " it starts at
    // index 16.
    appendText(appendText(0, first), second);
    // With an older mark left set, the next command would erase this new reason unread.
    gTaken = false;
}

void flagCaughtFailure() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        flagFailure("out of memory");
    } catch (const WorkLimitExceeded& e) {
        flagFailure(e.what());
    } catch (const CallCancelled& e) {
        flagFailure(e.what());
    } catch (const InternalError& e) {
        flagFailure("internal error: ", e.what());
    } catch (const std::length_error& e) {
        // Has to precede std::exception, its base, which would otherwise catch it first.
        flagFailure("a list would pass its largest size: ", e.what());
    } catch (const std::exception& e) {
        flagFailure(e.what());
    } catch (...) {
        flagFailure("an unknown failure");
    }
}

const char* lastFailureMessage() noexcept { return gMessage; }

void failureTaken() noexcept { gTaken = true; }

void forgetTakenFailure() noexcept {
    // A reason nobody has taken outlasts any number of commands.
    if (!gTaken) return;
    gMessage[0] = '\0';
    gTaken = false;
}

} // namespace orvenna
