/*
 * Checks how SlotList numbers, skips and reorders the slots that hold its elements. Removal
 * empties a slot without moving the others, append takes a new slot at the end, and rewrite packs
 * the elements into a given order. The list stores pointers to items owned by the tests, so the
 * item vectors get their full size first, and the ids are set before the items are appended.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry/internal_error.h"
#include "simplify/slot_list.h"

namespace orvenna {
namespace {

struct Item {
    std::uint32_t poolId = 0;
};

std::vector<Item*> walk(const SlotList<Item>& list) { return std::vector<Item*>(list.begin(), list.end()); }

// Items numbered 0, 1, ..., each appended to list in that order.
void appendNumbered(std::vector<Item>& items, SlotList<Item>& list) {
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        items[i].poolId = i;
        list.append(&items[i]);
    }
}

TEST(SlotList, RemovalLeavesAHoleThatWalksAndFirstSkip) {
    std::vector<Item> items(5);
    // Gives ids 10, 8, 6, 4, 2 for slots 0 to 4, so slot 3 holds id 4 and a mix-up of id and slot
    // shows.
    for (std::uint32_t i = 0; i < items.size(); ++i)
        items[i].poolId = 10 - 2 * i; // ids need not ascend
    SlotList<Item> list;
    for (Item& item : items)
        list.append(&item);
    EXPECT_EQ(list.count(), 5u);
    EXPECT_EQ(list.slotOf(&items[3]), 3u);

    // One hole at the front, which first() has to skip, and one in the middle for the walk.
    list.remove(&items[0]);
    list.remove(&items[2]);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list.slotCount(), 5u) << "slots keep their numbers";
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_EQ(list.first(), &items[1]);
    EXPECT_EQ(walk(list), (std::vector<Item*>{&items[1], &items[3], &items[4]}));
    EXPECT_FALSE(list.contains(&items[2]));
    EXPECT_EQ(list.slotOf(&items[2]), SlotList<Item>::kNoSlot);
    EXPECT_THROW(list.remove(&items[2]), InternalError);

    list.append(&items[0]); // appended again, in a new last slot
    EXPECT_EQ(list.slotOf(&items[0]), 5u);
    EXPECT_EQ(walk(list), (std::vector<Item*>{&items[1], &items[3], &items[4], &items[0]}));
}

TEST(SlotList, RewriteTakesAPermutationAndNumbersTheSlotsAfresh) {
    std::vector<Item> items(4);
    SlotList<Item> list;
    appendNumbered(items, list);
    // Leaves a hole, so the rewrite gets three elements for four slots.
    list.remove(&items[1]);

    list.rewrite({&items[3], &items[0], &items[2]});
    EXPECT_EQ(walk(list), (std::vector<Item*>{&items[3], &items[0], &items[2]}));
    EXPECT_EQ(list.slotCount(), 3u) << "no holes after a rewrite";
    EXPECT_EQ(list.slotOf(&items[2]), 2u);
    EXPECT_EQ(list.first(), &items[3]);

    // Shares its id with items[0], so comparing ids alone would accept it in place of that
    // element.
    Item stray;
    stray.poolId = 0; // the id of an element, but not the element
    struct Case {
        const char* name;
        std::vector<Item*> order;
    };
    // Three of the four orders have the right length, so a length check alone would not refuse
    // them.
    const Case cases[] = {
        {"one missing", {&items[3], &items[0]}},
        {"one twice", {&items[3], &items[0], &items[3]}},
        {"a removed one", {&items[3], &items[0], &items[1]}},
        {"a stranger", {&items[3], &stray, &items[2]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(list.rewrite(c.order), InternalError);
        // A refused order must leave the list as it was; the next case also starts from this
        // order.
        EXPECT_EQ(walk(list), (std::vector<Item*>{&items[3], &items[0], &items[2]})) << "unchanged";
    }
}

TEST(SlotList, ClearEmptiesEverything) {
    std::vector<Item> items(3);
    SlotList<Item> list;
    appendNumbered(items, list);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_TRUE(list.begin() == list.end());
    EXPECT_FALSE(list.contains(&items[0]));
    // This item was in slot 2 before; after clear() the numbering starts again at 0.
    list.append(&items[2]);
    EXPECT_EQ(list.slotOf(&items[2]), 0u);
}

} // namespace
} // namespace orvenna
