// The board canvas's placing tools on a recorder, driven by mouse events
// through the container: drill holes, keyholes and texts placed where the
// window's dialogs chose, and texts edited, each of them one undo step.
#include "views/board/tests/CanvasFixture.h"
#include "foundation/math/Quat.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/Clipboard.h"
#include "model/cut/Cut.h"
#include "bits/StandardBits.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternDrag.h"
#include "relief/vector/SplineData.h"
#include "views/board/CanvasCommands.h"
#include "views/board/CanvasText.h"
#include "tests/common/Wait.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "tests/common/StreamTestUtil.h"
#include "views/area/ViewCursors.h"
#include "views/board/BoardInput.h"
#include "views/board/BoardWin.h"
#include "views/board/CanvasSnap.h"
#include "views/board/CanvasTools.h"

#include <QDropEvent>
#include <QMimeData>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using canvastest::Host;
using canvastest::expectUndoRedo;
using canvastest::outline;
using Canvas = canvastest::InputCanvas;


// The drill and keyhole tools: a click asks the window for the hole (its
// dialog), then places it as one step; a cancelled dialog places nothing.
TEST(BoardInput, DrillAndKeyholeClicksPlaceWhatTheDialogChose)
{
    initStandardBits();
    struct HoleHost : Host
    {
        bool accept = true;
        int asked = 0;
        DrillChoice seen;
        KeyholeChoice seenKey;
        bool seenExisting = false;
        bool chooseDrill(const Board*, int face, DrillChoice* d, bool existing) override
        {
            ++asked;
            EXPECT_EQ(face, 0);
            seen = *d;
            seenExisting = existing;
            d->depth = existing ? 20 : 30;
            d->diameter = 25;
            d->bit = vg90;
            d->maxPassDepth = 12;
            return accept;
        }
        bool chooseKeyhole(const Board*, int, KeyholeChoice* k, bool existing) override
        {
            ++asked;
            seenKey = *k;
            seenExisting = existing;
            k->depth = 40;
            k->slotX = existing ? 60 : 0;
            k->slotY = existing ? 0 : -75;
            return accept;
        }
    };
    HoleHost host;
    Canvas c;
    c.view->setHost(&host);

    // A cancelled dialog: nothing placed, no step, the tool ends.
    host.accept = false;
    host.tool = CanvasTool::Drill;
    const int steps = c.steps();
    c.click(c.pixel(200, 100));
    EXPECT_EQ(host.asked, 1);
    EXPECT_TRUE(c.carvings().isEmpty());
    EXPECT_EQ(c.steps(), steps);
    EXPECT_EQ(host.tool, 0);

    host.accept = true;
    host.tool = CanvasTool::Drill;
    QByteArray before = c.bytes();
    c.click(c.pixel(200, 100));
    ASSERT_EQ(c.carvings().size(), 1);
    Carving* hole = c.carvings()[0];
    EXPECT_EQ(hole->type, Carving::DrillHole);
    EXPECT_TRUE(hole->name().startsWith(QStringLiteral("Drill"))) << hole->name().toStdString();
    EXPECT_TRUE(hole->isSelected());
    std::vector<D<double>> pts = outline(hole);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0].x, 200, 2);
    EXPECT_NEAR(pts[0].y, 100, 2);
    ASSERT_TRUE(hole->cut);
    EXPECT_EQ(hole->cut->depth.value(), 30);
    EXPECT_EQ(hole->cut->diameter.value(), 25);
    EXPECT_EQ(hole->cut->bit, vg90);
    EXPECT_EQ(hole->cut->cutMaxPassDepth.value(), 12);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Drill Hole"));
    EXPECT_EQ(host.tool, 0);
    expectUndoRedo(c, before, c.bytes());

    // A keyhole running up from the click: its two ends held at one x.
    host.tool = CanvasTool::KeyholeTool;
    before = c.bytes();
    c.click(c.pixel(300, 150));
    ASSERT_EQ(c.carvings().size(), 2);
    Carving* key = c.carvings()[0] == hole ? c.carvings()[1] : c.carvings()[0];
    EXPECT_EQ(key->type, Carving::Keyhole);
    EXPECT_TRUE(key->name().startsWith(QStringLiteral("Keyhole"))) << key->name().toStdString();
    EXPECT_FALSE(hole->isSelected());
    EXPECT_TRUE(key->isSelected());
    pts = outline(key);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1].x, pts[0].x);
    EXPECT_EQ(pts[1].y, pts[0].y - 75);
    EXPECT_EQ(key->cut->depth.value(), 40);
    EXPECT_EQ(key->cut->bit, keyhole3_8);
    EXPECT_EQ(key->cut->cutBit, keyholeNeck3_8);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Cut Keyhole"));
    expectUndoRedo(c, before, c.bytes());
    Vertex* end = key->last(Vertex::VDimension);
    // The tie keeps the slot upright when its end is dragged sideways.
    ASSERT_TRUE(end);
    SnapShot snap;
    end->move(Dim(end->x().value() + 20), end->y(), &snap);
    pts = outline(key);
    EXPECT_EQ(pts[1].x, pts[0].x);

    // A double click on a selected hole edits it: the dialog is shown what
    // it holds, and what it gives back is one step.
    auto dblClick = [&](QPoint p) {
        QTest::mouseDClick(c.view, Qt::LeftButton, {}, p);
    };
    auto selectOnly = [&](Carving* k) {
        c.doc()->edit(QString(), [&] {
            c.board->clearSelected();
            k->setSelected(true, true);
            return true;
        });
    };
    selectOnly(hole);
    before = c.bytes();
    dblClick(c.pixel(200, 100));
    EXPECT_TRUE(host.seenExisting);
    EXPECT_EQ(host.seen.depth, 30);
    EXPECT_EQ(host.seen.diameter, 25);
    EXPECT_EQ(host.seen.bit, vg90);
    EXPECT_EQ(host.seen.maxPassDepth, 12);
    EXPECT_EQ(hole->cut->depth.value(), 20);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Drill Hole"));
    expectUndoRedo(c, before, c.bytes());

    // The keyhole turned to run right, 60 long: its tie now holds one y.
    selectOnly(key);
    before = c.bytes();
    const D<double> start = outline(key)[0];
    dblClick(c.pixel(start.x, start.y));
    EXPECT_TRUE(host.seenExisting);
    EXPECT_EQ(host.seenKey.slotX, 0);
    EXPECT_EQ(host.seenKey.slotY, -75);
    pts = outline(key);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0], start);
    EXPECT_EQ(pts[1].x, start.x + 60);
    EXPECT_EQ(pts[1].y, start.y);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Cut Keyhole"));
    expectUndoRedo(c, before, c.bytes());

    // A window without the dialogs places nothing.
    Host plain;
    c.view->setHost(&plain);
    plain.tool = CanvasTool::KeyholeTool;
    const QByteArray unchanged = c.bytes();
    c.click(c.pixel(100, 150));
    EXPECT_EQ(c.bytes(), unchanged);
    c.view->setHost(nullptr);
}

