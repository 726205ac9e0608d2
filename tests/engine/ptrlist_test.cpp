/*
 * Exercises a doubly linked list whose nodes point back at the pointer that leads to them, not at
 * the previous node. The fixture inserts three items through the address of its head field, and
 * the tests then remove, find or free nodes and compare what remains. Because the first node's
 * back pointer is the head field itself, list calls can update that field even when given only a
 * node.
 */
#include "engine/ptrlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/failalloc.h"

namespace {

std::vector<void*> Contents(PtrNode* head) {
    std::vector<void*> out;
    for (PtrNode* node = head; node; node = node->next) out.push_back(node->data);
    return out;
}

// Every back field points at the field that points at its node.
void ExpectLinked(PtrNode** head) {
    // Pass the address of the real head field; the first node's back pointer would not match a
    // copy.
    for (PtrNode** link = head; *link; link = &(*link)->next) EXPECT_EQ((*link)->back, link);
}

class PtrListTest : public testing::Test {
protected:
    void SetUp() override {
        head_ = PtrListCreate();
        for (int* item : {&a_, &b_, &c_}) ASSERT_NE(PtrListInsert(&head_, item), nullptr);
    }
    // The list may already be empty here, which PtrListFree accepts. The live count then exposes a
    // leaked node.
    void TearDown() override {
        EXPECT_EQ(PtrListFree(head_), kStatusOk);
        EXPECT_EQ(allocator_.live(), 0);
    }
    enginetest::FailingAllocator allocator_;
    PtrNode* head_ = nullptr;
    int a_ = 0, b_ = 0, c_ = 0;
};

TEST_F(PtrListTest, InsertsGoFirst) {
    EXPECT_EQ(Contents(head_), (std::vector<void*>{&c_, &b_, &a_}));
    ExpectLinked(&head_);
}

TEST_F(PtrListTest, RemovingFromTheMiddleRelinksBothNeighbours) {
    head_ = PtrListRemove(head_, PtrListFind(head_, &b_));
    EXPECT_EQ(Contents(head_), (std::vector<void*>{&c_, &a_}));
    ExpectLinked(&head_);
}

TEST_F(PtrListTest, RemovingTheFirstReturnsTheNext) {
    PtrNode* b = PtrListFind(head_, &b_);
    // The head is passed by value, so the change to head_ checked next comes through the removed
    // node's back pointer.
    EXPECT_EQ(PtrListRemove(head_, head_), b);
    EXPECT_EQ(head_, b);  // the head field took c's next
    EXPECT_EQ(Contents(head_), (std::vector<void*>{&b_, &a_}));
    ExpectLinked(&head_);
    head_ = PtrListRemove(head_, PtrListFind(head_, &a_));
    head_ = PtrListRemove(head_, head_);
    EXPECT_EQ(head_, nullptr);  // the only node
}

TEST_F(PtrListTest, FindAndFree) {
    EXPECT_EQ(PtrListFind(head_, &c_), head_);
    int other = 0;
    EXPECT_EQ(PtrListFind(head_, &other), nullptr);
    PtrNode* held = head_;
    EXPECT_EQ(PtrListFree(held), kStatusOk);
    EXPECT_EQ(head_, nullptr);  // emptied through the first node's back field
    EXPECT_EQ(PtrListFree(nullptr), kStatusOk);
}

TEST_F(PtrListTest, AFailedInsertLeavesTheList) {
    // Zero refuses the very next allocation; -1 below lifts the refusal.
    allocator_.RefuseFromNow(0);
    int d = 0;
    EXPECT_EQ(PtrListInsert(&head_, &d), nullptr);
    allocator_.RefuseFromNow(-1);
    EXPECT_EQ(Contents(head_), (std::vector<void*>{&c_, &b_, &a_}));
}

}  // namespace
