/*
 * Counts how many triangles use each ordered vertex pair, in a hash table with linear probing.
 * Building clears the table, reserves for the worst case and then adds six pairs per triangle.
 */
#include "mesh/edge_use_table.h"

namespace orvenna {

namespace {

// The first vertex sits in the key's upper half, so the product's low 32 bits depend on the second
// alone; the shift folds high bits down to where the slot mask can see them.
std::size_t hashOf(std::uint64_t key) {
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

} // namespace

// Needs a non-empty table with a free slot, or the probe would not end; keeping at most half the
// slots used ensures that.
std::size_t PairCounts::find(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = hashOf(key) & mask;
    while (slots_[s].count != 0 && slots_[s].key != key)
        s = (s + 1) & mask;
    return s;
}

void PairCounts::grow(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    for (const Slot& s : old)
        if (s.count != 0) slots_[find(s.key)] = s;
}

void PairCounts::reserve(std::size_t pairs) {
    std::size_t slots = slots_.empty() ? 16 : slots_.size();
    while (slots < 2 * pairs)
        slots *= 2;
    if (slots != slots_.size()) grow(slots);
}

std::int32_t PairCounts::add(std::int32_t u, std::int32_t v) {
    // Grows before the lookup, because growing moves the slots. With 16 slots and 8 used, 2 * 9
    // exceeds 16 and the table doubles to 32.
    if (2 * (used_ + 1) > slots_.size()) grow(slots_.empty() ? 16 : 2 * slots_.size());
    const std::uint64_t key = keyOf(u, v);
    Slot& slot = slots_[find(key)];
    if (slot.count == 0) {
        slot.key = key;
        ++used_;
    }
    return ++slot.count;
}

std::int32_t PairCounts::count(std::int32_t u, std::int32_t v) const {
    if (used_ == 0) return 0;
    return slots_[find(keyOf(u, v))].count;
}

void PairCounts::clear() {
    std::vector<Slot>().swap(slots_);
    used_ = 0;
}

void EdgeUseTable::build(std::int32_t vertexCount, const std::vector<Triangle>& triangles) {
    counts_.clear();
    counts_.reserve(6 * triangles.size());
    width_ = vertexCount < 0 ? 0 : vertexCount;
    for (const Triangle& t : triangles)
        forEachOrderedPair(t, [&](std::int32_t u, std::int32_t v) { counts_.add(u, v); });
}

void EdgeUseTable::clear() {
    counts_.clear();
    width_ = 0;
}

} // namespace orvenna