namespace {

// A text pattern whose outline is one w x h box, standing for glyphs the
// font helper would make.
Pattern boxText(const QString& text, double w, double h, Pattern::RenderMode mode)
{
    SplineData s;
    s.append(new VLinearSpline(QelMath::Point3d(0, 0, 0), QelMath::Point3d(w, 0, 0)));
    s.append(new VLinearSpline(QelMath::Point3d(w, 0, 0), QelMath::Point3d(w, h, 0)));
    s.append(new VLinearSpline(QelMath::Point3d(w, h, 0), QelMath::Point3d(0, h, 0)));
    s.append(new VLinearSpline(QelMath::Point3d(0, h, 0), QelMath::Point3d(0, 0, 0)));
    return Pattern(mode == Pattern::Raster ? QStringLiteral("Vector Text") : QStringLiteral("Rasterized Vector Text"),
                   text, &s, QList<QPoint>(text.size(), QPoint()), QFont(QStringLiteral("Sans"), 96), 68, 0, mode,
                   true);
}

// The window's text dialog, answered: what it was asked and what the
// carving looked like while it ran.
struct TextHost : Host
{
    bool accept = true;
    Pattern answer;
    QList<TextAsk> asked;
    bool hiddenWhileAsked = false, selectedWhileAsked = true;
    bool askText(const TextAsk& ask, Pattern* out) override
    {
        asked.append(ask);
        if (ask.carving) {
            hiddenWhileAsked = ask.carving->isHidden();
            selectedWhileAsked = ask.carving->isSelected();
        }
        if (accept)
            *out = answer;
        return accept;
    }
};

D<double> centre(Carving* c, double* w = nullptr, double* h = nullptr)
{
    Dim x = 0.0, y = 0.0, dw = 0.0, dh = 0.0;
    c->dimensions(&x, &y, &dw, &dh);
    if (w)
        *w = dw.value();
    if (h)
        *h = dh.value();
    return {x.value() + dw.value() / 2, y.value() + dh.value() / 2};
}

} // namespace

