// Details a new user meets on the canvas and in the property bar, through
// the real window: a line ended with a double click, the size fields beside
// the canvas's labels, a paste, the Carving menu for a relief, the
// envelope editor's first picture and the path offset of a drawn L.
#include "curves/SmCurve.h"
#include "curves/path/SmPath.h"
#include "dialogs/layout/PathOffsetDialog.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/board/ProjectFile.h"
#include "model/document/DocumentController.h"
#include "modifiers/envelope/Envelope.h"
#include "modifiers/ui/envelope/EnvelopeEditWidget.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "widgets/FractionEdit.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "views/board/BoardWin.h"

#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QActionGroup>
#include <QComboBox>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>

using namespace shelltest;

namespace {

QStringList namesOf(const QList<Carving*>& carvings)
{
    QStringList names;
    for (Carving* c : carvings)
        names << c->name();
    return names;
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

// The showcase opened in the window, with nothing selected.
BoardWin* openShowcase(Window& t)
{
    BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Showcase.mpc")));
    if (canvas)
        canvas->board()->clearSelected();
    return canvas;
}

// A click on the board at (x, y) inches of its top face, as a user picks a
// carving there.
void clickAt(BoardWin* canvas, double x, double y)
{
    QTest::mouseClick(canvas, Qt::LeftButton, {}, pixelOf(canvas, canvas->board(), x * 128, y * 128, 1));
}

// A new 12 x 8 inch board at a new board's resolution, shown.
BoardWin* newBoard(Window& t)
{
    return showNew(t, std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, QString()));
}

// Three connected lines' points clicked on the board (in inches) with the
// Drawing menu's connected lines tool, the last placed with a double click
// as a user ends a line: through the window system, which makes the second
// press a double click. `step` is passed to pixelOf. True once the outline
// is on the board.
bool drawThreePoints(Window& t, BoardWin* canvas, const QList<QPointF>& inches, int step)
{
    if (inches.size() != 3
        || !chooseFromMenus(t.w, {t.w.drawingMenu->menuAction(), t.w.connectedToolAction}))
        return false;
    const qsizetype before = topFaceCarvings(canvas->board()).size();
    QList<QPoint> at;
    for (const QPointF& p : inches)
        at << pixelOf(canvas, canvas->board(), p.x() * 128, p.y() * 128, step);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at[0]);
    QTest::mouseMove(canvas, at[1]);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at[1]);
    QTest::mouseMove(canvas, at[2]);
    QTest::mouseDClick(t.w.windowHandle(), Qt::LeftButton, {}, canvas->mapTo(&t.w, at[2]));
    return waitFor([&] { return topFaceCarvings(canvas->board()).size() == before + 1; }, 60000);
}

} // namespace

// A line ended with a double click, at a new point or on the point placed
// last (clicked once, then double-clicked there): no second point on the
// last one, so no segment of no length and no "0.0" label.
TEST(NewUser, ConnectedLinesEndedWithADoubleClickHaveNoEmptySegment)
{
    SKIP_WITHOUT_X();
    for (const bool onLastPoint : {false, true}) {
        SCOPED_TRACE(onLastPoint ? "double click on the last point" : "double click at a new point");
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
        QTest::mouseMove(canvas, z);
        if (onLastPoint)
            QTest::mouseClick(canvas, Qt::LeftButton, {}, z);
        // The double click through the window system, which makes the
        // second press a double click.
        QTest::mouseDClick(t.w.windowHandle(), Qt::LeftButton, {}, canvas->mapTo(&t.w, z));
        ASSERT_TRUE(waitFor([&] { return topFaceCarvings(b).size() == 1; }));
        Carving* made = topFaceCarvings(b)[0];
        const QList<QPointF> corners = cornersOf(made);
        ASSERT_EQ(corners.size(), 3) << "three corners, no second one on the last";
        for (int i = 1; i < corners.size(); ++i)
            EXPECT_GT(QLineF(corners[i - 1], corners[i]).length(), 64) << i;
        frameOf(canvas);
        for (const auto& l : canvas->labels())
            EXPECT_NE(l.text, QStringLiteral("0.0")) << "a label of an empty segment";
        // The line is finished: a click elsewhere does not go on with it.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, pixelOf(canvas, b, 9 * 128, 6 * 128, 2));
        EXPECT_EQ(cornersOf(made).size(), 3);
        shelltest::screenshot(&t.w, onLastPoint ? QStringLiteral("new-user-connected-lines-ended-on-last-point")
                                                : QStringLiteral("new-user-connected-lines"));
    }
}

