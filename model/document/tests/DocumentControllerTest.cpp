/*
 * Tests DocumentController against a small demo board: undo steps, render scheduling, signals,
 * notices and replacing the board. Edits go through edit() or a gesture step, and the outcome is
 * read from carving fields, from counted signals or from full copies of the face maps. Rendering
 * is either forced with renderNow(), run by hand with runPendingRender(), or left to the event
 * loop through spin(). The tests that count signals depend on when the counter is connected and on
 * which events have been delivered by the time of the check.
 */
#include "bits/StandardBits.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/compile/DemoBoard.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Every face's depth and owner cells, in face order.
struct Maps
{
    std::vector<std::vector<int16_t>> depth;
    std::vector<std::vector<uint16_t>> owner;
    bool operator==(const Maps& o) const { return depth == o.depth && owner == o.owner; }
};

// Copies the cells out of the board, so a result stays valid as a reference after later renders
// overwrite the board's own maps. The board must have finished rendering before the call.
Maps maps(const Board& b)
{
    Maps m;
    for (int f = 0; f < faceCount; ++f) {
        // Both factors are widened before the multiplication, so the cell count is not computed in
        // int.
        const size_t n = size_t(b.faceWidth(f)) * size_t(b.faceHeight(f));
        m.depth.emplace_back(b.depthMap(Face(f)), b.depthMap(Face(f)) + n);
        m.owner.emplace_back(b.ownerMap(Face(f)), b.ownerMap(Face(f)) + n);
    }
    return m;
}

std::unique_ptr<Board> demo()
{
    DemoBoardOptions options;
    options.cellsPerInch = 16;
    // The abandoned-step test edits r[0], r[1] and r[2] and asserts at least three reliefs, so do
    // not lower this below 3.
    options.reliefs = 4;
    return buildDemoBoard(options);
}

// The reliefs of the demo board, in face order.
QList<Carving*> reliefs(Board* b)
{
    // Only the top face is searched. isCarving() has to be tested before the cast, because the
    // node list can hold other kinds of node. The pointers are borrowed from the board.
    QList<Carving*> out;
    for (CarvingNode* n : b->nodes(TopFace))
        if (n->isCarving() && static_cast<Carving*>(n)->type == Carving::ReliefPattern)
            out.append(static_cast<Carving*>(n));
    return out;
}

// Lets the event loop serve what is waiting (timers and posted events).
void spin()
{
    // Handling one event can post or arm another, so a single pass might stop halfway along the
    // chain. The calls do not wait for new events: work still running on another thread needs
    // waitTasks() first.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Counts the controller's and the board's signals.
struct Spy
{
    // The lambdas capture this, so a Spy must stay at its address while signals can arrive; do not
    // copy or move it. Counting starts at construction, and the tests place it after any set-up
    // whose signals should not count.
    explicit Spy(DocumentController& c)
    {
        QObject::connect(&c, &DocumentController::renderFinished, [this] { ++finished; });
        QObject::connect(&c, &DocumentController::documentChanged, [this] { ++changed; });
        QObject::connect(&c, &DocumentController::selectionChanged, [this] { ++selection; });
        QObject::connect(&c, &DocumentController::modifiedChanged, [this](bool m) { modified << m; });
        QObject::connect(&c, &DocumentController::noticesRaised, [this](const Notices& n) { notices += n; });
        // Bound to the board held at this moment. A board set later would not be counted.
        QObject::connect(c.board(), &Board::rendered, [this] { ++renders; });
    }
    int finished = 0, changed = 0, selection = 0, renders = 0;
    QList<bool> modified;
    Notices notices;
};

// Records message boxes: the document opens none.
struct Boxes : MessageService
{
    // Takes over the process-wide message service for the lifetime of the object, so it has to be
    // constructed before the code under test runs.
    Boxes() { MessageService::install(this); }
    ~Boxes() override { MessageService::install(nullptr); }
    int show(Kind, QWidget*, const QString& caption, const QString&, const QString&, const QString&,
             const QString&, int def, int) override
    {
        captions << caption;
        // Answers with the default button at once, so a caller that did open a box would go on and
        // be caught by the captions check instead of blocking the test.
        return def;
    }
    QStringList captions;
};

} // namespace

