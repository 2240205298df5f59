// The live path offset dialog on a scripted undo stack: one offset step per
// change, replaced while it is the last step, never undoing another edit;
// and the document host over a real board.
#include "dialogs/layout/PathOffsetDialog.h"
#include "curves/SmCurve.h"
#include "curves/path/SmPath.h"
#include "tests/common/DialogTestUtil.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/document/DocumentController.h"
#include "relief/paths/Path.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace dialogtest;

namespace {

// An undo stack of named steps; offsets are "offset <distance> <fillet>".
class FakeStack : public PathOffsetHost
{
public:
    Step applyPathOffset(double distance, QelMath::FilletType fillet) override
    {
        steps.append(QStringLiteral("offset %1 %2").arg(distance).arg(int(fillet)));
        serials.append(++next);
        return Step{this, next};
    }
    bool isLastStep(const Step& s) const override
    {
        return s.document == this && !serials.isEmpty() && serials.last() == s.serial;
    }
    bool undoStep(const Step& s) override
    {
        if (!isLastStep(s))
            return false;
        steps.removeLast();
        serials.removeLast();
        ++undos;
        return true;
    }
    // Another edit, made meanwhile by the user.
    void foreignEdit(const QString& name)
    {
        steps.append(name);
        serials.append(++next);
    }

    QStringList steps;
    QList<quint64> serials;
    quint64 next = 0;
    int undos = 0;
};

class PathOffsetDialogTest : public DialogTest
{
protected:
    static void enterDistance(PathOffsetDialog* d, const QString& text, int key = Qt::Key_Return)
    {
        d->distanceBox->setText(text);
        QTest::keyClick(d->distanceBox, Qt::Key(key));
    }
};

} // namespace

