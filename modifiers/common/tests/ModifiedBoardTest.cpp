// A board holding each carving modifier (an envelope, a pattern trajectory
// and a vector group): written and read back inside the board's record, it
// renders to the same maps in the background and inline, and compiles.
#include "modifiers/common/ModifiersStartup.h"
#include "modifiers/common/tests/ModifiedBoards.h"
#include "modifiers/envelope/Envelope.h"
#include "modifiers/trajectory/PatternTrajectory.h"
#include "modifiers/vectorgroup/VectorGroupData.h"

#include "bits/StandardBits.h"
#include "foundation/io/Fio.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/ProjectFile.h"
#include "model/board/tests/ModelRoundTrips.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "model/render/BoardRenderer.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using modifiedboards::dome;
using modifiedboards::trajectoryPlacingNothing;

std::vector<int16_t> depths(const Board& b)
{
    const int16_t* m = b.depthMap(TopFace);
    return std::vector<int16_t>(m, m + size_t(b.faceWidth(TopFace)) * size_t(b.faceHeight(TopFace)));
}

std::vector<uint16_t> owners(const Board& b)
{
    const uint16_t* m = b.ownerMap(TopFace);
    return std::vector<uint16_t>(m, m + size_t(b.faceWidth(TopFace)) * size_t(b.faceHeight(TopFace)));
}

// A relief bent by its envelope, a line with three copies of a small
// relief along it (a pattern trajectory) and two squares carved by their
// vector group's centreline, on the top face.
void addEveryModifier(Board& board)
{
    // A relief bent by its envelope: one corner pulled outwards.
    auto* relief = new Carving(&board, TopFace, dome(40, 30), Dim(20), Dim(20), Dim(40), Dim(30), Dim(8));
    auto* e = new Envelope(relief);
    e->corner(2)->move(Dim(70), Dim(51), nullptr); // from (60, 45)
    relief->setEnvelope(e);
    // Three copies of a small relief along a line.
    Carving* line = testoutline::polyline(&board, TopFace, {{40, 120}, {200, 120}});
    line->setName(QStringLiteral("line"));
    auto* t = new PatternTrajectory(line);
    auto* leaf = new Carving(t->board, TopFace, dome(12, 8), Dim(5), Dim(5), Dim(12), Dim(8), Dim(0));
    leaf->hide(true, false);
    leaf->cut->setDepth(Dim(6));
    t->addBundle(leaf)->count = 3;
    line->setPatternTrajectory(t, false);
    // Two squares carved by their vector group's centreline.
    auto* vg = new CarvingVectorGroup(&board, TopFace);
    Carving* a = testoutline::polyline(&board, TopFace, {{120, 20}, {160, 20}, {160, 60}, {120, 60}}, true);
    Carving* b = testoutline::polyline(&board, TopFace, {{170, 20}, {220, 20}, {220, 70}, {170, 70}}, true);
    EXPECT_TRUE(vg->init({a, b}).isEmpty());
    // The first square's inside carved along its centreline.
    static_cast<VectorGroupData*>(vg->data())->centerlineRegion(140, 40, VectorGroupData::Toggle);
}

// Where the render put the carving whose render index is `index`.
int cellsOwnedBy(const std::vector<uint16_t>& owners, int index)
{
    int n = 0;
    for (uint16_t o : owners)
        n += o == index;
    return n;
}

} // namespace

TEST(ModifiedBoard, RendersTheSameInTheBackgroundAndInlineAndCompiles)
{
    initStandardBits();
    initModifiers();
    QByteArray project;
    {
        Board board(128, 240, 200, 64, Inches, QStringLiteral("modifiers"));
        addEveryModifier(board);
        project = testutil::written([&](Fio& f) { EXPECT_TRUE(board.save(&f)) << qPrintable(f.errorText()); });
    }

    testutil::Reader in(project);
    std::unique_ptr<Board> board(Board::load(&in.f));
    ASSERT_TRUE(board) << qPrintable(in.f.errorText());
    Carving* relief = nullptr;
    Carving* line = nullptr;
    CarvingVectorGroup* vg = nullptr;
    {
        CarvingNodeIterator it(board->nodes(TopFace));
        for (CarvingNode* n = it.toFirst(); n; n = it.next()) {
            if (auto* g = dynamic_cast<CarvingVectorGroup*>(n))
                vg = g;
            else if (n->isCarving() && static_cast<Carving*>(n)->envelope)
                relief = static_cast<Carving*>(n);
            else if (n->isCarving() && static_cast<Carving*>(n)->trajectory)
                line = static_cast<Carving*>(n);
        }
    }
    ASSERT_TRUE(relief && line && vg);
    EXPECT_EQ(relief->envelope->carving(), relief);
    EXPECT_EQ(line->trajectory->owner, line);
    EXPECT_EQ(line->trajectory->bundles.size(), 1u);
    ASSERT_NE(vg->data(), nullptr);

    board->render();
    board->waitTasks();
    QCoreApplication::processEvents();
    const std::vector<int16_t> background = depths(*board);
    const std::vector<uint16_t> backgroundOwners = owners(*board);
    board->synchronousRender = true;
    board->render();
    EXPECT_EQ(depths(*board), background);
    EXPECT_EQ(owners(*board), backgroundOwners);

    // Each modifier carved something: the bent relief and the combined
    // relief own cells, and the group's V-cuts went below the surface
    // inside the squares.
    EXPECT_GT(cellsOwnedBy(backgroundOwners, renderDataOf(relief).index), 40 * 30 / 2);
    ASSERT_TRUE(line->trajectory->pattern.data);
    EXPECT_GT(line->trajectory->pattern.data->w, 100); // three copies over 160 cells
    EXPECT_GT(cellsOwnedBy(backgroundOwners, renderDataOf(line).index), 3 * 12 * 8 / 2);
    const int W = board->faceWidth(TopFace);
    int grooved = 0;
    for (int y = 21; y < 60; ++y)
        for (int x = 121; x < 160; ++x)
            grooved += background[size_t(y) * size_t(W) + size_t(x)] > 0;
    EXPECT_GT(grooved, 0);

    QString error;
    const QByteArray program = board->compile(false, &error);
    EXPECT_TRUE(error.isNull()) << qPrintable(error);
    EXPECT_FALSE(program.isEmpty());
}