// Two carvings are changed inside one edit(), and the checkpoint count must grow by exactly one. A
// single undo then has to restore both fields, and a single redo has to bring both changes back.
TEST(DocumentController, OneEditIsOneUndoStep)
{
    DocumentController doc(demo());
    doc.renderNow();
    QList<Carving*> r = reliefs(doc.board());
    ASSERT_GE(r.size(), 2);
    const int feather0 = r[0]->feather, angle1 = r[1]->angle;
    const int steps = doc.undoStack()->checkPointCount();
    EXPECT_TRUE(doc.edit(QStringLiteral("Shape reliefs"), [&] {
        // The setters report whether they changed something, and && runs the second only if the
        // first did. New values are offsets from the current ones, so neither call can be a no-op
        // through an equal value.
        return r[0]->setFeather(feather0 + 3) && r[1]->setAngleValue(angle1 + 30);
    }));
    EXPECT_EQ(doc.undoStack()->checkPointCount(), steps + 1);
    EXPECT_EQ(doc.undoName(), QStringLiteral("Shape reliefs"));
    EXPECT_TRUE(doc.isModified());
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(r[0]->feather, feather0);
    EXPECT_EQ(r[1]->angle, angle1);
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(r[0]->feather, feather0 + 3);
    EXPECT_EQ(r[1]->angle, angle1 + 30);
    // A command that changes nothing asks for nothing.
    const quint64 revision = doc.revision();
    // The false result of the command is passed on by edit(), and the revision must not move, or
    // views would refresh for nothing.
    EXPECT_FALSE(doc.edit(QStringLiteral("Nothing"), [] { return false; }));
    EXPECT_EQ(doc.revision(), revision);
}

// A step begun and given up is taken back whole and forgotten: the earlier
// steps and the saved state stay as they were. Only the last step goes.
TEST(DocumentController, AnAbandonedStepLeavesNoStepAndNoChange)
{
    DocumentController doc(demo());
    QList<Carving*> r = reliefs(doc.board());
    ASSERT_GE(r.size(), 3);
    const int feather0 = r[0]->feather, angle1 = r[1]->angle;
    // The first round starts the gesture from a saved document, the second from a modified one.
    // Abandoning must bring back whichever state held before, so both are needed.
    for (bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved before" : "modified before");
        // A step of its own on another carving each time.
        Carving* edited = saved ? r[0] : r[2];
        const int featherBefore = edited->feather;
        ASSERT_TRUE(doc.edit(QStringLiteral("Feather"), [&] { return edited->setFeather(featherBefore + 3); }));
        if (saved)
            doc.setSaved();
        const int feather = edited->feather;
        const bool modifiedBefore = doc.isModified();
        // Round one calls setSaved() after its edit and expects false; round two skips it and
        // expects true.
        ASSERT_EQ(modifiedBefore, !saved);
        UndoEvent* step = doc.beginGesture(QStringLiteral("Add Figure"));
        // angle1 + 30 is a real change in both rounds only because abandonStep() put the angle
        // back to angle1 in the round before.
        doc.gestureStep(step, [&] { return r[1]->setAngleValue(angle1 + 30); });
        ASSERT_TRUE(doc.isModified());
        // The gesture itself marked the document modified, so the earlier state cannot be read
        // back from the document. It was noted before beginGesture() and is handed in here.
        ASSERT_TRUE(doc.abandonStep(step, modifiedBefore));
        EXPECT_EQ(r[1]->angle, angle1);
        EXPECT_EQ(edited->feather, feather);
        EXPECT_EQ(doc.undoName(), QStringLiteral("Feather"));
        EXPECT_EQ(doc.isModified(), modifiedBefore);
        EXPECT_FALSE(doc.canRedo());
        // Undo takes back the step before it, as ever.
        ASSERT_TRUE(doc.undo());
        EXPECT_EQ(edited->feather, featherBefore);
        // Puts the Feather step back on the stack, so the next round starts with this edit in
        // place.
        ASSERT_TRUE(doc.redo());
    }
    // A step with another after it is not the last: nothing is done.
    UndoEvent* first = doc.beginGesture(QStringLiteral("First"));
    doc.gestureStep(first, [&] { return r[1]->setAngleValue(angle1 + 10); });
    ASSERT_TRUE(doc.edit(QStringLiteral("Second"), [&] { return r[0]->setFeather(feather0 + 9); }));
    // The stack now ends with Second, so First is refused: the angle stays at angle1 + 10 and
    // Second keeps its place as the step to undo.
    EXPECT_FALSE(doc.abandonStep(first, false));
    EXPECT_EQ(r[1]->angle, angle1 + 10);
    EXPECT_EQ(doc.undoName(), QStringLiteral("Second"));
}