TEST(NewUser, TheSizeFieldsSayWhatTheCanvasLabelsSay)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = newBoard(t);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    // A rectangle dragged out between two points that fall between cells.
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.drawingMenu->menuAction(), t.w.rectangleToolAction}));
    const QPoint a = pixelOf(canvas, b, 3.1 * 128, 2.3 * 128, 1), z = pixelOf(canvas, b, 5.85 * 128, 3.95 * 128, 1);
    QTest::mousePress(canvas, Qt::LeftButton, {}, a);
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(canvas, a + (z - a) * i / 8);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, z);
    waitFor([&] { return topFaceCarvings(b).size() == 1; });
    ASSERT_EQ(topFaceCarvings(b).size(), 1);
    Carving* rectangle = topFaceCarvings(b)[0];
    ASSERT_TRUE(rectangle->isSelected());
    frameOf(canvas);
    QStringList labels;
    for (const auto& l : canvas->labels())
        labels << l.text;
    const QString width = t.w.carvingWidthBox->text(), height = t.w.carvingHeightBox->text();
    shelltest::screenshot(&t.w, QStringLiteral("new-user-size-fields-and-labels"));
    EXPECT_TRUE(labels.contains(width)) << width.toStdString() << " not among " << labels.join(", ").toStdString();
    EXPECT_TRUE(labels.contains(height)) << height.toStdString() << " not among " << labels.join(", ").toStdString();
    // Spelt out from the corners, in inches to three places.
    const QList<QPointF> corners = cornersOf(rectangle);
    ASSERT_EQ(corners.size(), 4);
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const QPointF& p : corners) {
        x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
    }
    EXPECT_EQ(width, QString::number((x1 - x0) / 128, 'f', 3));
    EXPECT_EQ(height, QString::number((y1 - y0) / 128, 'f', 3));
}

TEST(NewUser, PastedCarvingsAreNamedAsCopies)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShowcase(t);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    Carving* border = topFaceCarving(b, QStringLiteral("Border"));
    ASSERT_TRUE(border);
    // The border chosen with a click on its line, copied and pasted twice
    // through the Edit menu.
    clickAt(canvas, 7, 1.25);
    ASSERT_TRUE(border->isSelected());
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editCopyAction}));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editPasteAction}));
    QStringList names = namesOf(topFaceCarvings(b));
    EXPECT_EQ(names.count(QStringLiteral("Border")), 1) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Border copy"))) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Border copy 2"))) << names.join(", ").toStdString();
    EXPECT_FALSE(border->isSelected()) << "the pasted copy is the selection";
    // One step each: Undo takes the last paste away, copy and all.
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editUndoAction}));
    names = namesOf(topFaceCarvings(b));
    EXPECT_FALSE(names.contains(QStringLiteral("Border copy 2")));
    EXPECT_TRUE(names.contains(QStringLiteral("Border copy")));
}

TEST(NewUser, TheFeatherMenuOffersItsChoicesForARelief)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShowcase(t);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    // The rosette (a relief, which can be feathered) chosen with a click.
    clickAt(canvas, 4, 4.5);
    Carving* rosette = topFaceCarving(b, QStringLiteral("Rosette"));
    ASSERT_TRUE(rosette && rosette->isSelected());
    ASSERT_TRUE(rosette->canFeather());
    // Carving > Feather > 1/4 inch, as a user picks it.
    QMenuBar* bar = t.w.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(t.w.carvingMenu->menuAction()).center());
    ASSERT_TRUE(waitFor([&] { return t.w.carvingMenu->isVisible(); }));
    QAction* feather = t.w.featherMenu->menuAction();
    ASSERT_TRUE(feather->isEnabled());
    const QPoint at = t.w.carvingMenu->actionGeometry(feather).center();
    QTest::mouseMove(t.w.carvingMenu, at);
    QTest::mouseClick(t.w.carvingMenu, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitFor([&] { return t.w.featherMenu->isVisible(); }));
    for (QAction* a : t.w.featherMenu->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString() << " offered but off";
    shelltest::screenshot(t.w.featherMenu, QStringLiteral("new-user-feather-menu-for-a-relief"));
    const QPoint quarter = t.w.featherMenu->actionGeometry(t.w.FeatherQuarterInchAction).center();
    QTest::mouseMove(t.w.featherMenu, quarter);
    QTest::mouseClick(t.w.featherMenu, Qt::LeftButton, {}, quarter);
    EXPECT_NEAR(double(rosette->feather), b->unitsPerInch / 4.0, 0.01);
    // A carving that cannot be feathered: the entry is off and opens nothing.
    b->clearSelected();
    clickAt(canvas, 7, 1.25);
    Carving* border = topFaceCarving(b, QStringLiteral("Border"));
    ASSERT_TRUE(border && border->isSelected());
    EXPECT_EQ(feather->isEnabled(), border->canFeather()) << border->name().toStdString();
}

