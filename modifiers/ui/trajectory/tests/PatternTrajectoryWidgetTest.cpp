// The pattern trajectory editor on an open line: opening takes the
// workspace and shows the pattern library, Add puts the library's pattern
// in the chosen slot, a typed count places the copies, OK hands the
// trajectory over as one undo step that undo takes back exactly, OK with
// the slots emptied removes a trajectory, and Cancel changes nothing.
#include "../../canvas/tests/EditorTestUtil.h"
#include "foundation/undo/Undo.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "modifiers/trajectory/PatternTrajectory.h"
#include "modifiers/ui/trajectory/PatternTrajectoryWidget.h"
#include "relief/vector/SplineData.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <functional>

using namespace editortest;

namespace {

// The window with a pattern library whose chosen pattern is offered.
struct LibraryHost : Host
{
    Pattern offered;
    bool chosen = true;
    bool libraryVisible = false;
    bool selectedPattern(Pattern* out) override
    {
        if (!chosen)
            return false;
        *out = offered;
        return true;
    }
    void clearSelectedPattern() override { chosen = false; }
    bool patternLibraryVisible() const override { return libraryVisible; }
    void setPatternLibraryVisible(bool visible) override { libraryVisible = visible; }
};

// An open line 280 cells long across the main board.
struct LineCanvas : MainCanvas
{
    LineCanvas()
    {
        line = testoutline::polyline(board(), TopFace, {{60, 200}, {340, 200}});
        library.active = view;
        library.offered = block(40, 20);
        undo()->clear();
    }
    // A trajectory of one bundle attached as an earlier editor left it.
    PatternTrajectory* attachTrajectory()
    {
        auto* t = new PatternTrajectory(line);
        auto* c = new Carving(t->board, TopFace, block(30, 16), Dim(5), Dim(5), Dim(30), Dim(16), Dim(0));
        c->hide(true, false);
        PatternBundle* b = t->addBundle(c);
        b->count = 4;
        b->tangentOffset = 0.25;
        line->setPatternTrajectory(t, false);
        return t;
    }
    LibraryHost library;
    Carving* line = nullptr;
};

QColor base(const QLineEdit* e)
{
    return e->palette().color(QPalette::Base);
}

// The canvas pixel over the first bundle's placement handle, found
// through the canvas's own picking; (-1, -1) when none is there.
QPoint handlePixel(PatternTrajectoryWin* canvas)
{
    canvas->updateGL();
    for (int py = 0; py < canvas->height(); py += 2)
        for (int px = 0; px < canvas->width(); px += 2) {
            const BoardPixel p = canvas->mapCoord(px, py, canvas->board(), 0);
            if (p.pickIndex >= 0 && size_t(p.pickIndex) < canvas->picks().size()
                && canvas->picks()[size_t(p.pickIndex)].id == BoardWin::PickBundle)
                return QPoint(px, py);
        }
    return {-1, -1};
}

void retype(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

} // namespace

TEST(PatternTrajectoryEditor, AddAndCountThenOkAttachesTheTrajectoryAsOneUndoStep)
{
    SKIP_WITHOUT_OPENGL();
    LineCanvas main;
    const int steps = main.undo()->checkPointCount();
    const QByteArray record = main.record();
    QPointer<PatternTrajectoryWidget> panel = new PatternTrajectoryWidget(main.line, &main.library);
    EXPECT_EQ(main.library.shownPanel, panel.data());
    EXPECT_EQ(main.library.surrogate, panel->canvas());
    EXPECT_TRUE(main.library.libraryVisible) << "the library is shown for choosing patterns";
    EXPECT_TRUE(main.view->isReadOnly());
    EXPECT_EQ(main.library.optionsRead, QStringList{QStringLiteral("PatternTrajectory")});
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Edit Pattern Along Trajectory"));
    EXPECT_EQ(panel->unitsLabel1->text(), QStringLiteral("in"));
    ASSERT_NE(panel->trajectory(), nullptr);
    EXPECT_EQ(panel->canvas()->board(), panel->trajectory()->board);
    // Both slots empty: Add for slot 1, nothing to delete, controls off.
    EXPECT_TRUE(panel->addPatternButton->isEnabled());
    EXPECT_FALSE(panel->delPatternButton->isEnabled());
    EXPECT_FALSE(panel->countEdit1->isEnabled());
    EXPECT_FALSE(panel->normalEdit2->isEnabled());

    QTest::mouseClick(panel->addPatternButton, Qt::LeftButton);
    PatternBundle* b = panel->bundle(1);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(main.library.chosen) << "the library's choice is used up";
    EXPECT_FALSE(panel->addPatternButton->isEnabled());
    EXPECT_TRUE(panel->delPatternButton->isEnabled());
    EXPECT_TRUE(panel->countEdit1->isEnabled());
    EXPECT_FALSE(panel->pat1Button->icon().isNull());
    ASSERT_NE(b->carving, nullptr);
    EXPECT_TRUE(b->carving->isSelected());
    EXPECT_EQ(b->carving->pattern.data->width(), 40);
    EXPECT_FALSE(!b->carving->isHidden()) << "the bundle's carving only carries its settings";

    retype(panel->countEdit1, QStringLiteral("3"));
    EXPECT_EQ(b->count, 3);
    EXPECT_EQ(b->spacingFixed, 0);
    EXPECT_EQ(base(panel->countEdit1), QColor(Qt::white));
    EXPECT_EQ(base(panel->spacingEdit1), QColor(Qt::yellow)) << "the derived field";
    EXPECT_EQ(b->placements.size(), 3u);
    EXPECT_EQ(panel->spacingEdit1->text(), QString::number(b->spacing, 'g', 3));
    shoot(panel, panel->canvas(), QStringLiteral("pattern-trajectory-editor"));

    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    // The board renders before the panel goes: the render renews the
    // trajectory handed over (a new editing board in place of the one the
    // editor showed), which the editor's canvas no longer holds.
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(panel->canvas()->board(), nullptr) << "the canvas let go of the editing board at OK";
    EXPECT_EQ(main.library.surrogate, nullptr);
    EXPECT_TRUE(main.library.workspaceShown);
    EXPECT_TRUE(main.library.carvListVisible) << "given back with the workspace";
    const Board* shown = panel->trajectory()->board;
    renderThenSettle(main.doc());
    EXPECT_TRUE(panel.isNull());
    PatternTrajectory* attached = main.line->trajectory;
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->bundles.size(), 1u);
    EXPECT_EQ(attached->bundles[0]->count, 3);
    EXPECT_GT(attached->maxDepth, 0);
    EXPECT_EQ(main.line->effectiveCut()->depth.value(), attached->maxDepth);
    EXPECT_EQ(main.undo()->checkPointCount(), steps + 1);
    EXPECT_EQ(main.doc()->undoName(), QStringLiteral("PatternTrajectory"));
    EXPECT_FALSE(main.library.libraryVisible) << "hidden again, as it was";
    EXPECT_FALSE(main.view->isReadOnly());

