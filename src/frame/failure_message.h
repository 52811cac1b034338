#pragma once

namespace orvenna {

// The reason for the latest failure that set the error flag, the text that
// GetLastErrorMessage answers. It lives in a fixed buffer of the library, so that
// recording it never allocates (it is recorded while memory runs out too); a longer
// text is cut at the buffer's end.
//
// Its life: flagFailure sets the flag and the text (a later failure replaces it);
// TakeErrorFlag marks a set flag's text as taken (failureTaken); the next command that
// starts (forgetTakenFailure) then empties it. Without a failure it is empty.

// Sets the error flag and records first followed by second as its reason.
void flagFailure(const char* first, const char* second = "") noexcept;
// Sets the error flag with the reason of the exception being handled: call it only
// inside a catch block. Knows the library's own failures (the work limit, a cancel,
// an internal error) and those of the C++ library (no memory, a list too long).
void flagCaughtFailure() noexcept;
// The recorded reason, "" when there is none.
const char* lastFailureMessage() noexcept;
// Called by TakeErrorFlag after it took a set flag: the reason stays readable until
// the next command starts.
void failureTaken() noexcept;
// Called when a command starts: empties a reason that TakeErrorFlag already took.
void forgetTakenFailure() noexcept;

} // namespace orvenna