TEST(DocumentController, UndoAndRedoRestoreTheMapsExactly)
{
    // Runs the same sequence with rendering on the calling thread and in the background. In both
    // modes renderNow() must return only when the maps are current, since they are copied straight
    // afterwards.
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "synchronous");
        DocumentController doc(demo());
        doc.board()->synchronousRender = !background;
        doc.renderNow();
        ASSERT_TRUE(doc.isRenderCurrent());
        const Maps before = maps(*doc.board());
        QList<Carving*> r = reliefs(doc.board());
        ASSERT_FALSE(r.isEmpty());
        ASSERT_TRUE(doc.edit(QStringLiteral("Move and feather"), [&] {
            return r[0]->setFeather(4) && r[0]->setAngleValue(45) && r[0]->setOptLevel(100);
        }));
        // The edit alone makes the maps stale; they are not current again until the next render
        // ends.
        EXPECT_FALSE(doc.isRenderCurrent());
        doc.renderNow();
        ASSERT_TRUE(doc.isRenderCurrent());
        const Maps after = maps(*doc.board());
        // Without this guard the comparisons below could pass even if undo did nothing, because
        // both copies would be equal.
        ASSERT_FALSE(after == before) << "the edit changed nothing on the faces";
        ASSERT_TRUE(doc.undo());
        doc.renderNow();
        EXPECT_TRUE(maps(*doc.board()) == before);
        ASSERT_TRUE(doc.redo());
        doc.renderNow();
        EXPECT_TRUE(maps(*doc.board()) == after);
    }
}

// A tilt changes the selected cut's rise when it is rendered; that change is
// part of the tilt's step, so undo and redo bring back the maps exactly, over
// two tilts in a row.
TEST(DocumentController, UndoingATiltRestoresTheRiseAndTheMaps)
{
    DocumentController doc(demo());
    doc.board()->synchronousRender = true;
    doc.renderNow();
    QList<Carving*> r = reliefs(doc.board());
    ASSERT_FALSE(r.isEmpty());
    Carving* c = r[0];
    // Read before any tilt, as the value that two undos must bring back.
    const double rise0 = c->selectedCut->rise.value();
    const Maps flat = maps(*doc.board());
    std::vector<double> rises;
    std::vector<Maps> tilted;
    for (float degrees : {4.0f, 8.0f}) {
        ASSERT_TRUE(doc.edit(QStringLiteral("Tilt"), [&] { return c->setHTiltAngle(degrees); }));
        // The rise is worked out during the render, so it has to be read after this call. Index 0
        // then holds the state at 4 degrees and index 1 the state at 8.
        doc.renderNow();
        rises.push_back(c->selectedCut->rise.value());
        tilted.push_back(maps(*doc.board()));
    }
    ASSERT_NE(rises[0], rise0) << "the tilt changes the rise";
    ASSERT_NE(rises[1], rises[0]);
    ASSERT_FALSE(tilted[1] == tilted[0]);

    // Walks back from 8 degrees to 4 and then to flat. Rendering after each undo could change the
    // rise again, so rise and maps are compared after the render, not before.
    ASSERT_TRUE(doc.undo());
    doc.renderNow();
    EXPECT_EQ(c->selectedCut->rise.value(), rises[0]);
    EXPECT_TRUE(maps(*doc.board()) == tilted[0]);
    ASSERT_TRUE(doc.undo());
    doc.renderNow();
    EXPECT_EQ(c->selectedCut->rise.value(), rise0);
    EXPECT_TRUE(maps(*doc.board()) == flat);
    // Both redos are made without a render between them, so the 8 degree result has to come from
    // the recorded steps and one final render.
    ASSERT_TRUE(doc.redo());
    ASSERT_TRUE(doc.redo()) << "rendering after an undo keeps the redo steps";
    doc.renderNow();
    EXPECT_EQ(c->selectedCut->rise.value(), rises[1]);
    EXPECT_TRUE(maps(*doc.board()) == tilted[1]);
}

