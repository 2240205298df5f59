/*
 * Turns groups and reliefs into saved patterns, and carvings into paths, and checks what comes out
 * and what is left behind on the board. Saver stands in for the user interface: the commands under
 * test call back into it, and the tests then read the patterns, names and rescans it has recorded.
 * A test fills in the category the user would have typed before it calls the command. Other
 * carvings on the face are there to prove that they neither get into the result nor stay hidden.
 * Undo states are taken after the set-up, so that the set-up's own steps do not count.
 */
#include "model/property/CarvingCommands.h"
#include "model/property/tests/PropertyTestUtil.h"
#include "relief/paths/Path.h"
#include <QRectF>
#include <gtest/gtest.h>

namespace {

using namespace proptest;

struct Saver : CarvingCommands
{
    std::vector<Pattern> offered;
    // Left unset, this plays a user who gives no category; a test assigns it to let the extraction
    // go ahead.
    QString category;
    QStringList savedTo;
    int rescans = 0;
    bool savePattern(const Pattern& p, const QString&) override
    {
        offered.push_back(p);
        return true;
    }
    QString askCategory(const QString& suggestion) override { return category; }
    bool savePatternTo(const Pattern&, const QString& name, const QString& cat) override
    {
        savedTo.append(cat + "/" + name);
        return true;
    }
    void rescanPatterns() override { ++rescans; }
};

// The bounds of every point of the paths.
QRectF bounds(const PathList& paths)
{
    QRectF r;
    for (int i = 0; i < paths.count(); ++i) {
        PathIterator it(paths.at(i));
        double x, y;
        for (bool ok = it.first(x, y); ok; ok = it.next(x, y))
            r = r.isNull() ? QRectF(x, y, 0, 0) : r.united(QRectF(x, y, 0, 0));
    }
    return r;
}

// The group's carved area widened by a cell; at the face's edge the clamped
// edge column stays in the pattern.
TEST(PatternFromGroup, CropsTheCarvedAreaWidenedByACell)
{
    // Both carvings are 20 cells wide and start at row 40, so the height is 20 + 2 = 22. At x =
    // 100 there is room on both sides and the width is 22 too. The second spans 980 to 1000, the
    // end of the face, so a cell is gained on the left alone: 21.
    struct Case
    {
        const char* what;
        int x;
        int width; // of the pattern
    } cases[] = {
        {"inside the face", 100, 22},
        {"touching the right edge", 1000 - 20, 21},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Doc d;
        Board* b = d.board();
        auto* g = new CarvingGroup(b, TopFace);
        Carving* inner = relief(b, k.x, 40, 20, 20);
        ASSERT_TRUE(inner->moveTo(g, nullptr));
        // Lies on the same face but not in the group, so the rendering has to leave it out and
        // then show it again.
        Carving* outside = relief(b, 300, 300, 30, 30);
        g->setSelected(true, false);
        b->undoStack()->clear();
        Saver ui;
        CarvingInfo info;
        info.makePatternSet = true;
        const UndoState before = undoState(b->undoStack());
        EXPECT_TRUE(sendCarvingInfo(d.doc, info, &ui));
        ASSERT_EQ(ui.offered.size(), 1u);
        ASSERT_NE(ui.offered[0].data, nullptr);
        EXPECT_EQ(ui.offered[0].data->w, k.width);
        EXPECT_EQ(ui.offered[0].data->h, 22);
        EXPECT_EQ(ui.rescans, 1);
        EXPECT_FALSE(outside->isHidden()) << "hidden only while the group renders";
        EXPECT_EQ(undoState(b->undoStack()).events, before.events + 1) << "only the step's own checkpoint";
    }
}

TEST(PatternFromGroup, VectorizeTracesOnlyTheGivenCarvingsOnTheirFace)
{
    Doc d;
    Board* b = d.board();
    // An empty list is valid input and gives no paths.
    EXPECT_EQ(vectorize(*b, {}).count(), 0);
    // An end face: 500 x 50 cells.
    Carving* a = relief(b, 10, 10, 20, 20, Face(2));
    Carving* other = relief(b, 200, 5, 30, 30, Face(2));
    // The whole undo state is compared at the end: tracing must leave no step and no checkpoint.
    b->undoStack()->clear();
    const UndoState before = undoState(b->undoStack());
    const PathList paths = vectorize(*b, {a});
    ASSERT_GT(paths.count(), 0);
    const QRectF r = bounds(paths);
    EXPECT_GE(r.left(), 9);
    EXPECT_LE(r.right(), 31);
    EXPECT_GE(r.top(), 9);
    EXPECT_LE(r.bottom(), 31);
    EXPECT_FALSE(other->isHidden());
    EXPECT_EQ(undoState(b->undoStack()), before);
}

TEST(PatternFromGroup, ExtractPatternsSavesEachVisibleReliefOnce)
{
    Doc d;
    Board* b = d.board();
    Carving* first = relief(b, 10, 10, 20, 20);
    // The two unlinked copies carry the same relief as the first carving, so three visible
    // carvings must still give a single saved pattern.
    new Carving(first, MirrorUnlinked, D<Dim>(100, 0), nullptr, Face(-1));
    new Carving(first, MirrorUnlinked, D<Dim>(200, 0), nullptr, Face(-1));
    std::vector<uint16_t> other(16, 7);
    Carving* hidden = new Carving(b, TopFace, Pattern("hidden", 4, 4, other.data()), Dim(400), Dim(10), Dim(4),
                                  Dim(4), Dim(5));
    // It has a pattern of its own name, so if hidden carvings were taken, a second entry would
    // turn up in savedTo.
    hidden->hide(true, false);
    Saver ui;
    EXPECT_FALSE(extractPatterns(*b, &ui)) << "no category given";
    ui.category = "Mine";
    EXPECT_TRUE(extractPatterns(*b, &ui));
    EXPECT_EQ(ui.savedTo, QStringList{"Mine/relief"});
    // Counted over both calls: the refused one neither saved a pattern nor asked for a rescan.
    EXPECT_EQ(ui.rescans, 1);
}

} // namespace