TEST(NewUser, TheEnvelopeEditorShowsTheReliefFromTheStart)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShowcase(t);
    ASSERT_TRUE(canvas);
    clickAt(canvas, 4, 4.5);
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.carvingMenu->menuAction(), t.w.editEnvelopeAction}));
    EnvelopeEditWidget* panel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (panel = t.w.findChild<EnvelopeEditWidget*>()) != nullptr; }));
    GLWin* view = panel->canvas();
    // The view's frame once the envelope's board is carved and drawn.
    const auto finished = [&] {
        waitFor([&] {
            return panel->envelope()->board()->hasMaps() && view->presentedFrames() > 0 && !view->refinePending();
        });
        QCoreApplication::processEvents();
        waitFor([&] { return !view->refinePending(); });
        return view->grabFramebuffer();
    };
    const QImage first = finished();
    // Carved into the envelope's board already.
    Board* eb = panel->envelope()->board();
    ASSERT_TRUE(eb->hasMaps());
    int deep = 0;
    for (int j = 0; j < eb->faceHeight(TopFace); ++j)
        for (int i = 0; i < eb->faceWidth(TopFace); ++i)
            deep += eb->depthRow(TopFace, j)[i] != 0;
    EXPECT_GT(deep, eb->faceWidth(TopFace) * eb->faceHeight(TopFace) / 10);
    shelltest::screenshot(&t.w, QStringLiteral("new-user-envelope-editor-opened"));
    // Preview adds nothing to what the editor showed: the relief was there.
    QTest::mouseClick(panel->previewButton, Qt::LeftButton);
    const QImage previewed = finished();
    shelltest::screenshot(&t.w, QStringLiteral("new-user-envelope-editor-previewed"));
    int differing = 0;
    for (int y = 0; y < first.height(); y += 2)
        for (int x = 0; x < first.width(); x += 2)
            differing += first.pixel(x, y) != previewed.pixel(x, y);
    EXPECT_LT(differing, first.width() * first.height() / 4 / 100) << "the relief showed only after Preview";
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

double segmentDistance(QPointF q, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(q - a, d) / len2, 0.0, 1.0) : 0.0;
    return QLineF(q, a + t * d).length();
}

// How near the carving's outline curve (sampled every hundredth of a cell)
// comes to the polyline through the points.
double nearestApproach(Carving* c, const QList<QPointF>& outline)
{
    double nearest = 1e300;
    SmPath* path = c->getSmPath();
    for (const SmCurve* curve : path ? path->curves() : std::vector<SmCurve*>()) {
        const int n = std::max(2, int(curve->length() * 100));
        for (int k = 0; k <= n; ++k) {
            double x = 0, y = 0;
            if (!curve->evaluatePt(curve->startParam() + (curve->endParam() - curve->startParam()) * k / n, x, y))
                continue;
            for (int i = 1; i < outline.size(); ++i)
                nearest = std::min(nearest, segmentDistance(QPointF(x, y), outline[i - 1], outline[i]));
        }
    }
    return nearest;
}

} // namespace

