// What the import window shows of drawings that ordinary programs write,
// opened through the start page under a virtual X server: drawings less
// than a unit wide or high fill the view and come back with Zoom To Window;
// every line of a large drawing is drawn, frame after frame, and a frame
// is not drawn again for the changes it already shows; drawings with
// the writer's standard styles, slightly bent segments and unclamped
// splines open whole.
// The independent writer's drawings come from tests/data (or, for the run
// that writes them afresh, from QEL_DXF_EZDXF_DIR).
#include "dxf/convert/DXFPieceGen.h"
#include "dxf/reader/tests/ImportedDrawing.h"
#include "dxf/reader/tests/WrittenTurns.h"
#include "dxf/ui/DXFWin.h"
#include "dxf/ui/tests/ImportWindow.h"
#include "dxf/workspace/DXFModel.h"
#include "foundation/ui/FileChoice.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "views/area/ViewArea.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace dxf;
using dxftest::Boxes;
using dxftest::clickStartLink;
using dxftest::screenshot;
using dxftest::Window;

namespace {

// Opens the file as the user does: the start page's import button, then
// the file in the file dialog.
void importThroughStartPage(Window& t, const QString& path)
{
    ScriptedFileChooser chooser({path});
    clickStartLink(t.d, "#import");
}

// Waits until a frame drawn to its end after `before` were shown, with no
// redraw asked for or under way (a first frame may be of a size the window
// has left behind), and gives the view's picture of it.
QImage nextFrame(DXFWin* view, int before)
{
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return view->presentedFrames() > before && !view->drawingNow() && !view->refinePending()
                && !view->viewDirty();
        },
        60000));
    return view->grab().toImage();
}

// How strongly a pixel shows the selection's red over white: the lines are
// antialiased, so a thin one lends a row only part of its colour.
int redness(QRgb c)
{
    return qRed(c) - std::max(qGreen(c), qBlue(c));
}

// The box of the pixels that show the selected shapes.
QRect redBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (redness(image.pixel(x, y)) > 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The drawing fills much of the view: at least half its width or height.
bool fillsTheView(const QRect& shown, const QImage& image)
{
    return shown.width() >= image.width() / 2 || shown.height() >= image.height() / 2;
}

void wheel(DXFWin* view, int delta)
{
    const QPoint p(view->width() / 2, view->height() / 2);
    QWheelEvent e(QPointF(p), QPointF(view->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &e);
}

} // namespace

TEST(DXFWindowDrawings, DrawingsUnderAUnitFillTheViewAndZoomToWindowBringsThemBack)
{
    SKIP_WITHOUT_OPENGL();
    // A 0.5 by 0.3 inch triangle, a line along each axis, a 10 by 0.01 line.
    for (const char* name : {"ezdxf/small-triangle.dxf", "ezdxf/line-across.dxf", "ezdxf/line-up.dxf",
                             "ezdxf/thin-line.dxf"}) {
        SCOPED_TRACE(name);
        Window t;
        importThroughStartPage(t, dxftest::fixture(name));
        ASSERT_NE(t.d.model(), nullptr);
        EXPECT_TRUE(t.boxes.shown.isEmpty()) << t.boxes.shown.join('\n').toStdString();
        DXFWin* view = t.d.view();
        EXPECT_GT(view->viewScale(), 0);
        const QImage opened = nextFrame(view, 0);
        const QRect shown = redBox(opened);
        EXPECT_TRUE(fillsTheView(shown, opened)) << shown.width() << " x " << shown.height();
        // Zoomed far out the drawing shrinks to a speck; Zoom To Window
        // fills the view with it again.
        for (int i = 0; i < 12; ++i)
            wheel(view, 120);
        const QRect speck = redBox(nextFrame(view, view->presentedFrames()));
        EXPECT_LT(std::max(speck.width(), speck.height()), std::max(shown.width(), shown.height()) / 4 + 2);
        const int before = view->presentedFrames();
        QTest::mouseClick(t.d.zoomToWindowButton, Qt::LeftButton);
        const QImage back = nextFrame(view, before);
        EXPECT_TRUE(fillsTheView(redBox(back), back));
        // The grid's label shows whole at the window's size, which a
        // drawing in inches (a longer label) did not.
        EXPECT_LE(QFontMetrics(view->gridLabelFont()).horizontalAdvance(view->gridLabel()), view->width() - 20)
            << view->gridLabel().toStdString();
        if (QLatin1String(name) == QLatin1String("ezdxf/small-triangle.dxf"))
            screenshot(&t.d, "dxf_window_small_triangle");
    }
}

namespace {

constexpr int rows = 50, perRow = 4000;
constexpr double spacing = 40;

// 50 rows of 4000 abutting unit segments, 40 units apart (several pixels in
// a large window), in file order: as 200,000 lines, or as 20,000 light
// polylines of 10 segments each (few enough shapes to be drawn antialiased,
// in several parts all the same).
QByteArray rowsDrawing(int segmentsPerShape)
{
    QByteArray bytes = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n1\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int r = 0; r < rows; ++r) {
        const QByteArray y = QByteArray::number(r * spacing);
        for (int i = 0; i < perRow; i += segmentsPerShape) {
            if (segmentsPerShape == 1) {
                bytes += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i) + "\n20\n" + y + "\n11\n"
                    + QByteArray::number(i + 1) + "\n21\n" + y + "\n";
                continue;
            }
            bytes += "0\nLWPOLYLINE\n8\n0\n90\n" + QByteArray::number(segmentsPerShape + 1) + "\n70\n0\n";
            for (int k = 0; k <= segmentsPerShape; ++k)
                bytes += "10\n" + QByteArray::number(i + k) + "\n20\n" + y + "\n";
        }
    }
    return bytes + "0\nENDSEC\n0\nEOF\n";
}

} // namespace

