#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace orvenna {

// Pooled records of one type. When the free stack is empty, a block of kBlockRecords
// records is allocated at once, every record is initialised (initialiseRecord, found
// by argument-dependent lookup) and all of their pointers are pushed. Taking a record
// pops the last pointer and initialises the record again; releasing pushes it back.
// Blocks are kept until the pool itself is destroyed.
template <class T> class RecordPool {
public:
    static constexpr std::size_t kBlockRecords = 1024;

    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // An initialised record. Throws std::bad_alloc when a new block is needed and
    // cannot be allocated (the pool is then unchanged).
    T* take() {
        if (free_.empty()) grow();
        T* record = free_.back();
        free_.pop_back();
        initialiseRecord(*record);
        return record;
    }

    // Pushes record, taken from this pool and not yet released, back on the free
    // stack. Never allocates: the stack has room for every record of every block.
    void release(T* record) noexcept { free_.push_back(record); }

    std::size_t blockCount() const { return blocks_.size(); }
    std::size_t freeCount() const { return free_.size(); }

private:
    void grow() {
        const std::size_t total = (blocks_.size() + 1) * kBlockRecords;
        blocks_.reserve(blocks_.size() + 1);
        free_.reserve(total);
        auto block = std::make_unique<T[]>(kBlockRecords);
        for (std::size_t i = 0; i < kBlockRecords; ++i) initialiseRecord(block[i]);
        for (std::size_t i = 0; i < kBlockRecords; ++i) free_.push_back(&block[i]);
        blocks_.push_back(std::move(block));
    }

    std::vector<std::unique_ptr<T[]>> blocks_;
    std::vector<T*> free_;
};

} // namespace orvenna