// Five requests come from three sources: two from the controller, one from the board and one from
// each of two edits. They must merge into one render, while documentChanged still fires twice,
// once per edit.
TEST(DocumentController, RequestsMadeTogetherAreServedByOneRender)
{
    DocumentController doc(demo());
    Spy spy(doc);
    doc.requestRender();
    doc.requestRender();
    QList<Carving*> r = reliefs(doc.board());
    ASSERT_FALSE(r.isEmpty());
    doc.edit(QStringLiteral("Feather"), [&] { return r[0]->setFeather(2); });
    doc.board()->requestRender();
    doc.edit(QStringLiteral("Angle"), [&] { return r[0]->setAngleValue(10); });
    EXPECT_TRUE(doc.renderPending());
    EXPECT_EQ(spy.renders, 0) << "nothing renders inline";
    // The first spin starts the waiting render, waitTasks() lets its work end, and the second spin
    // delivers the completion. Without the last one the finished count would still be 0.
    spin();
    doc.board()->waitTasks();
    spin();
    EXPECT_EQ(spy.renders, 1);
    EXPECT_EQ(doc.renderCount(), 1);
    EXPECT_EQ(spy.finished, 1);
    EXPECT_TRUE(doc.isRenderCurrent());
    EXPECT_EQ(spy.changed, 2);
}

TEST(DocumentController, ARenderOverTakenByAChangeIsNotShownAsCurrent)
{
    DocumentController doc(demo());
    Board* b = doc.board();
    b->synchronousRender = true; // each render posts its completion at once
    Spy spy(doc);
    // No request was made here, yet one render runs: a new controller starts with a render
    // pending.
    doc.runPendingRender();
    EXPECT_EQ(spy.renders, 1);
    // The document changes before the finished render reaches the GUI
    // thread: that render no longer shows the document.
    QList<Carving*> r = reliefs(b);
    ASSERT_FALSE(r.isEmpty());
    doc.edit(QStringLiteral("Feather"), [&] { return r[0]->setFeather(5); });
    // Delivers only the render completions posted to the board. A full spin() would also serve the
    // render that the edit has just asked for, and the stale state could not be observed.
    QCoreApplication::sendPostedEvents(b, Board::renderEventType());
    EXPECT_EQ(spy.finished, 0);
    EXPECT_FALSE(doc.isRenderCurrent());
    // A render overtaken by a newer one is not shown either; the newer is.
    doc.runPendingRender();
    doc.requestRender();
    // The third render starts while the completion of the second is still queued. Both completions
    // are delivered below, but only the newer may count, which gives 3 renders and 1 finish.
    doc.runPendingRender();
    QCoreApplication::sendPostedEvents(b, Board::renderEventType());
    EXPECT_EQ(spy.renders, 3);
    EXPECT_EQ(spy.finished, 1);
    EXPECT_TRUE(doc.isRenderCurrent());
}

TEST(DocumentController, ARenderTheBoardStartsItselfIsAnnouncedWhenItEnds)
{
    // The checks before an upload select what they find and render the
    // board themselves, in the background: the views hear of the end of
    // that render as of any other, and until then the maps are not current.
    initStandardBits();
    DocumentController doc(demo());
    doc.renderNow();
    ASSERT_TRUE(doc.isRenderCurrent());
    // Created after the first render has ended, so the counts below cover only what the board
    // starts itself.
    Spy spy(doc);
    QStringList tooDeep;
    doc.board()->validateCarveDepth(tooDeep);
    // The rendered signal already counts here although the maps are not current yet, so it does
    // not mark the end of a render; renderFinished does.
    EXPECT_EQ(spy.renders, 1);
    EXPECT_FALSE(doc.isRenderCurrent()) << "the maps are being rendered again";
    doc.board()->waitTasks();
    spin();
    EXPECT_EQ(spy.finished, 1);
    EXPECT_TRUE(doc.isRenderCurrent());
    // A compile's closing render too.
    QString error;
    // In synchronous mode the closing render has posted its completion by the time compile()
    // returns, so spin() is enough without waitTasks().
    doc.board()->synchronousRender = true;
    EXPECT_FALSE(doc.board()->compile(false, &error).isEmpty()) << error.toStdString();
    spin();
    EXPECT_EQ(spy.finished, 2);
    EXPECT_TRUE(doc.isRenderCurrent());
}