TEST(DXFWindowDrawings, EveryLineOfALargeDrawingIsDrawnInEveryFrame)
{
    SKIP_WITHOUT_OPENGL();
    // The drawing is drawn in parts with the window's events let through
    // between them; a run of shapes (or a part of the picture) left out is
    // a band of rows missing. Every row must show along its whole length,
    // in the first frame and in redraws.
    for (const int segments : {1, 10}) {
        SCOPED_TRACE(segments);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rows.dxf"));
        {
            const QByteArray bytes = rowsDrawing(segments);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        Window t;
        t.d.resize(1250, 1000);
        t.d.setProgressDelay(0);
        importThroughStartPage(t, path);
        ASSERT_NE(t.d.model(), nullptr);
        DXFWin* view = t.d.view();
        ASSERT_EQ(view->shapes().size(), size_t(rows * perRow / segments));
        // Rows far enough apart that one left out shows.
        ASSERT_GT(spacing * view->viewScale(), 3.5);
        // Each row's y (y down after the import's flip); along it every
        // column from its first to its last pixel must show the
        // selection's colour on that row or the one beside it.
        auto missingRows = [&](const QImage& image) {
            QStringList missing;
            for (int r = 0; r < rows; ++r) {
                const double y = (rows - 1 - r) * spacing;
                const QPoint a = view->screenCoord(DoublePoint(0, y)), b = view->screenCoord(DoublePoint(perRow, y));
                int shown = 0, columns = 0;
                for (int x = std::max(a.x() + 2, 0); x <= std::min(b.x() - 2, image.width() - 1); ++x, ++columns) {
                    int best = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        if (a.y() + dy >= 0 && a.y() + dy < image.height())
                            best = std::max(best, redness(image.pixel(x, a.y() + dy)));
                    shown += best > 30 ? 1 : 0;
                }
                if (columns < 100 || shown < columns * 98 / 100)
                    missing << QStringLiteral("%1 (%2 of %3)").arg(r).arg(shown).arg(columns);
            }
            return missing;
        };
        const QImage first = nextFrame(view, 0);
        EXPECT_EQ(missingRows(first).join(", ").toStdString(), "");
        first.save(QStringLiteral(QEL_SCREENSHOT_DIR "/dxf_window_rows_%1.png").arg(segments));
        for (int redraw = 0; redraw < 2; ++redraw) {
            const int before = view->presentedFrames();
            QTest::mouseClick(t.d.zoomToWindowButton, Qt::LeftButton);
            EXPECT_EQ(missingRows(nextFrame(view, before)).join(", ").toStdString(), "") << "redraw " << redraw;
        }
    }
}

// A frame shows every change asked for before it: the view's timer does
// not draw the whole drawing again after it. Opening a drawing asks for
// the fit and then draws the view's first frame at its size, in one turn of
// the window's events (a 100,000-line drawing was drawn twice, its time
// counted twice); a zoom followed at once by a frame for the window is the
// same.
TEST(DXFWindowDrawings, AFrameShowsTheChangesBeforeItAndIsNotDrawnAgain)
{
    SKIP_WITHOUT_OPENGL();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.dxf"));
    {
        const QByteArray bytes = rowsDrawing(10);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    Window t;
    importThroughStartPage(t, path);
    ASSERT_NE(t.d.model(), nullptr);
    DXFWin* view = t.d.view();
    nextFrame(view, 0);
    EXPECT_EQ(view->startedDraws(), 1);
    const int drawn = view->startedDraws();
    const int before = view->presentedFrames();
    for (int i = 0; i < 3; ++i)
        wheel(view, 120);
    QTest::mouseClick(t.d.zoomToWindowButton, Qt::LeftButton);
    // The window's own frame (as when it is uncovered) before the view's
    // timer comes round.
    view->updateGL();
    nextFrame(view, before);
    EXPECT_EQ(view->startedDraws(), drawn + 1);
    EXPECT_EQ(view->completeDraws(), 2);
}

TEST(DXFWindowDrawings, DrawingsOrdinaryProgramsWriteOpenWhole)
{
    SKIP_WITHOUT_OPENGL();
    // The writer's standard styles bring arrow blocks: the panel alone is
    // taken, at its size, without a word of anything left out (the metre
    // drawing's unit is a remark). Segments bent by float noise and
    // unclamped splines open without a box too; parts of ellipses taken
    // whole are a remark.
    const QString remark = "Import DXF File: The DXF file was imported. The report has remarks on how it was read.";
    const struct
    {
        const char* file;
        QStringList boxes;
        const char* label;
    } cases[] = {
        {"ezdxf/setup-panel-mm.dxf", {}, "1 Selected: 600.000 by 400.000 mm"},
        {"ezdxf/setup-panel-m.dxf", {remark}, "1 Selected: 0.600 by 0.400 inches"},
        {"ezdxf/slight-bulges.dxf", {}, "3 Selected: 1000.000 by 20.000 inches"},
        {"ezdxf/unclamped-splines.dxf", {}, nullptr},
        // Parts of ellipses are taken whole: a remark, nothing left out.
        {"ezdxf/reprinted-ellipses.dxf", {remark}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Window t;
        importThroughStartPage(t, dxftest::fixture(c.file));
        ASSERT_NE(t.d.model(), nullptr);
        EXPECT_EQ(t.boxes.shown, c.boxes);
        t.d.updateWorkingModelSize();
        if (c.label) {
            EXPECT_EQ(t.d.selectedSizeLabel->text(), QLatin1String(c.label));
        }
        EXPECT_TRUE(fillsTheView(redBox(nextFrame(t.d.view(), 0)), t.d.view()->grab().toImage()));
    }
    // The splines' shapes span what the writer's own points of them span.
    const QJsonDocument writer = dxftest::writerReading("ezdxf/unclamped-splines.json");
    ASSERT_TRUE(writer.isArray());
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const QJsonValue& s : writer.array())
        for (const QJsonValue& span : s["spans"].toArray())
            for (const QJsonValue& p : span.toArray()) {
                minX = std::min(minX, p[0].toDouble());
                maxX = std::max(maxX, p[0].toDouble());
                minY = std::min(minY, p[1].toDouble());
                maxY = std::max(maxY, p[1].toDouble());
            }
    Window t;
    importThroughStartPage(t, dxftest::fixture("ezdxf/unclamped-splines.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    EXPECT_EQ(t.d.model()->_selection.size(), 3u);
    const DoubleRect box = t.d.model()->getSelectedItemsBoundingBox();
    EXPECT_NEAR(box._right - box._left, maxX - minX, 0.01);
    EXPECT_NEAR(box._bottom - box._top, maxY - minY, 0.01);
    screenshot(&t.d, "dxf_window_unclamped_splines");
}

// The view's OpenGL context comes with the window, before a drawing is
// chosen: the view's first show, in the middle of a reading, does not make
// it then.
TEST(DXFWindowDrawings, TheViewsContextIsMadeAsTheWindowOpens)
{
    SKIP_WITHOUT_OPENGL();
    Window t;
    ASSERT_NE(t.d.view(), nullptr);
    EXPECT_FALSE(t.d.view()->isVisible());
    EXPECT_TRUE(t.d.view()->isValid());
}

namespace {

// What the window's Finish made of a drawing: the conversion the main
// window runs, on boards the test keeps.
struct Finished
{
    std::vector<std::unique_ptr<Board>> boards;
    QList<Carving*> degenerate;
    double scale = 0;
    QList<const Carving*> carvings;
};

// Puts the whole drawing on a board from the board page and finishes, as
// the user does.
void finishOnABoard(Window& t, Finished* out)
{
    QTabBar* tabs = t.d.toolTabWidget->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t.d.toolTabWidget->indexOf(t.d.edit)).center());
    ASSERT_EQ(t.d.toolTabWidget->currentWidget(), t.d.edit);
    ASSERT_TRUE(t.d.addBoardButton->isChecked());
    QTest::mouseClick(t.d.applyBoardButton, Qt::LeftButton);
    ASSERT_EQ(t.d.model()->_boardList.size(), 1);
    ASSERT_TRUE(t.d.okButton->isEnabled());
    t.boxes.shown.clear();
    t.d.setConverter([out](const QString& file, DXFModel* model, int imported, int preview,
                           ProgressReporter* progress) {
        DXFPieceGen gen(imported, preview);
        for (const DXFConvertedBoard& b : gen.convert(file, model, progress))
            out->boards.emplace_back(b.board);
        out->degenerate = gen.degenerateCarvings();
        out->scale = gen.gridScale();
        return true;
    });
    QTest::mouseClick(t.d.okButton, Qt::LeftButton);
    ASSERT_EQ(t.d.result(), QDialog::Accepted) << t.boxes.shown.join('\n').toStdString();
    EXPECT_TRUE(t.boxes.shown.isEmpty()) << t.boxes.shown.join('\n').toStdString();
    ASSERT_TRUE(t.d.convertWorkspace());
    ASSERT_EQ(out->boards.size(), 1u);
    std::function<void(const CarvingNode*)> walk = [&](const CarvingNode* n) {
        if (n->isGroup())
            for (const CarvingNode* c : static_cast<const CarvingGroup*>(n)->children())
                walk(c);
        else
            out->carvings << static_cast<const Carving*>(n);
    };
    for (const CarvingNode* n : out->boards.front()->nodes(TopFace))
        walk(n);
}

// The centre and outline points of a carving.
const Vertex* centreOf(const Carving* c, QList<const Vertex*>* rim)
{
    const Vertex* centre = nullptr;
    for (const Vertex* v : c->vertices()) {
        if (v->type() == Vertex::VCenter)
            centre = v;
        else if (v->type() == Vertex::VDimension)
            rim->append(v);
    }
    return centre;
}

} // namespace

TEST(DXFWindowDrawings, DrawingsWithAFullTurnArcFinishAsACircleCarving)
{
    SKIP_WITHOUT_OPENGL();
    // The writer's add_arc(c, r, 0, 360) about (5, 5) of radius 2, opened
    // from the start page, put on a board from the board page and
    // finished: the conversion the main window runs makes one circle
    // carving, a centre and four points two inches from it, and no
    // carving that collapsed to a point.
    Window t;
    importThroughStartPage(t, dxftest::fixture("ezdxf/full-turn-arc.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    EXPECT_TRUE(t.boxes.shown.isEmpty()) << t.boxes.shown.join('\n').toStdString();
    Finished done;
    ASSERT_NO_FATAL_FAILURE(finishOnABoard(t, &done));
    EXPECT_TRUE(done.degenerate.isEmpty());
    ASSERT_EQ(done.carvings.size(), 1);
    const Carving* circle = done.carvings.first();
    EXPECT_EQ(circle->type, Carving::Circle);
    QList<const Vertex*> rim;
    const Vertex* centre = centreOf(circle, &rim);
    ASSERT_TRUE(centre);
    ASSERT_EQ(rim.size(), 4);
    for (const Vertex* v : rim)
        EXPECT_NEAR(std::hypot(v->x().value() - centre->x().value(), v->y().value() - centre->y().value()),
                    2 * done.scale, 1e-6);
}

TEST(DXFWindowDrawings, DrawingsWithTurnsWrittenWithFewDigitsFinishAsTheirTextsTellThem)
{
    SKIP_WITHOUT_OPENGL();
    // Circles written as ARCs with their angles rounded to 6 to 17 digits,
    // or with every number printed again with 6 to 17 digits or decimals
    // (radii down to 10^-3 mm), and arcs short of a turn, opened from the
    // start page, put on a board and finished: every circle written, and
    // every arc whose texts cannot tell it from a turn, is a circle carving
    // of a centre and four points at its radius; every arc its texts tell
    // from a turn is an outline. The first drawing opens without a word;
    // the second's report (its details, asked for from the box) names the
    // arcs smaller than a cell (their circles too, or only for their
    // angles), and every carving that came to the board as a single point
    // is one of them.
    const struct
    {
        const char* drawing;
        const char* json;
        bool remarks;
        double radius; // of every arc, where they share one (mm)
    } drawings[] = {{"ezdxf/text-digit-turns.dxf", "ezdxf/text-digit-turns.json", false, 2},
                    {"ezdxf/reprinted-turns.dxf", "ezdxf/reprinted-turns.json", true, 0}};
    for (const auto& d : drawings) {
        SCOPED_TRACE(d.drawing);
        Window t;
        QString details;
        t.d.setDialogRunner([&](QDialog& dialog) {
            if (auto* info = qobject_cast<DXFImportInfoDialog*>(&dialog))
                details += info->textEdit1->toPlainText();
            return int(QDialog::Accepted);
        });
        t.boxes.answer = 1; // "Details..."
        importThroughStartPage(t, dxftest::fixture(d.drawing));
        ASSERT_NE(t.d.model(), nullptr);
        const QStringList remark{"Import DXF File: The DXF file was imported. The report has remarks on how it was read."};
        EXPECT_EQ(t.boxes.shown, d.remarks ? remark : QStringList()) << t.boxes.shown.join('\n').toStdString();
        t.boxes.answer = 0;
        const QStringList small = dxftest::namedAsSmall(details) + dxftest::namedAsSlivers(details);
        EXPECT_EQ(small.isEmpty(), !d.remarks);
        Finished done;
        ASSERT_NO_FATAL_FAILURE(finishOnABoard(t, &done));
        const QList<dxftest::WrittenTurn> writer = dxftest::writtenTurns(d.json);
        QMap<QString, const Carving*> byName;
        for (const Carving* c : done.carvings)
            byName.insert(c->name(), c);
        ASSERT_EQ(byName.size(), writer.size());
        for (int i = 0; i < writer.size(); ++i) {
            const dxftest::WrittenTurn& w = writer[i];
            const Carving* c = byName.value(QStringLiteral("CircularArc%1").arg(i + 1));
            ASSERT_TRUE(c) << i;
            SCOPED_TRACE(w.trace(i).toStdString());
            if (w.full()) {
                ASSERT_EQ(c->type, Carving::Circle);
                QList<const Vertex*> rim;
                const Vertex* centre = centreOf(c, &rim);
                ASSERT_TRUE(centre);
                ASSERT_EQ(rim.size(), 4);
                const double r = d.radius ? d.radius * done.scale
                                          : std::hypot(rim[0]->x().value() - centre->x().value(),
                                                       rim[0]->y().value() - centre->y().value());
                for (const Vertex* v : rim)
                    EXPECT_NEAR(std::hypot(v->x().value() - centre->x().value(), v->y().value() - centre->y().value()),
                                r, 1e-6);
            } else {
                EXPECT_EQ(c->type, Carving::VectorOutline);
            }
        }
        for (const Carving* point : done.degenerate)
            EXPECT_TRUE(small.contains(point->name())) << point->name().toStdString();
    }
}

TEST(DXFWindowDrawings, DrawingsWhoseAnglesAnotherRoutinePrintedFinishWithTheirCircles)
{
    SKIP_WITHOUT_OPENGL();
    // Circles written as ARCs from a to a + 360 and whole ellipses whose
    // angles one routine printed and whose other numbers (or header)
    // another: "%g" angles beside "%.6f" coordinates, a "%g" drawing under a
    // header of longer numbers, Python's str(round(x, 9)), single-precision
    // floats. Opened
    // from the start page without a word, put on a board and finished:
    // every circle and whole ellipse is a circle carving of a centre and
    // four points, the arc of 359.5 degrees in each an outline, no carving
    // a single point.
    const QJsonObject routines = dxftest::writerReading("ezdxf/routines.json").object();
    const struct
    {
        const char* drawing;
        QStringList arcs; // the outlines; every other carving a circle
    } drawings[] = {{"ezdxf/routines-f6-g.dxf", {"CircularArc7"}},
                    {"ezdxf/routines-header.dxf", {"CircularArc7"}},
                    {"ezdxf/routines-round9.dxf", {"CircularArc7"}},
                    {"ezdxf/routines-float32.dxf", {"CircularArc7"}}};
    for (const auto& d : drawings) {
        SCOPED_TRACE(d.drawing);
        const QString stem = QFileInfo(QLatin1String(d.drawing)).completeBaseName();
        const int written = int(routines[stem].toArray().size());
        Window t;
        importThroughStartPage(t, dxftest::fixture(d.drawing));
        ASSERT_NE(t.d.model(), nullptr);
        EXPECT_TRUE(t.boxes.shown.isEmpty()) << t.boxes.shown.join('\n').toStdString();
        Finished done;
        ASSERT_NO_FATAL_FAILURE(finishOnABoard(t, &done));
        EXPECT_TRUE(done.degenerate.isEmpty());
        ASSERT_EQ(done.carvings.size(), written);
        for (const Carving* c : done.carvings) {
            SCOPED_TRACE(c->name().toStdString());
            if (d.arcs.contains(c->name())) {
                EXPECT_EQ(c->type, Carving::VectorOutline);
                continue;
            }
            EXPECT_EQ(c->type, Carving::Circle);
            QList<const Vertex*> rim;
            ASSERT_TRUE(centreOf(c, &rim));
            EXPECT_EQ(rim.size(), 4);
        }
    }
}

TEST(DXFWindowDrawings, ANearlyFullBulgeBetweenVerticesAMillionthApartFinishesAsItsCircle)
{
    SKIP_WITHOUT_OPENGL();
    // Light polylines whose segment of bulge 8e7 joins vertices 5e-7 mm
    // apart (a circle of radius 10 mm all but 2.9e-6 degrees): opened
    // without a word, their size shown with the circles (100 by 80 mm: the
    // circles reach 20 mm below their lines), and finished as
    // outlines that turn round the circle, none a point; a half circle
    // between vertices 1e-10 apart is no segment.
    Window t;
    importThroughStartPage(t, dxftest::fixture("ezdxf/nearly-full-bulges.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    EXPECT_TRUE(t.boxes.shown.isEmpty()) << t.boxes.shown.join('\n').toStdString();
    t.d.updateWorkingModelSize();
    EXPECT_EQ(t.d.selectedSizeLabel->text(), QLatin1String("4 Selected: 100.000 by 80.000 mm"));
    screenshot(&t.d, "dxf_window_nearly_full_bulges");
    Finished done;
    ASSERT_NO_FATAL_FAILURE(finishOnABoard(t, &done));
    EXPECT_TRUE(done.degenerate.isEmpty());
    ASSERT_EQ(done.carvings.size(), 4);
    const QMap<QString, double> heights{{"Polyline1", 20}, {"Polyline2", 20}, {"Polyline3", 40}, {"Polyline4", 0}};
    for (const Carving* c : done.carvings) {
        SCOPED_TRACE(c->name().toStdString());
        EXPECT_EQ(c->type, Carving::VectorOutline);
        double minY = INFINITY, maxY = -INFINITY;
        for (const Vertex* v : c->vertices()) {
            minY = std::min(minY, v->y().value());
            maxY = std::max(maxY, v->y().value());
        }
        ASSERT_TRUE(heights.contains(c->name()));
        EXPECT_NEAR(maxY - minY, heights.value(c->name()) * done.scale, 0.01);
    }
}

TEST(DXFWindowDrawings, DrawingsWithANearlyFullArcAutoConnectAtTheirSize)
{
    SKIP_WITHOUT_OPENGL();
    // A 10 by 6 inch frame, an arc of radius 1 short of a full turn by 0.01
    // degrees and a line ending 0.05 inch from the arc's start: Auto Connect
    // at the default threshold joins the line to the arc, which keeps its
    // radius; the drawing stays 10 by 6 inches (the joined arc and line
    // within it), and finishes on a board of that size.
    Window t;
    importThroughStartPage(t, dxftest::fixture("ezdxf/nearly-full-arc.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    const QString before = "3 Selected: 10.000 by 6.000 inches";
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.d.selectedSizeLabel->text() == before; }, 10000))
        << t.d.selectedSizeLabel->text().toStdString();
    QTabBar* tabs = t.d.toolTabWidget->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(t.d.toolTabWidget->indexOf(t.d.autoConnectButton->parentWidget())).center());
    ASSERT_TRUE(t.d.autoConnectButton->isVisible());
    QTest::mouseClick(t.d.autoConnectButton, Qt::LeftButton);
    const QString after = "2 Selected: 10.000 by 6.000 inches";
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.d.selectedSizeLabel->text() == after; }, 10000))
        << t.d.selectedSizeLabel->text().toStdString();
    const DXFShape* joined = nullptr;
    for (DXFModelItem* item : t.d.model()->_selection)
        if (auto* s = qobject_cast<DXFShape*>(item); s && s->_entityList.size() > 1)
            joined = s;
    ASSERT_TRUE(joined);
    screenshot(&t.d, "dxf_window_nearly_full_arc_joined");
    for (const DXFEntity* e : joined->_entityList) {
        if (auto* arc = dynamic_cast<const DXFCircularArc*>(e)) {
            EXPECT_NEAR(arc->_radius, 1, 0.05);
        }
    }
    Finished done;
    ASSERT_NO_FATAL_FAILURE(finishOnABoard(t, &done));
    // 11 by 7 inches with the half-inch margins, at 128 cells an inch.
    EXPECT_EQ(done.boards.front()->faceWidth(TopFace), 11 * 128);
    EXPECT_EQ(done.boards.front()->faceHeight(TopFace), 7 * 128);
    EXPECT_TRUE(done.degenerate.isEmpty());
}
