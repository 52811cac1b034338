#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "geometry/internal_error.h"

namespace orvenna {

// An ordered list of pooled records (each with a poolId below 2^32) held in an array
// of slots: appending fills the next slot, removing leaves the slot empty, and the
// order is rewritten as a whole. The slot of every element is found through its
// poolId, so removal is constant-time and walking the list reads one array. Slots are
// numbered from 0 in list order; numbers hold until the next rewrite or clear. At
// most 2^32 - 1 slots.
template <class T> class SlotList {
public:
    // One slot: its record (null when empty) and the record's poolId.
    struct Slot {
        T* record;
        std::uint32_t id;
    };

    SlotList() = default;
    SlotList(const SlotList&) = delete;
    SlotList& operator=(const SlotList&) = delete;

    std::size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Appends record, which must not be in the list, in a new last slot. Throws
    // std::bad_alloc (the list unchanged) when the arrays cannot grow.
    void append(T* record) {
        const std::uint32_t id = record->poolId;
        if (id >= slotOf_.size()) slotOf_.resize(static_cast<std::size_t>(id) + 1, kNoSlot);
        slots_.push_back({record, id});
        slotOf_[id] = static_cast<std::uint32_t>(slots_.size() - 1);
        ++count_;
    }

    // Empties the slot of record; throws InternalError when record is not in the list.
    void remove(const T* record) {
        const std::uint32_t slot = slotOf(record);
        if (slot == kNoSlot) throw InternalError("slot list: the record is not in the list");
        slots_[slot].record = nullptr;
        slotOf_[record->poolId] = kNoSlot;
        --count_;
    }

    // The slot of record, or kNoSlot when record is not in the list.
    std::uint32_t slotOf(const T* record) const {
        if (record == nullptr || record->poolId >= slotOf_.size()) return kNoSlot;
        const std::uint32_t slot = slotOf_[record->poolId];
        return slot != kNoSlot && slots_[slot].record == record ? slot : kNoSlot;
    }
    bool contains(const T* record) const { return slotOf(record) != kNoSlot; }

    // The first element, or null when the list is empty.
    T* first() const {
        while (head_ < slots_.size() && slots_[head_].record == nullptr) ++head_;
        return head_ < slots_.size() ? slots_[head_].record : nullptr;
    }

    // Every slot, empty ones included, in list order.
    std::size_t slotCount() const { return slots_.size(); }
    T* at(std::size_t slot) const { return slots_[slot].record; }
    const std::vector<Slot>& slots() const { return slots_; }

    // Replaces the list by order, which holds every element exactly once and no empty
    // slot (the caller guarantees it: see rewrite for a checked form).
    void assignSlots(std::vector<Slot>& order) {
        slots_.swap(order);
        for (std::size_t i = 0; i < slots_.size(); ++i) slotOf_[slots_[i].id] = static_cast<std::uint32_t>(i);
        head_ = 0;
    }

    // Replaces the list by order, a permutation of its elements. Throws InternalError
    // (the list unchanged) when the count differs or an element is missing or repeated.
    void rewrite(const std::vector<T*>& order) {
        if (order.size() != count_) throw InternalError("slot list: the new order differs in number");
        std::vector<Slot> slots;
        slots.reserve(order.size());
        std::vector<bool> seen(slots_.size(), false);
        for (T* record : order) {
            const std::uint32_t slot = slotOf(record);
            if (slot == kNoSlot || seen[slot]) throw InternalError("slot list: the new order is not a permutation");
            seen[slot] = true;
            slots.push_back({record, record->poolId});
        }
        assignSlots(slots);
    }

    // Empties the list.
    void clear() noexcept {
        for (const Slot& s : slots_)
            if (s.record != nullptr) slotOf_[s.id] = kNoSlot;
        slots_.clear();
        head_ = 0;
        count_ = 0;
    }

    // Read-only walk over the elements in list order. The list must not change while
    // an iterator is in use.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T* const&;

        const_iterator() = default;
        const_iterator(const Slot* at, const Slot* end) : at_(at), end_(end) { skipEmpty(); }
        reference operator*() const { return at_->record; }
        const_iterator& operator++() {
            ++at_;
            skipEmpty();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& l, const const_iterator& r) { return l.at_ == r.at_; }

    private:
        void skipEmpty() {
            while (at_ != end_ && at_->record == nullptr) ++at_;
        }
        const Slot* at_ = nullptr;
        const Slot* end_ = nullptr;
    };
    const_iterator begin() const {
        const Slot* end = slots_.data() + slots_.size();
        return const_iterator(slots_.data() + head_, end);
    }
    const_iterator end() const {
        const Slot* end = slots_.data() + slots_.size();
        return const_iterator(end, end);
    }

    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

private:
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> slotOf_; // by poolId
    mutable std::size_t head_ = 0;    // no element lies before this slot
    std::size_t count_ = 0;
};

} // namespace orvenna