    EXPECT_NE(attached->board, shown) << "renewed by the render";
    ASSERT_NE(attached->pattern.data, nullptr) << "the render made the combined relief";
    EXPECT_GT(attached->pattern.data->w, 40);

    ASSERT_TRUE(undoAndRender(main.doc()));
    EXPECT_EQ(main.line->trajectory, nullptr);
    EXPECT_TRUE(fixture::sameBytes(record, main.record())) << "undo gives the board back exactly";
    ASSERT_TRUE(redoAndRender(main.doc()));
    EXPECT_EQ(main.line->trajectory, attached);
    ASSERT_EQ(attached->bundles.size(), 1u);
    EXPECT_EQ(attached->bundles[0]->count, 3);
    EXPECT_EQ(attached->owner, main.line);
    ASSERT_NE(attached->pattern.data, nullptr);
    EXPECT_EQ(main.line->effectiveCut()->depth.value(), attached->maxDepth);
}

TEST(PatternTrajectoryEditor, EditsFollowTheirValidatorsAndTheCentreBox)
{
    SKIP_WITHOUT_OPENGL();
    LineCanvas main;
    main.attachTrajectory();
    auto* panel = new PatternTrajectoryWidget(main.line, &main.library);
    PatternBundle* b = panel->bundle(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(panel->bundle(2), nullptr);
    EXPECT_EQ(panel->countEdit1->text(), QStringLiteral("4"));
    EXPECT_EQ(panel->tangentEdit1->text(), QStringLiteral("0.25"));
    EXPECT_FALSE(panel->pat1Button->icon().isNull());

    // An emptied count is refused: red, and the count stays.
    retype(panel->countEdit1, QString());
    EXPECT_EQ(base(panel->countEdit1), QColor(Qt::red));
    EXPECT_EQ(b->count, 4);
    // A typed spacing fixes the spacing; the count becomes the derived one.
    retype(panel->spacingEdit1, QStringLiteral("0.5"));
    EXPECT_EQ(b->spacingFixed, 1);
    EXPECT_DOUBLE_EQ(b->spacing, 0.5);
    EXPECT_EQ(base(panel->countEdit1), QColor(Qt::yellow));
    EXPECT_EQ(panel->countEdit1->text(), QString::number(b->count));

    struct Case
    {
        QLineEdit* edit;
        const char* text;
        bool accepted;
    };
    // The fields take no keystroke their validator refuses outright; a text
    // still incomplete turns red and changes nothing.
    for (const Case& c : {Case{panel->hTiltEdit1, "40", true}, Case{panel->vTiltEdit1, "-100", true},
                          Case{panel->vTiltEdit1, "-", false}, Case{panel->normalEdit1, "-1.5", true},
                          Case{panel->tangentEdit1, "", false}}) {
        SCOPED_TRACE(c.text);
        retype(c.edit, QString::fromLatin1(c.text));
        EXPECT_EQ(base(c.edit), c.accepted ? QColor(Qt::white) : QColor(Qt::red));
    }
    EXPECT_EQ(b->hTilt, 40);
    EXPECT_EQ(b->vTilt, -100);
    EXPECT_DOUBLE_EQ(b->normalOffset, -1.5);
    EXPECT_DOUBLE_EQ(b->tangentOffset, 0.25);

    QTest::keyClick(panel->centerCheckBox1, Qt::Key_Space);
    EXPECT_TRUE(b->centered);
    EXPECT_FALSE(panel->tangentEdit1->isEnabled());
    EXPECT_EQ(panel->tangentEdit1->text(), QStringLiteral("------"));
    QTest::keyClick(panel->centerCheckBox1, Qt::Key_Space);
    EXPECT_TRUE(panel->tangentEdit1->isEnabled());
    EXPECT_EQ(panel->tangentEdit1->text(), QStringLiteral("0.25"));
    QTest::keyClick(panel->projectedCheckBox1, Qt::Key_Space);
    EXPECT_FALSE(b->offsetFirst);

    // Slot 2 is empty: its controls are off, Add is offered.
    QTest::mouseClick(panel->pat2Button, Qt::LeftButton);
    EXPECT_EQ(panel->selectedSlot(), 2);
    EXPECT_TRUE(panel->addPatternButton->isEnabled());
    EXPECT_FALSE(panel->delPatternButton->isEnabled());
    EXPECT_FALSE(panel->countEdit2->isEnabled());
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    settle();
}

TEST(PatternTrajectoryEditor, DraggingTheHandleMovesTheFirstCopyAndFillsIndentAndOffset)
{
    SKIP_WITHOUT_OPENGL();
    LineCanvas main;
    main.attachTrajectory();
    auto* panel = new PatternTrajectoryWidget(main.line, &main.library);
    PatternBundle* b = panel->bundle(1);
    ASSERT_NE(b, nullptr);
    PatternTrajectoryWin* canvas = panel->canvas();
    const QPoint at = handlePixel(canvas);
    ASSERT_GE(at.x(), 0) << "the handle is drawn and pickable";
    const double indent = b->tangentOffset;

    QTest::mousePress(canvas, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(40, -10)), canvas->mapToGlobal(QPointF(at + QPoint(40, -10))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    EXPECT_TRUE(canvas->isDragging());
    EXPECT_EQ(b->placements.size(), 1u) << "one copy while the mouse is down";
    EXPECT_GT(b->tangentOffset, indent);
    EXPECT_NE(b->normalOffset, 0.0);
    EXPECT_EQ(panel->tangentEdit1->text(), QString::number(b->tangentOffset, 'g', 3));
    EXPECT_EQ(panel->normalEdit1->text(), QString::number(b->normalOffset, 'g', 3));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at + QPoint(40, -10));
    EXPECT_FALSE(canvas->isDragging());
    EXPECT_EQ(b->placements.size(), 4u) << "all copies again";

    // A right press opens nothing and drags nothing.
    QTest::mouseClick(canvas, Qt::RightButton, {}, handlePixel(canvas));
    EXPECT_FALSE(canvas->isDragging());
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    settle();
}

TEST(PatternTrajectoryEditor, CancelLeavesTheTrajectoryAndOkWithEmptySlotsRemovesIt)
{
    SKIP_WITHOUT_OPENGL();
    LineCanvas main;
    PatternTrajectory* original = main.attachTrajectory();
    main.library.libraryVisible = true;
    const int events = main.undo()->eventCount();

    // Cancel after edits, a deletion and a preview.
    auto* panel = new PatternTrajectoryWidget(main.line, &main.library);
    retype(panel->countEdit1, QStringLiteral("7"));
    QTest::mouseClick(panel->previewButton, Qt::LeftButton);
    EXPECT_TRUE(panel->previewShown());
    QTest::mouseClick(panel->previewButton, Qt::LeftButton);
    EXPECT_FALSE(panel->previewShown());
    QTest::mouseClick(panel->delPatternButton, Qt::LeftButton);
    EXPECT_EQ(panel->bundle(1), nullptr);
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    renderThenSettle(main.doc());
    EXPECT_EQ(main.line->trajectory, original);
    ASSERT_EQ(original->bundles.size(), 1u);
    EXPECT_EQ(original->bundles[0]->count, 4);
    EXPECT_EQ(main.undo()->eventCount(), events);
    EXPECT_TRUE(main.library.libraryVisible) << "it was visible before";

    // OK with the only slot emptied removes the trajectory, undoably.
    panel = new PatternTrajectoryWidget(main.line, &main.library);
    QTest::mouseClick(panel->delPatternButton, Qt::LeftButton);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    renderThenSettle(main.doc());
    EXPECT_EQ(main.line->trajectory, nullptr);
    ASSERT_TRUE(undoAndRender(main.doc()));
    EXPECT_EQ(main.line->trajectory, original);
    EXPECT_EQ(original->bundles[0]->count, 4);
    ASSERT_TRUE(redoAndRender(main.doc()));
    EXPECT_EQ(main.line->trajectory, nullptr);
}

// Preview carves every copy on the editing board, whose relief the canvas
// shows without the outlines and handles; the next render of that board,
// whichever asks for it (a second Preview, or an edit that renders it),
// brings the outlines back. A preview after an edit carves the copies where
// the edit put them.
TEST(PatternTrajectoryEditor, PreviewCarvesEveryCopyUntilTheEditingBoardRendersAgain)
{
    SKIP_WITHOUT_OPENGL();
    LineCanvas main;
    QPointer<PatternTrajectoryWidget> panel = new PatternTrajectoryWidget(main.line, &main.library);
    QTest::mouseClick(panel->addPatternButton, Qt::LeftButton);
    ASSERT_NE(panel->bundle(1), nullptr);
    retype(panel->countEdit1, QStringLiteral("4"));
    Board* editing = panel->trajectory()->board;
    ASSERT_NE(editing, nullptr);
    // Carved (a depth above 0) at the centre of each copy.
    const auto carvedAtEveryCopy = [&] {
        editing->waitTasks();
        const int W = editing->faceWidth(TopFace), H = editing->faceHeight(TopFace);
        const int16_t* map = editing->depthMap(TopFace);
        size_t carved = 0;
        for (const SplineData* s : panel->bundle(1)->placements) {
            const QelMath::Point2d c = s->getBoundingBox().center();
            const int x = int(std::lround(c.x)), y = int(std::lround(c.y));
            carved += map && x >= 0 && y >= 0 && x < W && y < H && map[size_t(y) * size_t(W) + size_t(x)] > 0;
        }
        return carved;
    };
    EXPECT_EQ(carvedAtEveryCopy(), 0u) << "nothing carved before the preview";
    EXPECT_NE(handlePixel(panel->canvas()).x(), -1) << "the outlines and their handles show";

    const struct
    {
        const char* name;
        std::function<void()> renderAgain;
    } ends[] = {
        {"a second Preview", [&] { QTest::mouseClick(panel->previewButton, Qt::LeftButton); }},
        {"an edit", [&] { retype(panel->countEdit1, QStringLiteral("5")); }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        QTest::mouseClick(panel->previewButton, Qt::LeftButton);
        ASSERT_TRUE(panel->previewShown());
        const size_t copies = panel->bundle(1)->placements.size();
        EXPECT_GE(copies, 4u);
        EXPECT_EQ(carvedAtEveryCopy(), copies) << "the relief holds every copy";
        EXPECT_EQ(handlePixel(panel->canvas()).x(), -1) << "no outlines over the relief";
        EXPECT_TRUE(panel->previewShown());
        end.renderAgain();
        EXPECT_FALSE(panel->previewShown());
        EXPECT_NE(handlePixel(panel->canvas()).x(), -1) << "the outlines are back";
    }
    EXPECT_EQ(panel->bundle(1)->count, 5);
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    renderThenSettle(main.doc());
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(main.line->trajectory, nullptr) << "Cancel after a preview attaches nothing";
}
