/*
 * Exercises CursorList, a list of pointers to caller-owned ints with one built-in cursor and a
 * sentinel past the last element. Handles returned by append are kept so that the cursor can later
 * be moved straight to a node. The tests cover ordinary editing through the cursor, the
 * InternalError thrown on misuse, and the reuse of pooled nodes after clear.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry/internal_error.h"
#include "simplify/cursor_list.h"

namespace orvenna {
namespace {

// Compares by pointed-to value, so two elements holding the same pointer show up as two equal
// numbers. Elements must not be null here.
std::vector<int> contents(const CursorList<int>& list) {
    std::vector<int> values;
    for (int* p : list) values.push_back(*p);
    return values;
}

TEST(CursorList, CursorWalksRemovesAndReplacesInOrder) {
    int items[5] = {10, 11, 12, 13, 14};
    CursorList<int> list;
    std::vector<ListHandle<int>> handles;
    for (int& item : items) handles.push_back(list.append(&item));
    ASSERT_EQ(list.count(), 5u);
    EXPECT_EQ(contents(list), (std::vector<int>{10, 11, 12, 13, 14}));

    list.moveToFirst();
    EXPECT_EQ(*list.current(), 10);
    list.advance();
    EXPECT_EQ(*list.current(), 11);
    list.removeCurrent(); // the cursor moves on to 12
    EXPECT_EQ(*list.current(), 12);
    // Only the stored pointer changes: the node that held 12 now refers to items[0], giving 10,
    // 10, 13, 14 with the count unchanged.
    list.replaceCurrent(&items[0]);
    list.moveTo(handles[4]);
    list.removeCurrent(); // the last element: the cursor reaches the sentinel
    EXPECT_TRUE(list.atEnd());
    // A handle stays usable while other nodes are removed, and moving to it brings the cursor back
    // from the sentinel.
    list.moveTo(handles[0]);
    EXPECT_EQ(list.currentHandle(), handles[0]);
    EXPECT_EQ(contents(list), (std::vector<int>{10, 10, 13}));
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(*list.first(), 10);
}

TEST(CursorList, MisuseAtTheSentinelOrWithForeignHandlesThrows) {
    int item = 1;
    CursorList<int> other;
    // The case list captures this handle by reference, and its list must stay alive while the
    // cases run.
    const ListHandle<int> foreign = other.append(&item);

    struct Case {
        std::string name;
        std::function<void(CursorList<int>&, ListHandle<int> removed)> misuse;
    };
    const std::vector<Case> cases = {
        {"read at the sentinel", [](CursorList<int>& l, ListHandle<int>) { l.current(); }},
        {"handle at the sentinel", [](CursorList<int>& l, ListHandle<int>) { l.currentHandle(); }},
        {"advance at the sentinel", [](CursorList<int>& l, ListHandle<int>) { l.advance(); }},
        {"remove at the sentinel", [](CursorList<int>& l, ListHandle<int>) { l.removeCurrent(); }},
        {"replace at the sentinel", [](CursorList<int>& l, ListHandle<int>) { l.replaceCurrent(nullptr); }},
        {"move to a removed node", [](CursorList<int>& l, ListHandle<int> removed) { l.moveTo(removed); }},
        {"move to another list's node", [&](CursorList<int>& l, ListHandle<int>) { l.moveTo(foreign); }},
        {"move to no node", [](CursorList<int>& l, ListHandle<int>) { l.moveTo(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list per case keeps one misuse from affecting the next.
        CursorList<int> list;
        list.append(&item);
        const ListHandle<int> removed = list.append(&item);
        list.moveTo(removed);
        list.removeCurrent(); // the cursor is now on the sentinel
        ASSERT_TRUE(list.atEnd());
        EXPECT_THROW(c.misuse(list, removed), InternalError);
        // The refused call leaves the one remaining element in place.
        EXPECT_EQ(list.count(), 1u);
    }
}

TEST(CursorList, NodesComeFromBlocksOf2048AndAreReused) {
    std::vector<int> items(2049, 7);
    CursorList<int> list;
    for (int i = 0; i < 2048; ++i) list.append(&items[i]);
    EXPECT_EQ(list.nodePool().blockCount(), 1u);
    list.append(&items[2048]);
    EXPECT_EQ(list.nodePool().blockCount(), 2u);

    list.clear();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_TRUE(list.begin() == list.end());
    // Without reuse, 2049 + 2049 = 4098 nodes would exceed the 4096 in two blocks and force a
    // third.
    for (int& item : items) list.append(&item);
    EXPECT_EQ(list.nodePool().blockCount(), 2u) << "cleared nodes are taken again";
    EXPECT_EQ(list.count(), 2049u);
}

} // namespace
} // namespace orvenna