// An L drawn on a new board with legs of 2 and 3 inches, offset inside by
// Path Offset: past the short leg the offset keeps the distance from the
// whole L (its nearest approach once fell to a tenth of it), and where
// nothing keeps it the dialog says so.
TEST(NewUser, APathOffsetOfADrawnLKeepsTheDistanceOrSaysThereIsNone)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = newBoard(t);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    ASSERT_TRUE(drawThreePoints(t, canvas, {{2, 2}, {2, 4}, {5, 4}}, 1));
    ASSERT_EQ(topFaceCarvings(b).size(), 1);
    Carving* ell = topFaceCarvings(b)[0];
    const QList<QPointF> corners = cornersOf(ell);
    ASSERT_EQ(corners.size(), 3);
    // Legs of 2 and 3 inches, as near as the clicks fall.
    EXPECT_NEAR(QLineF(corners[0], corners[1]).length(), 256, 3);
    EXPECT_NEAR(QLineF(corners[1], corners[2]).length(), 384, 3);
    ell->setSelected(true, false);

    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.toolsMenu->menuAction(), t.w.pathOffsetAction}));
    auto* dialog = t.w.findChild<PathOffsetDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const struct
    {
        const char* typed;
        double cells; // the distance as the board takes it
        bool made;
    } cases[] = {{"2.2", 282, true}, {"2.5", 320, true}, {"3.5", 448, false}, {"1.9", 243, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialog->distanceBox->setFocus();
        dialog->distanceBox->selectAll();
        QTest::keyClicks(dialog->distanceBox, QLatin1String(c.typed));
        QTest::keyClick(dialog->distanceBox, Qt::Key_Return);
        const QList<Carving*> carvings = topFaceCarvings(b);
        EXPECT_EQ(dialog->noteLabel->isVisible(), !c.made) << dialog->noteLabel->text().toStdString();
        if (!c.made) {
            EXPECT_TRUE(dialog->noteLabel->text().startsWith(QStringLiteral("Nothing to carve")));
            EXPECT_EQ(carvings.size(), 1) << "no empty carving";
            shelltest::screenshot(dialog, QStringLiteral("new-user-path-offset-of-an-l-none"));
            continue;
        }
        ASSERT_EQ(carvings.size(), 2);
        Carving* made = carvings[0] == ell ? carvings[1] : carvings[0];
        const double nearest = nearestApproach(made, corners);
        EXPECT_GE(nearest, c.cells - 0.01) << "nearest approach " << nearest / c.cells << " of the distance";
        shelltest::screenshot(&t.w, QStringLiteral("new-user-path-offset-of-an-l-%1").arg(QLatin1String(c.typed)));
    }
    QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(topFaceCarvings(b).size(), 2);
}

