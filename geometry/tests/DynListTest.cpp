/*
 * Tests DynList with lists of named nodes, reading each list back as a string so that one
 * comparison checks both order and content. A table of removal cases runs through one
 * parameterised test, while separate tests cover copy on write, growth and ownership. A node can
 * add to an outside counter from its destructor, which is how the ownership test sees when a list
 * frees an item.
 */
#include "geometry/DynList.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct Node
{
    explicit Node(char n, int* deletions = nullptr) : name(n), deletions(deletions) {}
    ~Node()
    {
        if (deletions)
            ++*deletions;
    }
    char name;
    int* deletions;
};

Node a('a'), b('b'), c('c'), d('d');

// Gives one letter per slot in list order, with '-' for a null item, so a gap shows in a failed
// comparison.
std::string names(const DynList<Node>& list)
{
    std::string s;
    for (int i = 0; i < list.count(); ++i)
        s += list.at(i) ? list.at(i)->name : '-';
    return s;
}

struct TakeCase
{
    const char* name;
    bool unordered;
    bool shared;  // another list shares the block before the take
    int index;
    bool removed;
    const char* after;
    const char* other;  // what the sharing list sees afterwards
    bool stillShared;
};

void PrintTo(const TakeCase& tc, std::ostream* os)
{
    *os << tc.name;
}

class DynListTake : public ::testing::TestWithParam<TakeCase> {};

TEST_P(DynListTake, Removes)
{
    const TakeCase& tc = GetParam();
    DynList<Node> list;
    list.setUnordered(tc.unordered);
    list.append(&a);
    list.append(&b);
    list.append(&c);
    DynList<Node> other;
    if (tc.shared)
        other = list;
    EXPECT_EQ(list.remove(tc.index), tc.removed);
    EXPECT_EQ(names(list), tc.after);
    if (tc.shared) {
        EXPECT_EQ(names(other), tc.other);
        EXPECT_EQ(list.sharesDataWith(other), tc.stillShared);
    }
}

// Starting from abc, an ordered removal of index 0 closes the gap to give bc, while an unordered
// one puts the last item into the hole to give cb. Indexes -1 and 3 lie just outside 0 to 2 and
// must change nothing.
const TakeCase kTakes[] = {
    {"OrderedFirst", false, false, 0, true, "bc", "", false},
    {"UnorderedFirstMovesLast", true, false, 0, true, "cb", "", false},
    {"BelowRange", false, false, -1, false, "abc", "", false},
    {"AtCount", false, false, 3, false, "abc", "", false},
    {"SharedMiddleOrdered", false, true, 1, true, "ac", "abc", false},
    {"SharedMiddleUnordered", true, true, 1, true, "ac", "abc", false},
    {"SharedLastKeepsBlock", false, true, 2, true, "ab", "abc", true},
};

INSTANTIATE_TEST_SUITE_P(DynList, DynListTake, ::testing::ValuesIn(kTakes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DynList, AppendToSharedBlockCopiesOnWrite)
{
    DynList<Node> list;
    list.append(&a);
    list.append(&b);
    DynList<Node> copy(list);
    EXPECT_TRUE(copy.sharesDataWith(list));
    EXPECT_TRUE(list.isShared());
    copy.append(&c);
    EXPECT_FALSE(copy.sharesDataWith(list));
    EXPECT_EQ(copy.capacity(), 4);  // a private block of count + 2
    EXPECT_EQ(names(copy), "abc");
    EXPECT_EQ(names(list), "ab");
    EXPECT_FALSE(list.isShared());
    EXPECT_EQ(list.lookup(&b), 1);
    EXPECT_EQ(list.lookup(&c), -1);
    EXPECT_EQ(DynList<Node>().lookup(&a), -1);
}

TEST(DynList, GrowsBy32Slots)
{
    DynList<Node> list;
    // The first append makes a block of 2, the second fills it, and the third needs more room, so
    // the capacity becomes 2 + 32 = 34.
    const int expected[] = {2, 2, 34};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.append(&d), i + 1);
        EXPECT_EQ(list.capacity(), expected[i]);
    }
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 34);  // the block is kept
}

TEST(DynList, OwnerDeletesEachItemOnce)
{
    int deletions = 0;
    {
        DynList<Node> list;
        list.setAutoDelete(true);
        for (char n : std::string("wxyz"))
            list.append(new Node(n, &deletions));
        DynList<Node> view(list);  // a copy never owns
        EXPECT_FALSE(view.autoDelete());
        // Of the four nodes, remove deletes x, take hands over w undeleted, the explicit delete
        // brings the count to 2, and clear deletes y and z to reach 4. The destructors of both
        // lists must add nothing.
        list.remove(1);
        EXPECT_EQ(deletions, 1);
        Node* taken = list.take(0);
        EXPECT_EQ(deletions, 1);
        delete taken;
        list.clear();
        EXPECT_EQ(deletions, 4);
    }
    EXPECT_EQ(deletions, 4);

    deletions = 0;
    {
        DynList<Node> list;
        list.setAutoDelete(true);
        list.append(new Node('q', &deletions));
        list = list;  // assigning a list to itself keeps its items
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

} // namespace
