// The envelope editor on a relief carving: the editing protocol around it,
// OK after Reset as one undo step that undo takes back exactly, OK on an
// untouched new envelope recording nothing, an edited outline attached, and
// Cancel changing nothing.
#include "../../canvas/tests/EditorTestUtil.h"
#include "foundation/undo/Undo.h"
#include "modifiers/envelope/Envelope.h"
#include "modifiers/ui/envelope/EnvelopeEditWidget.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace editortest;

TEST(EnvelopeEditor, OpeningTakesTheWorkspaceAndClosingGivesItBack)
{
    SKIP_WITHOUT_OPENGL();
    MainCanvas main;
    // The QPointer turns null when the panel is destroyed, which is how the test sees the deferred
    // deletion happen.
    QPointer<EnvelopeEditWidget> panel = new EnvelopeEditWidget(main.relief, &main.host);
    EXPECT_EQ(main.host.shownPanel, panel.data());
    EXPECT_FALSE(main.host.workspaceShown);
    EXPECT_EQ(main.host.surrogate, panel->canvas());
    EXPECT_TRUE(main.host.noTexture);
    EXPECT_FALSE(main.host.carvListVisible);
    EXPECT_EQ(main.host.tool, 0);
    EXPECT_TRUE(main.view->isReadOnly());
    EXPECT_EQ(main.host.optionsRead, QStringList{QStringLiteral("EnvelopeEdit")});
    ASSERT_NE(panel->envelope(), nullptr);
    EXPECT_EQ(panel->canvas()->board(), panel->envelope()->board());
    EXPECT_TRUE(panel->envelope()->outline()->isSelected());
    EXPECT_TRUE(panel->canvas()->isOrtho());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Edit Envelope"));
    // Taking the picture also runs the event loop, so the preview queued at opening gets its turn
    // while the editor is still open.
    shoot(panel, panel->canvas(), QStringLiteral("envelope-editor"));

    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    // Cancel only asks for the deletion with deleteLater; settle delivers it.
    settle();
    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(main.host.workspaceShown);
    EXPECT_EQ(main.host.surrogate, nullptr);
    EXPECT_TRUE(main.host.carvListVisible);
    EXPECT_FALSE(main.view->isReadOnly());
    EXPECT_EQ(main.host.active, main.view);
    EXPECT_EQ(main.host.optionsSaved, QStringList{QStringLiteral("EnvelopeEdit")});
}

// Reset clears the applied flag, so OK chooses a null envelope. That differs from the attached
// one, and the removal becomes a step.
TEST(EnvelopeEditor, ResetThenOkRemovesTheEnvelopeAsOneUndoStep)
{
    SKIP_WITHOUT_OPENGL();
    MainCanvas main;
    // Attached before the step count and the record are taken, so both describe the board with its
    // envelope.
    auto* original = new Envelope(main.relief);
    main.relief->envelope = original;
    const int steps = main.undo()->checkPointCount();
    const QByteArray record = main.record();

    auto* panel = new EnvelopeEditWidget(main.relief, &main.host);
    Envelope* copy = panel->envelope();
    EXPECT_NE(copy, original);
    EXPECT_TRUE(copy->applied) << "a copy of an attached envelope counts as applied";
    QTest::mouseClick(panel->resetButton, Qt::LeftButton);
    EXPECT_FALSE(copy->applied);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    // The copy must not be touched after this: the carving never took it, so the panel deletes it
    // as it goes.
    renderThenSettle(main.doc());

    EXPECT_EQ(main.relief->envelope, nullptr);
    EXPECT_EQ(main.undo()->checkPointCount(), steps + 1);
    EXPECT_EQ(main.doc()->undoName(), QStringLiteral("EnvelopeEdit"));
    EXPECT_NE(main.record(), record);
    ASSERT_TRUE(undoAndRender(main.doc()));
    EXPECT_EQ(main.relief->envelope, original);
    EXPECT_TRUE(fixture::sameBytes(record, main.record())) << "undo gives the board back exactly";
    // Undoing leaves the step counted, ready for the redo below.
    EXPECT_EQ(main.undo()->checkPointCount(), steps + 1);
    ASSERT_TRUE(redoAndRender(main.doc()));
    EXPECT_EQ(main.relief->envelope, nullptr);
}

// Covers both sides of the comparison in okPressed: null against null records nothing, a changed
// envelope against null records one step.
TEST(EnvelopeEditor, OkAttachesAChangedEnvelopeAndNothingForAnUntouchedNewOne)
{
    SKIP_WITHOUT_OPENGL();
    MainCanvas main;
    const int steps = main.undo()->checkPointCount();

    // Untouched: nothing attached, nothing recorded.
    auto* panel = new EnvelopeEditWidget(main.relief, &main.host);
    // The new envelope is not applied, so the chosen one is null, the same as the carving's.
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    renderThenSettle(main.doc());
    EXPECT_EQ(main.relief->envelope, nullptr);
    EXPECT_EQ(main.undo()->checkPointCount(), steps);

    // A corner dragged: the outline's change marks the envelope applied.
    panel = new EnvelopeEditWidget(main.relief, &main.host);
    // The pointer outlives the panel here, because the panel does not delete an envelope that the
    // carving holds.
    Envelope* edited = panel->envelope();
    Vertex* corner = edited->corner(2);
    // Moves one corner 12 units along x by hand; the outline is then updated and marked dirty,
    // after which the envelope must count as applied.
    corner->move(Dim(corner->x().value() + 12), corner->y(), nullptr);
    edited->outline()->updateVertices(false);
    edited->outline()->setDirty();
    EXPECT_TRUE(edited->applied);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    // Checked before the events run, while the panel still exists: its deletion is only posted at
    // this point.
    EXPECT_EQ(panel->canvas()->board(), nullptr) << "the canvas let go of the envelope's board at OK";
    renderThenSettle(main.doc());
    EXPECT_EQ(main.relief->envelope, edited);
    EXPECT_EQ(main.undo()->checkPointCount(), steps + 1);
    const QByteArray attached = main.record();
    ASSERT_TRUE(undoAndRender(main.doc()));
    EXPECT_EQ(main.relief->envelope, nullptr);
    ASSERT_TRUE(redoAndRender(main.doc()));
    // The same object must come back, not an equal one, so the envelope has to survive the undo
    // although the carving no longer holds it.
    EXPECT_EQ(main.relief->envelope, edited);
    EXPECT_TRUE(fixture::sameBytes(attached, main.record())) << "redo gives the bent relief back";
}

// Reset and Preview work on the editor's copy, so the carving's own envelope, the event count and
// the saved bytes must all stay the same.
TEST(EnvelopeEditor, CancelAfterChangesLeavesTheCarvingAsItWas)
{
    SKIP_WITHOUT_OPENGL();
    MainCanvas main;
    auto* original = new Envelope(main.relief);
    main.relief->envelope = original;
    const int events = main.undo()->eventCount();
    const QByteArray record = main.record();

    auto* panel = new EnvelopeEditWidget(main.relief, &main.host);
    QTest::mouseClick(panel->resetButton, Qt::LeftButton);
    QTest::mouseClick(panel->previewButton, Qt::LeftButton);
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    // The preview queued at opening may still be waiting when Cancel is pressed; it runs in here
    // and returns at once, as the session has ended.
    renderThenSettle(main.doc());
    EXPECT_EQ(main.relief->envelope, original);
    EXPECT_EQ(main.undo()->eventCount(), events);
    EXPECT_TRUE(fixture::sameBytes(record, main.record()));
    EXPECT_FALSE(main.view->isReadOnly());
}