namespace {

// The nearest and farthest that the carving's outline curve (sampled every
// tenth of a cell) comes to the closed polygon through the points.
std::pair<double, double> distanceRange(Carving* c, const QList<QPointF>& polygon)
{
    double nearest = 1e300, farthest = 0;
    SmPath* path = c->getSmPath();
    for (const SmCurve* curve : path ? path->curves() : std::vector<SmCurve*>()) {
        const int n = std::max(2, int(curve->length() * 10));
        for (int k = 0; k <= n; ++k) {
            double x = 0, y = 0;
            if (!curve->evaluatePt(curve->startParam() + (curve->endParam() - curve->startParam()) * k / n, x, y))
                continue;
            double d = 1e300;
            for (qsizetype i = 0; i < polygon.size(); ++i)
                d = std::min(d, segmentDistance(QPointF(x, y), polygon[i], polygon[(i + 1) % polygon.size()]));
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
    }
    return {nearest, farthest};
}

Carving* closedOutline(Board* b, const QList<QPointF>& cells)
{
    auto* c = new Carving(b, TopFace, Carving::VectorOutline);
    for (const QPointF& p : cells)
        c->addVertex(Dim(p.x()), Dim(p.y()), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    c->setAutoClose(true);
    return c;
}

} // namespace

// Path Offset of closed outlines, through the window and read back from
// the saved project: a 1.718 inch square offset inside by the dialog's
// 1 inch has no offset and says so, adding nothing; inside by half an inch
// and outside by an inch it has one; an L whose cut-off corner is narrower
// than twice the distance falls into one carving per arm. Every point of
// every offset lies at the distance from the whole outline.
TEST(NewUser, APathOffsetOfAClosedOutlineKeepsTheDistanceOrSaysThereIsNone)
{
    SKIP_WITHOUT_X();
    Window t;
    // Drawn so that the dialog's own side is the inside.
    const QList<QPointF> square = {{128, 128}, {128, 348}, {348, 348}, {348, 128}};
    QList<QPointF> ell;
    for (QPointF p : QList<QPointF>{{0, 320}, {0, 768}, {256, 768}, {256, 256}, {768, 256}, {768, 0}, {320, 0}})
        ell << p + QPointF(640, 128);
    const QString path = t.home.path(QStringLiteral("outlines.mpc"));
    {
        Board b(128, 12 * 128, 8 * 128, 96, Inches, QStringLiteral("outlines"));
        closedOutline(&b, square)->setName(QStringLiteral("Square"));
        closedOutline(&b, ell)->setName(QStringLiteral("Ell"));
        QString why;
        ASSERT_TRUE(ProjectFile::save(b, path, &why)) << why.toStdString();
    }
    BoardWin* canvas = openShown(t, path);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    ASSERT_EQ(topFaceCarvings(b).size(), 2);

    // The dialog opened on the named outline, after `act` on it; what its
    // note says, whether it was kept with OK.
    // The drawn outline is the carving whose corners are its points.
    const auto outlineOf = [&](const QList<QPointF>& polygon) -> Carving* {
        for (Carving* c : topFaceCarvings(b)) {
            const QList<QPointF> cs = cornersOf(c);
            const auto near = [&](QPointF p) {
                return std::any_of(cs.begin(), cs.end(), [&](QPointF q) { return QLineF(p, q).length() < 0.5; });
            };
            if (cs.size() == polygon.size() && std::all_of(polygon.begin(), polygon.end(), near))
                return c;
        }
        return nullptr;
    };
    const auto offset = [&](const QList<QPointF>& polygon, const std::function<void(PathOffsetDialog*)>& act) {
        b->clearSelected();
        Carving* outline = outlineOf(polygon);
        EXPECT_TRUE(outline);
        if (!outline)
            return QStringLiteral("no outline");
        outline->setSelected(true, false);
        // The window takes up the new selection on its next look at it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return t.w.pathOffsetAction->isEnabled(); }, 60000));
        EXPECT_TRUE(chooseFromMenus(t.w, {t.w.toolsMenu->menuAction(), t.w.pathOffsetAction}));
        auto* dialog = t.w.findChild<PathOffsetDialog*>();
        EXPECT_TRUE(dialog && QTest::qWaitForWindowExposed(dialog));
        if (!dialog)
            return QString();
        act(dialog);
        const QString note = dialog->noteLabel->isVisible() ? dialog->noteLabel->text() : QString();
        QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return note;
    };
    const auto typeDistance = [](PathOffsetDialog* d, const char* typed) {
        d->distanceBox->setFocus();
        d->distanceBox->selectAll();
        QTest::keyClicks(d->distanceBox, QLatin1String(typed));
        QTest::keyClick(d->distanceBox, Qt::Key_Return);
    };
    const auto roundJoins = [](PathOffsetDialog* d) {
        d->filletBox->setFocus();
        while (d->filletBox->currentText() != QLatin1String("Radius") && d->filletBox->currentIndex() < 2)
            QTest::keyClick(d->filletBox, Qt::Key_Down);
    };

    // The dialog's own distance, 1 inch, inside: none.
    const QString none = offset(square, [&](PathOffsetDialog* d) {
        EXPECT_EQ(d->distanceBox->text(), QStringLiteral("1"));
        shelltest::screenshot(d, QStringLiteral("new-user-path-offset-of-a-square-none"));
    });
    EXPECT_TRUE(none.startsWith(QStringLiteral("Nothing to carve"))) << none.toStdString();
    EXPECT_EQ(topFaceCarvings(b).size(), 2) << "no carving added";
    // Half an inch inside; an inch outside with round joins.
    EXPECT_EQ(offset(square, [&](PathOffsetDialog* d) { typeDistance(d, "0.5"); }), QString());
    EXPECT_EQ(offset(square,
                     [&](PathOffsetDialog* d) {
                         QTest::mouseClick(d->flipButton, Qt::LeftButton);
                         roundJoins(d);
                     }),
              QString());
    // The L 0.6 inch inside (77 cells; 136 cells are left across its
    // corner), with round joins.
    EXPECT_EQ(offset(ell,
                     [&](PathOffsetDialog* d) {
                         roundJoins(d);
                         typeDistance(d, "0.6");
                     }),
              QString());
    EXPECT_EQ(topFaceCarvings(b).size(), 6);
    shelltest::screenshot(&t.w, QStringLiteral("new-user-path-offset-of-closed-outlines"));
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.fileSaveAction}));

    QString why;
    const std::unique_ptr<Board> saved = ProjectFile::load(path, &why);
    ASSERT_TRUE(saved) << why.toStdString();
    const QList<Carving*> carvings = topFaceCarvings(saved.get());
    ASSERT_EQ(carvings.size(), 6);
    int inside = 0, outside = 0, arms = 0;
    for (Carving* c : carvings) {
        if (c->name() != QLatin1String("Offset"))
            continue;
        EXPECT_TRUE(c->autoClose);
        const auto [nearSquare, farSquare] = distanceRange(c, square);
        const auto [nearEll, farEll] = distanceRange(c, ell);
        if (nearSquare < nearEll) {
            const bool in = nearSquare < 100;
            (in ? inside : outside) += 1;
            EXPECT_NEAR(nearSquare, in ? 64 : 128, 0.5);
            EXPECT_NEAR(farSquare, in ? 64 : 128, 0.5);
        } else {
            ++arms;
            EXPECT_NEAR(nearEll, 77, 0.5);
            EXPECT_NEAR(farEll, 77, 0.5);
        }
    }
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(arms, 2);
}
