/*
 * Stores answers per point in a linear-probing hash table, with the slots and their used flags in
 * two parallel vectors of equal length. Lookup and insertion both turn the point into raw bits and
 * let slotOf choose the place. Insertion makes room first, since growing moves every entry.
 */
#include "field/point_memo.h"

#include <algorithm>
#include <cstring>

namespace orvenna {

namespace {

constexpr std::size_t kFirstCapacity = 1024; // a power of two

void keyOf(const Vec3& p, std::uint64_t key[3]) {
    static_assert(sizeof(Vec3) == 3 * sizeof(std::uint64_t), "Vec3 is three doubles");
    std::memcpy(key, &p, sizeof(Vec3));
}

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// Nested mixing makes the order of coordinates count; a plain xor would send (1, 2, 3) and (3, 2,
// 1) to the same slot.
std::uint64_t hashOf(const std::uint64_t key[3]) { return mix(key[0] ^ mix(key[1] ^ mix(key[2]))); }

} // namespace

// Needs a non-empty table whose size is a power of two, as the mask replaces a modulo. Entries are
// never removed singly, so an empty slot proves the key absent.
std::size_t PointMemo::slotOf(const std::uint64_t key[3]) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(hashOf(key)) & mask;
    while (used_[at] != 0 &&
           (slots_[at].key[0] != key[0] || slots_[at].key[1] != key[1] || slots_[at].key[2] != key[2]))
        at = (at + 1) & mask;
    return at;
}

PointLookup* PointMemo::find(const Vec3& p) {
    // Also covers the table with no slots, where the mask would wrap around.
    if (count_ == 0) return nullptr;
    std::uint64_t key[3];
    keyOf(p, key);
    const std::size_t at = slotOf(key);
    return used_[at] != 0 ? &slots_[at].value : nullptr;
}

PointLookup& PointMemo::insert(const Vec3& p) {
    // At most three quarters full, so that every probe ends at an empty slot soon.
    if (4 * (count_ + 1) > 3 * slots_.size()) grow();
    std::uint64_t key[3];
    keyOf(p, key);
    const std::size_t at = slotOf(key);
    Slot& slot = slots_[at];
    if (used_[at] == 0) {
        used_[at] = 1;
        std::memcpy(slot.key, key, sizeof key);
        slot.value = PointLookup();
        ++count_;
    }
    return slot.value;
}

void PointMemo::clear() {
    // Swapping with a temporary releases the memory, which vector::clear would keep.
    std::vector<Slot>().swap(slots_);
    std::vector<std::uint8_t>().swap(used_);
    count_ = 0;
}

std::size_t PointMemo::heldBytes() const { return slots_.capacity() * sizeof(Slot) + used_.capacity(); }

std::size_t PointMemo::mostHeldBytes(std::size_t entries) {
    // For example, entry 769 grows 1024 slots to 2048; both tables together hold 3072, within 4 *
    // 769 = 3076.
    const std::size_t slots = std::max(kFirstCapacity, 4 * entries);
    return slots * (sizeof(Slot) + 1);
}

void PointMemo::grow() {
    // The larger table is made first: if that fails, the table stays as it was.
    const std::size_t capacity = slots_.empty() ? kFirstCapacity : 2 * slots_.size();
    std::vector<Slot> oldSlots(capacity);
    std::vector<std::uint8_t> oldUsed(capacity, 0);
    oldSlots.swap(slots_);
    oldUsed.swap(used_);
    for (std::size_t i = 0; i < oldSlots.size(); ++i) {
        if (oldUsed[i] == 0) continue;
        // Probes the new table, already swapped in; count_ stays the same.
        const std::size_t at = slotOf(oldSlots[i].key);
        slots_[at] = oldSlots[i];
        used_[at] = 1;
    }
}

} // namespace orvenna
