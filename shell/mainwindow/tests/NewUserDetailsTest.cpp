// Details a new user meets on the canvas and in the property bar, through
// the real window: a line ended with a double click, the size fields beside
// the canvas's labels, a paste, the Carving menu for a relief and the
// envelope editor's first picture.
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/widgets/tests/ShellTestUtil.h"
#include "views/board/BoardWin.h"

#include <QLineF>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

QList<Carving*> carvingsOf(Board* b)
{
    QList<Carving*> list;
    CarvingIterator it(b->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        list << c;
    return list;
}

// The corner points of an outline, in order.
QList<QPointF> cornersOf(Carving* c)
{
    QList<QPointF> points;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::VDimension)
            points << QPointF(v->x().value(), v->y().value());
    return points;
}

// A new 12 x 8 inch board at a new board's resolution, shown.
BoardWin* newBoard(Window& t)
{
    return showNew(t, std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, QString()));
}

} // namespace

TEST(NewUser, ConnectedLinesEndedWithADoubleClickHaveNoEmptySegment)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = newBoard(t);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.drawingMenu->menuAction(), t.w.connectedToolAction}));
    const QPoint a = pixelOf(canvas, b, 2 * 128, 2 * 128, 2), m = pixelOf(canvas, b, 6 * 128, 2 * 128, 2),
                 z = pixelOf(canvas, b, 6 * 128, 5 * 128, 2);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, a);
    QTest::mouseMove(canvas, m);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, m);
    // The last point placed with a double click, as a user ends a line:
    // through the window system, which makes the second press a double
    // click.
    QTest::mouseMove(canvas, z);
    QTest::mouseDClick(t.w.windowHandle(), Qt::LeftButton, {}, canvas->mapTo(&t.w, z));
    QTest::qWait(100);
    const QList<Carving*> made = carvingsOf(b);
    ASSERT_EQ(made.size(), 1);
    const QList<QPointF> corners = cornersOf(made[0]);
    ASSERT_EQ(corners.size(), 3) << "three corners, no second one on the last";
    for (int i = 1; i < corners.size(); ++i)
        EXPECT_GT(QLineF(corners[i - 1], corners[i]).length(), 64) << i;
    // The line is finished: a click elsewhere does not go on with it.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, pixelOf(canvas, b, 9 * 128, 6 * 128, 2));
    EXPECT_EQ(cornersOf(made[0]).size(), 3);
    shelltest::screenshot(&t.w, QStringLiteral("new-user-connected-lines"));
}
