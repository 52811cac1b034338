#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvenna {

// Pooled records of one type, numbered: record number n is record n % kBlockRecords
// of block n / kBlockRecords, and keeps that number (its poolId field) for the life
// of the pool. Blocks of kBlockRecords records are allocated one at a time, every
// record initialised (initialiseRecord, found by argument-dependent lookup). Taking
// a record pops the free stack when it holds one, else takes the lowest number never
// taken since the last reset, allocating a block when there is none; the record is
// initialised again. Releasing pushes it on the free stack. reset makes every record
// free again with the lowest numbers taken first, so that each use of the pool walks
// its memory in order. Blocks are kept until the pool itself is destroyed.
template <class T> class RecordPool {
public:
    static constexpr std::size_t kBlockRecords = 1024;

    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // An initialised record. Throws std::bad_alloc when a new block is needed and
    // cannot be allocated (the pool is then unchanged).
    T* take() {
        T* record;
        if (!free_.empty()) {
            record = free_.back();
            free_.pop_back();
        } else {
            if (fresh_ == blocks_.size() * kBlockRecords) grow();
            record = at(static_cast<std::uint32_t>(fresh_));
            ++fresh_;
        }
        initialiseRecord(*record);
        return record;
    }

    // Pushes record, taken from this pool and not yet released, back on the free
    // stack. Never allocates: the stack has room for every record of every block.
    void release(T* record) noexcept { free_.push_back(record); }

    // Makes every record free, numbers from 0 up taken first. Only for a pool whose
    // records are no longer used.
    void reset() noexcept {
        free_.clear();
        fresh_ = 0;
    }

    // The record numbered id (below capacity()).
    T* at(std::uint32_t id) const { return &blocks_[id / kBlockRecords][id % kBlockRecords]; }
    std::size_t capacity() const { return blocks_.size() * kBlockRecords; }

    std::size_t blockCount() const { return blocks_.size(); }
    std::size_t freeCount() const { return free_.size() + (capacity() - fresh_); }

  private:
    void grow() {
        const std::size_t total = (blocks_.size() + 1) * kBlockRecords;
        blocks_.reserve(blocks_.size() + 1);
        free_.reserve(total);
        auto block = std::make_unique<T[]>(kBlockRecords);
        const std::size_t first = blocks_.size() * kBlockRecords;
        for (std::size_t i = 0; i < kBlockRecords; ++i) {
            initialiseRecord(block[i]);
            block[i].poolId = static_cast<std::uint32_t>(first + i);
        }
        blocks_.push_back(std::move(block));
    }

    std::vector<std::unique_ptr<T[]>> blocks_;
    std::vector<T*> free_;
    std::size_t fresh_ = 0; // records numbered from here on were not taken since the reset
};

} // namespace orvenna
