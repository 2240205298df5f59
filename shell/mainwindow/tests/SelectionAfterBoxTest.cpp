// The canvas shows the selection as it is once a message box closes: the
// checks behind a box select what they name (the carvings too deep to
// carve, the carving a compile failed on), and the handles must follow at
// once, not at the next zoom.
#include "bits/StandardBits.h"
#include "machine/card/FlashFs.h"
#include "machineroads/upload/CardRoads.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "shell/mainwindow/tests/CardImage.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "views/board/BoardWin.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// The canvas's finished frame, as the screen shows it now.
QImage shownFrame(BoardWin* canvas)
{
    waitFor(
        [&] {
            return canvas->document()->isRenderCurrent() && canvas->presentedFrames() > 0
                && !canvas->refinePending();
        },
        testutil::patience);
    return canvas->grabFramebuffer();
}

// The frame the canvas draws when made to draw again.
QImage redrawnFrame(BoardWin* canvas)
{
    canvas->updateGL();
    return shownFrame(canvas);
}

Carving* named(Board* b, const QString& name)
{
    CarvingIterator it(b->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        if (c->name() == name)
            return c;
    return nullptr;
}

// The colour of the frame's pixel nearest to board point (x, y).
QRgb pixelAt(BoardWin* canvas, const QImage& frame, double x, double y)
{
    const QPoint p = pixelOf(canvas, canvas->board(), x, y, 2);
    const qreal r = frame.devicePixelRatio();
    return frame.pixel(int(p.x() * r), int(p.y() * r));
}

// A carving of straight lines through the points (board cells).
Carving* lines(
    Board* b, const QString& name, std::initializer_list<std::pair<double, double>> points, bool closed)
{
    auto* c = new Carving(b, TopFace, Carving::VectorOutline);
    c->setName(name);
    for (auto [x, y] : points)
        c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    c->setAutoClose(closed);
    c->setDirty();
    return c;
}

// Upload chosen in the window, every box it shows answered: their captions.
QStringList uploadAnswered(MainForm& w)
{
    RealBoxes boxes;
    w.fileUploadAction->setEnabled(true);
    w.fileUploadAction->trigger();
    return boxes.captions;
}

} // namespace

TEST(FirstUse, TheHandlesFollowTheSelectionABoxNamed)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Showcase.mpc")));
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    const int cpi = b->upm;
    Carving* cutOut = named(b, QStringLiteral("Cut-out"));
    Carving* border = named(b, QStringLiteral("Border"));
    ASSERT_TRUE(cutOut && border && border->cut);
    const QImage plain = shownFrame(canvas);

    // The cut-out selected with a click on its outline.
    const QPoint onCutOut = pixelOf(canvas, b, 6 * cpi, 0.75 * cpi);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, onCutOut);
    ASSERT_TRUE(waitFor([&] { return cutOut->isSelected(); }));
    const QImage cutOutSelected = shownFrame(canvas);

    // The border cut deeper than its bit reaches, then Upload: the check
    // selects the border and says so in a box.
    canvas->document()->edit(QStringLiteral("Depth"), [&] { return border->cut->setDepth(Dim(0.7 * cpi)); });
    const QImage deepened = shownFrame(canvas);
    ASSERT_EQ(uploadAnswered(t.w), QStringList(QStringLiteral("Carvings Too Deep")));
    ASSERT_TRUE(border->isSelected());
    ASSERT_FALSE(cutOut->isSelected());
    // The frame once it shows the new selection's handles (or the wait's
    // limit, when it never does).
    QImage shown;
    waitFor([&] {
        shown = shownFrame(canvas);
        return pixelAt(canvas, shown, 1.75 * cpi, 1.25 * cpi) != pixelAt(canvas, deepened, 1.75 * cpi, 1.25 * cpi);
    });
    shelltest::screenshot(&t.w, QStringLiteral("first-use-handles-after-box"));

    // The border's corner shows a handle, the cut-out's corner none.
    EXPECT_NE(
        pixelAt(canvas, shown, 1.75 * cpi, 1.25 * cpi), pixelAt(canvas, deepened, 1.75 * cpi, 1.25 * cpi))
        << "no handle on the border";
    EXPECT_NE(pixelAt(canvas, cutOutSelected, 1.25 * cpi, 0.75 * cpi),
        pixelAt(canvas, plain, 1.25 * cpi, 0.75 * cpi));
    EXPECT_EQ(pixelAt(canvas, shown, 1.25 * cpi, 0.75 * cpi), pixelAt(canvas, plain, 1.25 * cpi, 0.75 * cpi))
        << "the cut-out's handle stayed";
    // And the picture is the one a fresh draw gives.
    EXPECT_TRUE(shown == redrawnFrame(canvas));
}

TEST(FirstUse, TheHandlesFollowTheCarvingAFailedCompileNamed)
{
    // A groove 260 cells (about two inches) deep with a long ballnose on a
    // board three inches thick: within the bit's reach, so the checks pass,
    // but deeper than a cut program holds. The compile names and selects it.
    SKIP_WITHOUT_X();
    initStandardBits();
    CardImage card;
    ASSERT_TRUE(card.ready);
    Window t;
    const int cpi = 128;
    auto made = std::make_unique<Board>(cpi, 12 * cpi, 8 * cpi, 3 * cpi, Inches, QStringLiteral("Deep"));
    Carving* frame = lines(made.get(), QStringLiteral("Frame"),
        {{1.0 * cpi, 1.0 * cpi}, {11.0 * cpi, 1.0 * cpi}, {11.0 * cpi, 7.0 * cpi}, {1.0 * cpi, 7.0 * cpi}},
        true);
    Carving* groove = lines(
        made.get(), QStringLiteral("Groove"), {{3.0 * cpi, 4.0 * cpi}, {9.0 * cpi, 4.0 * cpi}}, false);
    groove->cut->setBit(bn8_long);
    groove->cut->setDepth(Dim(260));
    BoardWin* canvas = showNew(t, std::move(made));
    ASSERT_TRUE(canvas);
    const QImage plain = shownFrame(canvas);

    QTest::mouseClick(canvas, Qt::LeftButton, {}, pixelOf(canvas, canvas->board(), 6 * cpi, 1 * cpi));
    ASSERT_TRUE(waitFor([&] { return frame->isSelected(); }));
    ASSERT_NE(
        pixelAt(canvas, shownFrame(canvas), 1 * cpi, 1 * cpi), pixelAt(canvas, plain, 1 * cpi, 1 * cpi));
    ASSERT_EQ(uploadAnswered(t.w), QStringList(QStringLiteral("Project Error")));
    ASSERT_TRUE(groove->isSelected());
    ASSERT_FALSE(frame->isSelected());
    QImage shown;
    waitFor([&] {
        shown = shownFrame(canvas);
        return pixelAt(canvas, shown, 3 * cpi, 4 * cpi) != pixelAt(canvas, plain, 3 * cpi, 4 * cpi);
    });
    shelltest::screenshot(&t.w, QStringLiteral("first-use-handles-after-failed-compile"));
    EXPECT_NE(pixelAt(canvas, shown, 3 * cpi, 4 * cpi), pixelAt(canvas, plain, 3 * cpi, 4 * cpi))
        << "no handle on the groove";
    EXPECT_EQ(pixelAt(canvas, shown, 1 * cpi, 1 * cpi), pixelAt(canvas, plain, 1 * cpi, 1 * cpi))
        << "the frame's handle stayed";
    EXPECT_TRUE(shown == redrawnFrame(canvas));
}
