#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace orvenna::fuzzing {

// Reads a fuzzer's bytes as the arguments of calls: small numbers, choices, floats.
// Past the end every read gives 0, so that any input decodes to something.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return next_ >= size_; }

    std::uint8_t byte() { return next_ < size_ ? data_[next_++] : 0; }

    // A number in 0 .. count - 1 (count >= 1).
    std::uint32_t below(std::uint32_t count) { return count <= 1 ? 0 : byte() % count; }

    bool flag() { return (byte() & 1) != 0; }

    // A 32-bit integer: mostly small, sometimes the edge values of its range.
    std::int32_t integer() {
        static const std::int32_t kEdges[] = {0,    1,    -1,   2,         3,         4,
                                              5,    6,    7,    255,       256,       1000,
                                              1001, 2000, 2001, INT32_MAX, INT32_MIN, INT32_MIN + 1};
        const std::uint8_t how = byte();
        if (how < 160) return static_cast<std::int32_t>(how % 12) - 2;
        if (how < 240) return kEdges[how % (sizeof kEdges / sizeof kEdges[0])];
        std::uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits = (bits << 8) | byte();
        std::int32_t v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // A float: mostly from a range around 0 of half-width scale, sometimes a special
    // value (0, -0, the extremes, infinities, NaN, tiny and huge powers of ten), sometimes
    // raw bits.
    float real(float scale = 1.0f) {
        static const float kSpecial[] = {0.0f,
                                         -0.0f,
                                         1.0f,
                                         -1.0f,
                                         0.5f,
                                         2.0f,
                                         1e-7f,
                                         1e-6f,
                                         1e-5f,
                                         0.0125f,
                                         1e3f,
                                         1e5f,
                                         2e8f,
                                         3e8f,
                                         1e30f,
                                         -1e30f,
                                         std::numeric_limits<float>::max(),
                                         -std::numeric_limits<float>::max(),
                                         std::numeric_limits<float>::denorm_min(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN()};
        const std::uint8_t how = byte();
        if (how < 200) return scale * (static_cast<float>(byte()) - 127.5f) / 127.5f;
        if (how < 248) return kSpecial[how % (sizeof kSpecial / sizeof kSpecial[0])];
        std::uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits = (bits << 8) | byte();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
};

} // namespace orvenna::fuzzing
