/*
 * Checks the shared id counter, lookup by position, cursor walking, and that clearing or
 * destroying a list leaves its data alone. Ids are shared by the whole process, so each id check
 * is made relative to an id taken earlier in the same test.
 */
#include "ptr_list.h"

#include <gtest/gtest.h>

namespace {

int a = 1, b = 2, c = 3;

TEST(PtrList, IdsKeepRisingAcrossListsAndClears) {
    PtrList first;
    const int id1 = first.append(&a);
    const int id2 = first.add(&b);
    EXPECT_EQ(id2, id1 + 1);
    first.clear();
    EXPECT_EQ(first.getCount(), 0u);
    EXPECT_EQ(first.head, nullptr);
    PtrList second;
    EXPECT_EQ(second.append(&c), id2 + 1);
    // c's node took id2 + 1, so the counter's next id is id2 + 2.
    EXPECT_EQ(PtrList::nextNodeId(), id2 + 2);
}

TEST(PtrList, GetDataByPosition) {
    PtrList list;
    list.append(&a);
    list.append(&b);
    EXPECT_EQ(list.getData(0), &a);
    EXPECT_EQ(list.getData(1), &b);
    EXPECT_EQ(list.getData(2), nullptr);
}

TEST(PtrList, CursorWalksFromWhereItStands) {
    PtrList list;
    EXPECT_EQ(list.getNode(0), nullptr);
    EXPECT_EQ(list.getCurrentData(), nullptr);
    list.append(&a);
    list.append(&b);
    list.append(&c);

    EXPECT_EQ(list.getNode(0)->data, &a);
    EXPECT_EQ(list.getCurrentData(), &a);
    EXPECT_EQ(list.getNode(1)->data, &b);               // one on from a
    EXPECT_EQ(list.getNode(1)->data, &c);               // one on from b
    EXPECT_EQ(list.getNode(1)->data, &c);               // stops at the end
    // At or beyond the count: the tail, cursor untouched.
    list.getNode(0);
    EXPECT_EQ(list.getNode(3)->data, &c);
    EXPECT_EQ(list.getCurrentData(), &a);
}

TEST(PtrList, ClearKeepsTheData) {
    // The heap value outlives the list's destruction, which frees only the node.
    int* owned = new int(7);
    {
        PtrList list;
        list.append(owned);
    }
    EXPECT_EQ(*owned, 7);
    delete owned;
}

}  // namespace