// The text tool's click runs the window's text dialog at the click: an
// accepted text is one "Add Text" step, centred there and selected; a
// cancelled one leaves board and undo stack alone. A double click (or the
// Edit Text command) on the text runs the dialog on it, the carving hidden
// meanwhile; the new text keeps the cells' scale and the centre.
TEST(BoardInput, TheTextToolAndEditTextRunTheWindowsDialog)
{
    initStandardBits();
    TextHost host;
    Canvas c;
    c.view->setHost(&host);
    // 128 outline units are an inch: 100 cells here.
    host.answer = boxText(QStringLiteral("Oak"), 128, 64, Pattern::Raster);

    host.accept = false;
    host.tool = CanvasTool::Text;
    QByteArray before = c.bytes();
    int steps = c.steps();
    c.click(c.pixel(200, 100));
    ASSERT_EQ(host.asked.size(), 1);
    EXPECT_EQ(host.asked[0].carving, nullptr);
    EXPECT_EQ(host.asked[0].board, c.board);
    EXPECT_EQ(host.asked[0].face, 0);
    EXPECT_NEAR(host.asked[0].x, 200, 1);
    EXPECT_NEAR(host.asked[0].y, 100, 1);
    EXPECT_EQ(host.asked[0].canvas, c.view);
    EXPECT_TRUE(c.carvings().isEmpty());
    EXPECT_EQ(c.steps(), steps);
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(host.tool, 0);

    host.accept = true;
    host.tool = CanvasTool::Text;
    c.click(c.pixel(200, 100));
    ASSERT_EQ(c.carvings().size(), 1);
    Carving* text = c.carvings()[0];
    EXPECT_EQ(text->type, Carving::ReliefPattern);
    EXPECT_EQ(text->name(), QStringLiteral("Oak"));
    EXPECT_TRUE(text->isSelected());
    double w = 0, h = 0;
    D<double> mid = centre(text, &w, &h);
    EXPECT_NEAR(mid.x, host.asked[1].x, 1);
    EXPECT_NEAR(mid.y, host.asked[1].y, 1);
    // At the pattern's own size: its samples at 128 an inch.
    const double w0 = w, h0 = h;
    EXPECT_NEAR(w0, host.answer.data->width() * 100 / 128.0, 1);
    EXPECT_NEAR(h0, host.answer.data->height() * 100 / 128.0, 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Add Text"));
    EXPECT_EQ(host.tool, 0);
    {
        SCOPED_TRACE("Add Text");
        expectUndoRedo(c, before, c.bytes());
    }

    // Stretched to twice its width, then edited by a double click into a
    // text half as wide again, cut as outlines.
    ASSERT_TRUE(c.doc()->edit(QStringLiteral("Width"), [&] { return text->setWidth(Dim(2 * w0), false); }));
    mid = centre(text, &w, &h);
    ASSERT_NEAR(w, 2 * w0, 1);
    host.answer = boxText(QStringLiteral("Oaks"), 192, 64, Pattern::Vector);
    // (The render fills in what the text's samples save: done first.)
    c.doc()->runPendingRender();
    before = c.bytes();
    QTest::mouseDClick(c.view, Qt::LeftButton, {}, c.pixel(mid.x, mid.y));
    ASSERT_EQ(host.asked.size(), 3);
    EXPECT_EQ(host.asked[2].carving, text);
    EXPECT_FALSE(host.asked[2].decoration);
    EXPECT_TRUE(host.hiddenWhileAsked);
    EXPECT_FALSE(host.selectedWhileAsked);
    EXPECT_FALSE(text->isHidden());
    EXPECT_TRUE(text->isSelected());
    ASSERT_TRUE(text->pattern.data);
    EXPECT_EQ(text->pattern.data->text, QStringLiteral("Oaks"));
    double w2 = 0, h2 = 0;
    const D<double> mid2 = centre(text, &w2, &h2);
    // Outline text is as large as its outlines: 192 x 64 units; the cells
    // keep their scale of 2 across and 1 down.
    EXPECT_NEAR(w2, 2 * 150, 1);
    EXPECT_NEAR(h2, 50, 1);
    EXPECT_NEAR(mid2.x, mid.x, 1);
    EXPECT_NEAR(mid2.y, mid.y, 1);
    // No longer raster: a V-groove 1/16 inch deep, no region.
    ASSERT_TRUE(text->cut);
    EXPECT_EQ(text->cut->bit, vg90);
    EXPECT_NEAR(text->cut->depth.value(), 100.0 / 16, 1e-6);
    EXPECT_FALSE(text->region);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Edit Text"));
    {
        SCOPED_TRACE("Edit Text");
        // What a text saves follows its render: compared once rendered.
        const QByteArray after = c.bytes();
        ASSERT_TRUE(c.doc()->undo());
        c.doc()->runPendingRender();
        EXPECT_TRUE(c.bytes() == before);
        ASSERT_TRUE(c.doc()->redo());
        c.doc()->runPendingRender();
        EXPECT_TRUE(c.bytes() == after);
    }

    // The command road, cancelled: nothing changes, the carving is shown
    // and selected as before.
    host.accept = false;
    before = c.bytes();
    steps = c.steps();
    c.view->commands()->editText();
    ASSERT_EQ(host.asked.size(), 4);
    EXPECT_TRUE(host.hiddenWhileAsked);
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(c.steps(), steps);
    EXPECT_FALSE(text->isHidden());
    EXPECT_TRUE(text->isSelected());

    // A window without the dialog changes nothing.
    Host plain;
    c.view->setHost(&plain);
    plain.tool = CanvasTool::Text;
    before = c.bytes();
    c.click(c.pixel(100, 150));
    c.view->commands()->editText();
    EXPECT_EQ(c.bytes(), before);
    c.view->setHost(&host);
}

// Edit Text on an outline decorates it: the dialog runs along the outline
// and the text goes on as one step, with the feather and optimisation a
// new raster decoration takes.
TEST(BoardInput, EditTextDecoratesAnOutline)
{
    initStandardBits();
    TextHost host;
    Canvas c;
    c.view->setHost(&host);
    Carving* line = nullptr;
    ASSERT_TRUE(c.doc()->edit(QStringLiteral("Line"), [&] {
        line = new Carving(c.board, Face(0), Carving::VectorOutline);
        line->addVertex(Dim(50), Dim(100), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        line->addVertex(Dim(350), Dim(100), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        return true;
    }));
    ASSERT_TRUE(line->canDecorate());
    c.click(c.pixel(200, 100));
    ASSERT_TRUE(line->isSelected());
    host.answer = boxText(QStringLiteral("Elm"), 128, 64, Pattern::Raster);
    const QByteArray before = c.bytes();
    c.view->commands()->editText();
    ASSERT_EQ(host.asked.size(), 1);
    EXPECT_EQ(host.asked[0].carving, line);
    EXPECT_TRUE(host.asked[0].decoration);
    EXPECT_FALSE(host.hiddenWhileAsked);
    EXPECT_TRUE(line->decorated);
    ASSERT_TRUE(line->pattern.data);
    EXPECT_EQ(line->pattern.data->text, QStringLiteral("Elm"));
    EXPECT_EQ(line->feather, 25);
    EXPECT_EQ(line->optLevel, 100);
    // As deep as the text's rise (inches) on this board.
    ASSERT_TRUE(line->cut);
    EXPECT_NEAR(line->cut->depth.value(), line->pattern.data->rise * 100, 1e-4);
    EXPECT_TRUE(line->isSelected());
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Edit Text"));
    expectUndoRedo(c, before, c.bytes());
}

// The text dialog never opens inside a view's paint (whose row breaks
// handle events): it waits until the paint has ended.
TEST(BoardInput, TheTextDialogWaitsForAPaintToEnd)
{
    QObject context;
    int runs = 0;
    GLWin::doingRender = true;
    runOutsidePaint(&context, [&] { ++runs; });
    QTest::qWait(50);
    EXPECT_EQ(runs, 0);
    GLWin::doingRender = false;
    EXPECT_TRUE(testutil::waitFor([&] { return runs == 1; }));
    runOutsidePaint(&context, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
    // Dropped with its context.
    {
        QObject gone;
        GLWin::doingRender = true;
        runOutsidePaint(&gone, [&] { ++runs; });
    }
    GLWin::doingRender = false;
    QTest::qWait(50);
    EXPECT_EQ(runs, 2);
}