TEST_F(PathOffsetDialogTest, OneStepPerChange)
{
    FakeStack stack;
    QPointer<PathOffsetDialog> d = new PathOffsetDialog(&stack);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Path Offset"));
    EXPECT_EQ(d->distanceBox->text(), QStringLiteral("1"));
    d->start();
    EXPECT_EQ(stack.steps, QStringList{"offset 1 0"});

    // Each change replaces the offset: still one step.
    enterDistance(d, QStringLiteral("0.5"));
    EXPECT_EQ(stack.steps, QStringList{"offset 0.5 0"});
    // The same number again changes nothing; the keypad's Enter confirms too.
    enterDistance(d, QStringLiteral("0.50"), Qt::Key_Enter);
    EXPECT_EQ(stack.undos, 1);
    d->setFlip();
    EXPECT_EQ(stack.steps, QStringList{"offset -0.5 0"});
    d->setFlip();
    EXPECT_EQ(stack.steps, QStringList{"offset 0.5 0"});
    ASSERT_TRUE(chooseItem(d->filletBox, 2));
    EXPECT_EQ(stack.steps, QStringList{"offset 0.5 2"});
    const int undos = stack.undos;
    ASSERT_TRUE(chooseItem(d->filletBox, 2)); // the style shown already
    EXPECT_EQ(stack.undos, undos);
    // Text that is no number reads as 0, and 0 is sent like any other.
    enterDistance(d, QStringLiteral("-"));
    EXPECT_EQ(stack.steps, QStringList{"offset 0 2"});
    picture(*d, QStringLiteral("dialogs-path-offset"));

    d->buttonOk->click();
    EXPECT_EQ(stack.steps, QStringList{"offset 0 2"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
}

TEST_F(PathOffsetDialogTest, AForeignEditIsNeverUndone)
{
    FakeStack stack;
    auto* d = new PathOffsetDialog(&stack);
    d->start();
    stack.foreignEdit(QStringLiteral("Move"));
    // The offset is no longer the last step: a change applies afresh.
    enterDistance(d, QStringLiteral("2"));
    EXPECT_EQ(stack.steps, (QStringList{"offset 1 0", "Move", "offset 2 0"}));
    // That new offset is the dialog's step now and is replaced.
    d->setFlip();
    EXPECT_EQ(stack.steps, (QStringList{"offset 1 0", "Move", "offset -2 0"}));
    // Cancel after another edit leaves the board alone.
    stack.foreignEdit(QStringLiteral("Rename"));
    d->buttonCancel->click();
    EXPECT_EQ(stack.steps, (QStringList{"offset 1 0", "Move", "offset -2 0", "Rename"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PathOffsetDialogTest, CancelTakesBackAndClosingKeeps)
{
    FakeStack stack;
    {
        QPointer<PathOffsetDialog> d = new PathOffsetDialog(&stack);
        d->start();
        d->buttonCancel->click();
        EXPECT_TRUE(stack.steps.isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(d.isNull());
    }
    {
        QPointer<PathOffsetDialog> d = new PathOffsetDialog(&stack);
        d->start();
        d->close();
        EXPECT_EQ(stack.steps, QStringList{"offset 1 0"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(d.isNull());
    }
    // A metric board: "cm" and one inch as 2.54.
    hooks.unit = QStringLiteral("cm");
    auto* d = new PathOffsetDialog(&stack);
    EXPECT_EQ(d->unitsLabel->text(), QStringLiteral("cm"));
    EXPECT_EQ(d->distanceBox->text(), QStringLiteral("2.54"));
    delete d;
}

// The document host: the offset is the board's last step and is replaced;
// after another edit the earlier offset stays and a new one is added.
TEST_F(PathOffsetDialogTest, DocumentHostUndoesOnlyItsOwnStep)
{
    DocumentController doc(board(100, 50));
    Board* b = doc.board();
    Carving* src = testoutline::polyline(b, TopFace, {{0, 0}, {100, 0}, {100, 100}});
    src->setSelected(true, false);
    DocumentPathOffset host(&doc);
    const auto top = [&] { return b->nodes(TopFace).size(); };
    const auto first = host.applyPathOffset(0.1, QelMath::Corner);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(top(), 2);
    EXPECT_TRUE(host.isLastStep(first));
    ASSERT_TRUE(host.undoStep(first));
    EXPECT_EQ(top(), 1);
    src->setSelected(true, false);

    const auto second = host.applyPathOffset(0.1, QelMath::Corner);
    ASSERT_TRUE(second.isValid());
    doc.edit(QStringLiteral("Hide"), [&] {
        src->hide(true, true);
        return true;
    });
    EXPECT_FALSE(host.isLastStep(second));
    EXPECT_FALSE(host.undoStep(second));
    EXPECT_EQ(doc.undoName(), QStringLiteral("Hide"));
    EXPECT_EQ(top(), 2);

    // A metric board's dialog reads centimetres, whatever the active board.
    DocumentController metricDoc(board(50, 50, Centimeters));
    DocumentPathOffset metricHost(&metricDoc);
    PathOffsetDialog d(&metricHost);
    EXPECT_EQ(d.unitsLabel->text(), QStringLiteral("cm"));
    EXPECT_EQ(d.distanceBox->text(), QStringLiteral("2.54"));
}

// An offset with nothing in it (an arc offset toward its centre by more
// than its radius) makes no carving: the dialog says why where the user
// looks, and the next value that has an offset puts one on the board and
// clears the note.
TEST_F(PathOffsetDialogTest, AnOffsetPastTheBendSaysSoInsteadOfAnEmptyCarving)
{
    DocumentController doc(board(100, 50));
    Board* b = doc.board();
    // A half circle of radius 40 (0.4 in) about (100, 60).
    Carving* src = testoutline::polyline(b, TopFace, {{140, 60}, {60, 60}});
    Vertex* arc = testoutline::points(src)[0];
    ASSERT_TRUE(arc->_setForm(Vertex::FArc, false));
    ASSERT_TRUE(arc->setCenter(Dim(100), Dim(60), true, nullptr, false));
    src->setSelected(true, false);
    DocumentPathOffset host(&doc);
    const auto top = [&] { return b->nodes(TopFace).size(); };

    auto* d = new PathOffsetDialog(&host);
    d->start();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    // One inch outward: the arc of radius 1.4 in.
    EXPECT_EQ(top(), 2);
    EXPECT_FALSE(d->noteLabel->isVisible());
    // The other side, one inch toward the centre: nothing there.
    QTest::mouseClick(d->flipButton, Qt::LeftButton);
    EXPECT_EQ(top(), 1) << "no empty carving";
    EXPECT_TRUE(d->noteLabel->isVisible());
    EXPECT_EQ(d->noteLabel->text(),
              QStringLiteral("Nothing to carve: no part of the outline has an offset at this distance on this side "
                             "(the distance is wider than the outline's bend, or than its legs are long). Choose "
                             "a smaller distance or the other side."));
    picture(*d, QStringLiteral("dialogs-path-offset-past-the-bend"));
    // A quarter inch toward the centre fits.
    d->distanceBox->selectAll();
    QTest::keyClicks(d->distanceBox, QStringLiteral("0.25"));
    QTest::keyClick(d->distanceBox, Qt::Key_Return);
    EXPECT_EQ(top(), 2);
    EXPECT_FALSE(d->noteLabel->isVisible());
    auto* made = static_cast<Carving*>(b->nodeAt(TopFace, 0));
    ASSERT_NE(made, src);
    for (const Vertex* v : testoutline::points(made))
        EXPECT_NEAR(std::hypot(v->x().value() - 100, v->y().value() - 60), 15, 0.01);
    d->buttonOk->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(top(), 2);
}

// The same on a path carving (its outline a spline fitted to its tool
// path), at a new board's 128 cells an inch: a half circle of half an inch
// traced from a drawn outline. An inch outward and a quarter inch inward
// each put one offset on the board, every point of it at that distance
// from the half circle; only an inch inward, past its centre, has nothing
// and says so. The fitted outline's offsets once fell apart into pieces
// that were all dropped, and the dialog said "nothing to carve" for them.
TEST_F(PathOffsetDialogTest, APathCarvingsOffsetOnEitherSideIsCarvedAndOnlyNothingSaysSo)
{
    DocumentController doc(std::make_unique<Board>(128, 1280, 640, 64, Inches, QStringLiteral("test")));
    Board* b = doc.board();
    {
        Board drawing(128, 1280, 640, 64, Inches, QStringLiteral("drawing"));
        Carving* drawn = testoutline::polyline(&drawing, TopFace, {{464, 300}, {336, 300}});
        Vertex* arc = testoutline::points(drawn)[0];
        ASSERT_TRUE(arc->_setForm(Vertex::FArc, false));
        ASSERT_TRUE(arc->setCenter(Dim(400), Dim(300), true, nullptr, false));
        Path path(1);
        drawn->getSmPath()->convertToOld(&path);
        auto* traced = new Carving(b, TopFace, &path, Dim(path.minX()), Dim(path.minY()),
            Dim(path.maxX() - path.minX()), Dim(path.maxY() - path.minY()), false);
        ASSERT_FALSE(traced->closed);
        traced->setSelected(true, false);
    }
    DocumentPathOffset host(&doc);
    const auto top = [&] { return b->nodes(TopFace).size(); };
    // The radii of the offset's tool path about the half circle's centre.
    const auto radii = [&](double* lo, double* hi) {
        auto* made = static_cast<Carving*>(b->nodeAt(TopFace, 0));
        ASSERT_EQ(made->type, Carving::PathCarving);
        ASSERT_EQ(made->toolPaths.count(), 1);
        *lo = 1e300;
        *hi = 0;
        PathIterator it(made->toolPaths.at(0));
        double x, y;
        for (bool more = it.first(x, y); more; more = it.next(x, y)) {
            *lo = std::min(*lo, std::hypot(x - 400, y - 300));
            *hi = std::max(*hi, std::hypot(x - 400, y - 300));
        }
    };
    // The fit's half cell and the grid's rounding of the offset.
    const double tolerance = SmCurve::fitTolerance + std::sqrt(0.5);

    auto* d = new PathOffsetDialog(&host);
    d->start();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    // One inch outward: the half circle of radius 1.5 in.
    ASSERT_EQ(top(), 2);
    EXPECT_FALSE(d->noteLabel->isVisible());
    double lo = 0, hi = 0;
    radii(&lo, &hi);
    EXPECT_NEAR(lo, 192, tolerance);
    EXPECT_NEAR(hi, 192, tolerance);
    picture(*d, QStringLiteral("dialogs-path-offset-path-carving"));
    // One inch toward the centre: nothing there.
    QTest::mouseClick(d->flipButton, Qt::LeftButton);
    EXPECT_EQ(top(), 1) << "no empty carving";
    EXPECT_TRUE(d->noteLabel->isVisible());
    picture(*d, QStringLiteral("dialogs-path-offset-path-carving-past-its-centre"));
    // A quarter inch toward the centre: the half circle of a quarter inch.
    d->distanceBox->selectAll();
    QTest::keyClicks(d->distanceBox, QStringLiteral("0.25"));
    QTest::keyClick(d->distanceBox, Qt::Key_Return);
    ASSERT_EQ(top(), 2);
    EXPECT_FALSE(d->noteLabel->isVisible());
    radii(&lo, &hi);
    EXPECT_NEAR(lo, 32, tolerance);
    EXPECT_NEAR(hi, 32, tolerance);
    QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(top(), 2);
}