TEST(DocumentController, NoticesComeBackAsDataAndNoBoxOpens)
{
    Boxes boxes;
    initStandardBits();
    // 1.25 inches: too thick to cut through.
    auto board = std::make_unique<Board>(16, 160, 80, 20, Inches, QStringLiteral("thick"));
    auto* outline = new Carving(board.get(), TopFace, Carving::VectorOutline);
    for (auto p : {std::pair{20.0, 20.0}, {60.0, 20.0}, {60.0, 50.0}, {20.0, 50.0}})
        outline->addVertex(Dim(p.first), Dim(p.second), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner,
                           nullptr);
    // Four corners of a 40 by 30 rectangle are given and the first is not repeated, so the closing
    // side comes from this setting.
    outline->setAutoClose(true);
    // Moving the unique_ptr leaves the board at its address, so outline can still be used
    // afterwards.
    DocumentController doc(std::move(board));
    Spy spy(doc);
    EXPECT_FALSE(doc.edit(QStringLiteral("Cut out"), [&] { return outline->setCutOut(true); }));
    EXPECT_FALSE(outline->cutOut);
    spin();
    ASSERT_EQ(spy.notices.size(), 1);
    EXPECT_EQ(spy.notices[0].title, QStringLiteral("Board Too Thick To Cut"));
    // The signal has already handed the notice over, so taking notices again must give none.
    EXPECT_TRUE(doc.takeNotices().isEmpty()) << "announced once";
    EXPECT_TRUE(boxes.captions.isEmpty());
}

TEST(DocumentController, SelectionAndModifiedStateAreSignalled)
{
    DocumentController doc(demo());
    // Done before the Spy connects, so the first recorded modified state has to come from an edit.
    doc.setSaved();
    Spy spy(doc);
    QList<Carving*> r = reliefs(doc.board());
    ASSERT_FALSE(r.isEmpty());
    // The command returns true itself, which makes edit() treat the selection as a change.
    doc.edit(QStringLiteral("Select"), [&] {
        r[0]->setSelected(true, true);
        return true;
    });
    spin();
    EXPECT_EQ(spy.selection, 1);
    EXPECT_TRUE(r[0]->isSelected()) << "the selection stays in the board";
    doc.edit(QStringLiteral("Feather"), [&] { return r[0]->setFeather(3); });
    EXPECT_TRUE(doc.isModified());
    doc.setSaved();
    EXPECT_FALSE(doc.isModified());
    ASSERT_FALSE(spy.modified.isEmpty());
    // Only the first and last values are checked, so the test does not fix how many signals come
    // between them.
    EXPECT_EQ(spy.modified.first(), true);
    EXPECT_EQ(spy.modified.last(), false);
}

TEST(DocumentController, ANewBoardReplacesTheOldOneAndAsksForARender)
{
    DocumentController doc(demo());
    doc.renderNow();
    const quint64 revision = doc.revision();
    int changed = 0;
    QObject::connect(&doc, &DocumentController::documentChanged, [&] { ++changed; });
    doc.setBoard(demo());
    EXPECT_EQ(changed, 1);
    EXPECT_GT(doc.revision(), revision);
    EXPECT_TRUE(doc.renderPending());
    EXPECT_FALSE(doc.isRenderCurrent());
    doc.renderNow();
    EXPECT_TRUE(doc.isRenderCurrent());
    // A null board is a valid state: edit() answers false even for a command that returns true,
    // and compile() gives an empty result with a reason.
    doc.setBoard(nullptr);
    EXPECT_EQ(doc.board(), nullptr);
    EXPECT_FALSE(doc.edit(QStringLiteral("x"), [] { return true; }));
    QString error;
    EXPECT_TRUE(doc.compile(false, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
