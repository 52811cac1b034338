/*
 * Keeps the one argument list that carries a command's parameters to its handler and its result
 * back. An entry point clears the list and appends values, each append moving count on; after a
 * rewind the handler takes them in the same order, each read moving position on. Reads do not
 * compare position with count, and only the text read looks at the type code, so both sides must
 * agree on order and kind.
 */
#include "frame/command_args.h"

#include <cassert>
#include <cstdio>

#include "frame/failure_message.h"

namespace orvenna {

namespace {
CommandArgs gArgs;
bool gErrorFlag = false;
} // namespace

CommandArgs& commandArgs() { return gArgs; }
bool& errorFlag() { return gErrorFlag; }

void CommandArgs::clear() {
    forgetTakenFailure();
    count = 0;
    position = 0;
}

void CommandArgs::appendFloat(float value) {
    assert(count >= 0 && count < kSlots && "an entry point appends at most 32 arguments");
    types[count] = kArgFloat;
    floats[count] = value;
    ++count;
}

void CommandArgs::append(ArgType code, std::intptr_t value) {
    assert(count >= 0 && count < kSlots && "an entry point appends at most 32 arguments");
    types[count] = code;
    // A boolean given as 256 has zero low bits and so reads back as false.
    integers[count] = code == kArgBoolean ? (value & 0xFF) : value;
    ++count;
}

float CommandArgs::readFloat() { return floats[position++]; }

std::intptr_t CommandArgs::readInteger() { return integers[position++]; }

bool CommandArgs::readBoolean() { return integers[position++] != 0; }

const char* CommandArgs::readText() {
    if (types[position] != kArgText) {
        std::fputs("@ Args management problem: case 11\n", stdout);
        std::fflush(stdout);
    }
    return reinterpret_cast<const char*>(integers[position++]);
}

void CommandArgs::setResultFloat(float v) {
    resultType = kArgFloat;
    resultFloat = v;
}

void CommandArgs::setResultInteger(std::int32_t v) {
    resultType = kArgInteger;
    resultInteger = v;
}

void CommandArgs::setResultBoolean(bool b) {
    resultType = kArgBoolean;
    resultInteger = b ? 1 : 0;
}

float CommandArgs::takeResultFloat() {
    // Only the type is reset; the number stays in its cell.
    resultType = kArgNone;
    return resultFloat;
}

std::int32_t CommandArgs::takeResultInteger() {
    resultType = kArgNone;
    return static_cast<std::int32_t>(resultInteger);
}

bool CommandArgs::takeResultBoolean() {
    resultType = kArgNone;
    return resultInteger != 0;
}

} // namespace orvenna
