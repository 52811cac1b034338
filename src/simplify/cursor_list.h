#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "geometry/internal_error.h"

namespace orvenna {

template <class T> class CursorList;

// One node of a CursorList. `owner` is the list the node is linked into, or null
// while the node waits on its pool's free chain.
template <class T> struct ListNode {
    ListNode* prev = nullptr;
    ListNode* next = nullptr;
    T* item = nullptr;
    const CursorList<T>* owner = nullptr;
};

// A node handle: what append returns and what records store to find their node again.
template <class T> using ListHandle = ListNode<T>*;

// Hands out list nodes from blocks of kBlockNodes nodes: released nodes go on a free
// chain and are taken again first; otherwise the next node never taken since the last
// reset is handed out, in block order, a new block being allocated when every node is.
// Blocks stay allocated until the pool is destroyed.
template <class T> class ListNodePool {
public:
    static constexpr std::size_t kBlockNodes = 2048;

    ListNodePool() = default;
    ListNodePool(const ListNodePool&) = delete;
    ListNodePool& operator=(const ListNodePool&) = delete;

    // A node off the free chain (or a fresh one), its links cleared. Throws
    // std::bad_alloc when a new block is needed and cannot be allocated (the pool is
    // then unchanged).
    ListNode<T>* take() {
        ListNode<T>* node = freeChain_;
        if (node != nullptr) {
            freeChain_ = node->next;
        } else {
            if (fresh_ == blocks_.size() * kBlockNodes) grow();
            node = &blocks_[fresh_ / kBlockNodes][fresh_ % kBlockNodes];
            ++fresh_;
        }
        *node = ListNode<T>();
        return node;
    }

    // Puts node back onto the free chain. The node must come from this pool.
    void release(ListNode<T>* node) noexcept {
        *node = ListNode<T>();
        node->next = freeChain_;
        freeChain_ = node;
    }

    // Makes every node free, the first of the first block taken first. Only when no
    // node is linked into a list.
    void reset() noexcept {
        freeChain_ = nullptr;
        fresh_ = 0;
    }

    std::size_t blockCount() const { return blocks_.size(); }

private:
    void grow() {
        blocks_.reserve(blocks_.size() + 1);
        blocks_.push_back(std::make_unique<ListNode<T>[]>(kBlockNodes));
    }

    std::vector<std::unique_ptr<ListNode<T>[]>> blocks_;
    ListNode<T>* freeChain_ = nullptr;
    std::size_t fresh_ = 0; // nodes from this number on were not taken since the reset
};

// A doubly linked list of T pointers with a sentinel node, an element count and a
// built-in cursor. Nodes come from the list's own node pool. Reading, advancing,
// replacing or removing with the cursor on the sentinel, and moving the cursor to a
// handle that is not linked into this list, throw InternalError.
template <class T> class CursorList {
public:
    CursorList() {
        sentinel_.prev = &sentinel_;
        sentinel_.next = &sentinel_;
        sentinel_.owner = this;
        cursor_ = &sentinel_;
    }
    CursorList(const CursorList&) = delete;
    CursorList& operator=(const CursorList&) = delete;

    std::size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Moves the cursor to the first element (to the sentinel when the list is empty).
    void moveToFirst() { cursor_ = sentinel_.next; }
    // True while the cursor is on the sentinel (past the last element).
    bool atEnd() const { return cursor_ == &sentinel_; }

    // The element at the cursor.
    T* current() const {
        requireElement("read");
        return cursor_->item;
    }
    // The handle of the node at the cursor.
    ListHandle<T> currentHandle() const {
        requireElement("read");
        return cursor_;
    }
    // Moves the cursor to the following node (the sentinel after the last element).
    void advance() {
        requireElement("advance");
        cursor_ = cursor_->next;
    }

    // Appends item at the end and returns the new node's handle; the cursor stays.
    // Throws std::bad_alloc when no node can be had (the list is then unchanged).
    ListHandle<T> append(T* item) {
        ListNode<T>* node = pool_.take();
        node->item = item;
        node->owner = this;
        node->prev = sentinel_.prev;
        node->next = &sentinel_;
        sentinel_.prev->next = node;
        sentinel_.prev = node;
        ++count_;
        return node;
    }

    // Puts the cursor on the node of handle, which must be linked into this list.
    void moveTo(ListHandle<T> handle) {
        if (handle == nullptr || handle == &sentinel_ || handle->owner != this)
            throw InternalError("cursor list: handle is not linked into this list");
        cursor_ = handle;
    }

    // Unlinks the node at the cursor and returns it to the pool; the cursor moves to
    // the following node.
    void removeCurrent() {
        requireElement("remove");
        ListNode<T>* node = cursor_;
        cursor_ = node->next;
        node->prev->next = node->next;
        node->next->prev = node->prev;
        --count_;
        pool_.release(node);
    }

    // Stores item in the node at the cursor in place of the element there.
    void replaceCurrent(T* item) {
        requireElement("replace");
        cursor_->item = item;
    }

    // Unlinks every node (back to the pool, which starts again from its first node);
    // the cursor goes to the sentinel.
    void clear() noexcept {
        ListNode<T>* node = sentinel_.next;
        while (node != &sentinel_) {
            ListNode<T>* next = node->next;
            pool_.release(node);
            node = next;
        }
        pool_.reset();
        sentinel_.prev = &sentinel_;
        sentinel_.next = &sentinel_;
        cursor_ = &sentinel_;
        count_ = 0;
    }

    // Read-only walk over the elements in list order; leaves the cursor alone. The
    // list must not change while an iterator is in use.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T* const&;

        const_iterator() = default;
        explicit const_iterator(const ListNode<T>* node) : node_(node) {}
        reference operator*() const { return node_->item; }
        const_iterator& operator++() {
            node_ = node_->next;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            node_ = node_->next;
            return before;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        const ListNode<T>* node_ = nullptr;
    };
    const_iterator begin() const { return const_iterator(sentinel_.next); }
    const_iterator end() const { return const_iterator(&sentinel_); }

    // The first element, or null when the list is empty; the cursor stays.
    T* first() const { return count_ == 0 ? nullptr : sentinel_.next->item; }
    // The last element, or null when the list is empty; the cursor stays.
    T* last() const { return count_ == 0 ? nullptr : sentinel_.prev->item; }

    const ListNodePool<T>& nodePool() const { return pool_; }

private:
    void requireElement(const char* what) const {
        if (cursor_ == &sentinel_)
            throw InternalError(std::string("cursor list: cannot ") + what + " at the sentinel");
    }

    ListNodePool<T> pool_;
    ListNode<T> sentinel_;
    ListNode<T>* cursor_ = nullptr;
    std::size_t count_ = 0;
};

} // namespace orvenna