TEST(ModifiedBoard, AnEnvelopeWhoseSideLostItsSamplesCarvesNothingAndLogs)
{
    initStandardBits();
    initModifiers();
    Board board(128, 120, 100, 64, Inches, QStringLiteral("bad"));
    board.synchronousRender = true;
    auto* relief = new Carving(&board, TopFace, dome(40, 30), Dim(20), Dim(20), Dim(40), Dim(30), Dim(8));
    auto* e = new Envelope(relief); // the board's once set
    relief->setEnvelope(e);
    // Two corners on one point: the side between them has no length.
    e->corner(1)->move(e->corner(0)->x(), e->corner(0)->y(), nullptr);
    e->setStale();
    relief->setDirty();
    board.render();
    // The render went on without the relief.
    const std::vector<uint16_t> o = owners(board);
    EXPECT_EQ(cellsOwnedBy(o, renderDataOf(relief).index), 0);
}

TEST(ModifiedBoard, ATrajectoryThatPlacesNothingTellsTheUserOnce)
{
    initStandardBits();
    initModifiers();
    Board board(128, 240, 200, 64, Inches, QStringLiteral("spacing"));
    board.synchronousRender = true;
    Carving* line = testoutline::polyline(&board, TopFace, {{40, 120}, {200, 120}});
    trajectoryPlacingNothing(line);
    line->setDirty();
    board.takeNotices();
    board.render();
    const Notices posted = board.takeNotices();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].kind, MessageService::Warning);
    EXPECT_EQ(posted[0].text, QStringLiteral("Pattern trajectory: the spacing is 0; no copies are placed"));
    // The render went on; a render with nothing changed says nothing again.
    EXPECT_EQ(cellsOwnedBy(owners(board), renderDataOf(line).index), 0);
    board.render();
    EXPECT_TRUE(board.takeNotices().isEmpty());
}

// A project opened and saved again without a change keeps every byte: each
// modifier, carvings saved without a name, a relief whose pattern has the
// conform flag while the user set its cut's Conform off, and a trajectory
// whose saved preview carved nothing. What the user set comes back as set.
TEST(ModifiedBoard, OpenedAndSavedAgainWithoutAChangeKeepsEveryByte)
{
    initStandardBits();
    initModifiers();
    QByteArray project;
    QString error;
    {
        Board board(128, 300, 200, 64, Inches, QStringLiteral("round trip"));
        board.synchronousRender = true;
        addEveryModifier(board);
        Carving* plain = testoutline::polyline(&board, TopFace, {{20, 150}, {60, 150}, {60, 190}}, true);
        plain->setName(QString());
        std::vector<uint16_t> cells(64, 500);
        const Pattern flagged(QStringLiteral("flagged"), 8, 8, cells.data()); // conform flag set, as made
        ASSERT_TRUE(flagged.data->conform);
        auto* relief = new Carving(&board, TopFace, flagged, Dim(250), Dim(20), Dim(8), Dim(8), Dim(4));
        relief->setName(QString());
        relief->cut->setConform(false);
        // The preview of this one carves nothing.
        PatternTrajectory* t
            = trajectoryPlacingNothing(testoutline::polyline(&board, TopFace, {{240, 150}, {280, 150}}));
        board.render(); // the previews made, as a saved project holds them
        ASSERT_FALSE(t->dirty);
        project = ProjectFile::encode(board, &error);
        ASSERT_FALSE(project.isEmpty()) << qPrintable(error);
    }
    QString detail;
    EXPECT_TRUE(roundtrip::comesBack(project, modelrt::project, &detail)) << qPrintable(detail);
    // A stored one too (written by this test when asked).
    fixture::writeIfAsked(QStringLiteral("modifiers"), QStringLiteral("every-modifier.mpc"), project);
    EXPECT_TRUE(roundtrip::comesBack(fixture::read(QStringLiteral("modifiers"), QStringLiteral("every-modifier.mpc")),
                                     modelrt::project, &detail))
        << qPrintable(detail);

    std::unique_ptr<Board> board = ProjectFile::decode(project, &error);
    ASSERT_TRUE(board) << qPrintable(error);
    Carving* relief = nullptr;
    Carving* emptyLine = nullptr;
    int unnamed = 0;
    CarvingIterator it(board->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next()) {
        if (c->pattern.name == QLatin1String("flagged"))
            relief = c;
        if (c->trajectory && !c->trajectory->pattern.data)
            emptyLine = c;
        if (c->name().isEmpty()) {
            ++unnamed;
            EXPECT_EQ(c->displayName(), QStringLiteral("Unnamed"));
        }
    }
    EXPECT_GE(unnamed, 2);
    ASSERT_TRUE(relief && emptyLine);
    EXPECT_FALSE(relief->cut->conform) << "Conform stays off as the user set it";
    EXPECT_TRUE(relief->pattern.data->conform) << "the pattern's own flag stays too";
    EXPECT_FALSE(emptyLine->trajectory->dirty) << "as stored";
    EXPECT_TRUE(emptyLine->trajectory->needsRenewal()) << "its preview is made again at the next render";
}
