#include "model/carving/CarvingKinds.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

using T = CarvingSettings::Type;

// Each question of the kind table beside the list of kinds it stands for,
// spelled out as the callers compared them before the table answered.
struct Question
{
    const char* name;
    bool (*asked)(T);
    std::function<bool(T)> listed;
};

const Question questions[] = {
    {"relief", isReliefKind, [](T t) { return t == T::ReliefPattern; }},
    {"drawn points", hasDrawnPoints, [](T t) { return t == T::VectorOutline; }},
    {"outline shape", isOutlineShape, [](T t) { return t == T::VectorOutline || t == T::Circle; }},
    {"follows a line", followsLine,
        [](T t) { return t == T::VectorOutline || t == T::Circle || t == T::PathCarving; }},
    {"plunge", isPlungeKind, [](T t) { return t == T::DrillHole || t == T::Keyhole; }},
    {"path from its own points", pathFromOwnPoints,
        [](T t) { return t == T::DrillHole || t == T::PathCarving || t == T::Keyhole; }},
    {"board edge", routesBoardEdge, [](T t) { return t == T::EdgeRout; }},
    {"closed by kind", closedByKind, [](T t) { return t == T::Circle; }},
    {"flips in place", flipsInPlace, [](T t) { return t == T::ReliefPattern || t == T::VectorOutline; }},
};

TEST(CarvingKinds, EachQuestionAnswersForExactlyItsKinds)
{
    // The stored numbers 1..7 and numbers around them that a damaged or a
    // newer file may hold: those answer no to everything.
    for (int n : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 1000})
        for (const Question& q : questions)
            EXPECT_EQ(q.asked(T(n)), q.listed(T(n))) << q.name << " for kind " << n;
}

TEST(CarvingKinds, StoredNumbersNameTheKinds)
{
    // The kind numbers are stored in the record: the table is indexed by them.
    EXPECT_EQ(int(T::ReliefPattern), 1);
    EXPECT_EQ(int(T::VectorOutline), 2);
    EXPECT_EQ(int(T::Circle), 3);
    EXPECT_EQ(int(T::EdgeRout), 4);
    EXPECT_EQ(int(T::DrillHole), 5);
    EXPECT_EQ(int(T::PathCarving), 6);
    EXPECT_EQ(int(T::Keyhole), 7);
}

} // namespace
