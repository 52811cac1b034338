#pragma once

#include <cstdint>

namespace orvenna {

// Type codes of the arguments and of the result slot.
enum ArgType : std::int32_t {
    kArgNone = 0,
    kArgFloat = 1,
    kArgValue = 2,   // 32-bit value or address
    kArgBoolean = 3, // low 8 bits of the value, zero-extended
    kArgInteger = 4,
    kArgValue5 = 5,  // 32-bit value or address
    kArgText = 6,    // address of a NUL-terminated string owned by the caller
};

// The one typed argument list through which every command reaches its handler.
// Integer cells are pointer-sized so that an address never loses bits.
struct CommandArgs {
    static constexpr int kSlots = 32;

    std::int32_t types[kSlots];
    std::intptr_t integers[kSlots];
    float floats[kSlots];
    std::int32_t count;
    std::int32_t position;
    std::int32_t resultType;
    std::intptr_t resultInteger;
    float resultFloat;

    // count = 0, position = 0.
    void clear();
    // Stores a float argument in slot count; count += 1.
    void appendFloat(float value);
    // Stores an argument of the given code (not 1) in slot count; a boolean keeps its
    // low 8 bits. count += 1.
    void append(ArgType code, std::intptr_t value);
    void appendText(const char* text) { append(kArgText, reinterpret_cast<std::intptr_t>(text)); }
    void appendPointer(const void* p) { append(kArgValue, reinterpret_cast<std::intptr_t>(p)); }
    void rewind() { position = 0; }

    float readFloat();
    std::intptr_t readInteger();
    bool readBoolean();
    // When the slot's code is not 6, writes "@ Args management problem: case 11" to
    // standard output and goes on; returns the slot's integer cell as a text address.
    const char* readText();
    template <class T>
    T* readPointer() {
        return reinterpret_cast<T*>(readInteger());
    }

    void setResultFloat(float v);
    void setResultInteger(std::int32_t v);
    void setResultBoolean(bool b);
    float takeResultFloat();
    std::int32_t takeResultInteger();
    bool takeResultBoolean();
};

// The library's single argument list and error flag (plain zero-initialised data).
CommandArgs& commandArgs();
bool& errorFlag();

} // namespace orvenna
