#pragma once
// A board canvas on a recorder with a host that answers the value pop-up
// and a recorder for message boxes: the canvas's input and commands driven
// as a user drives them, each checked as one undo step. The canvas tests
// share it; what they differ in is chosen by CanvasOptions.
#include "../../gl/tests/RecordingView.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "tests/common/StreamTestUtil.h"
#include "views/board/BoardWin.h"
#include "views/board/BoardInput.h"
#include "views/board/CanvasCommands.h"

#include <QMenu>
#include <QTimerEvent>
#include <QtTest/QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace canvastest {

struct Boxes : MessageService
{
    Boxes() { MessageService::install(this); }
    ~Boxes() override { MessageService::install(nullptr); }
    int show(Kind, QWidget*, const QString& caption, const QString& text, const QString&, const QString&,
             const QString&, int, int) override
    {
        shown << caption + QStringLiteral(": ") + text;
        return 0;
    }
    QStringList shown;
};

struct Host : CanvasHost
{
    int tool = 0;
    // Every tool the canvas chose, in order.
    QList<int> toolsSet;
    // Whether the canvas shows lengths, angles and attachments.
    bool labels = false;
    QStringList commands;
    // The values typed into the pop-ups, in order (NaN: text that is no
    // number); none left: the pop-up is cancelled.
    QList<double> typed;
    QList<ValueAsk> asked;
    bool paste = false;
    void setStatus(const QString&) override {}
    void clearStatus() override {}
    int currentTool() const override { return tool; }
    void setTool(int t) override
    {
        toolsSet.append(t);
        tool = t;
    }
    bool labelsOn() const override { return labels; }
    QList<QSize> droppedImages;
    // The relief a dropped picture becomes (none: the import is refused).
    Pattern droppedRelief;
    bool importDroppedImage(const QImage& image, Pattern* out) override
    {
        droppedImages.append(image.size());
        if (!droppedRelief.data)
            return false;
        *out = droppedRelief;
        return true;
    }
    bool askValue(ValueAsk& a) override
    {
        asked.append(a);
        if (typed.isEmpty())
            return false;
        a.typed = typed.takeFirst();
        a.valid = !std::isnan(a.typed);
        return true;
    }
    bool windowCommandEnabled(WindowCommand c) const override { return c != WindowCommand::Paste || paste; }
    void windowCommand(WindowCommand c) override { commands << QString::number(int(c)); }
};

// What the canvas tests differ in.
struct CanvasOptions
{
    // The host shows labels (lengths, angles, attachments).
    bool labels = true;
    // The compared bytes include which carvings are selected; without it
    // every node is compared unselected (a selection change belongs to the
    // step before the one it opens).
    bool selectionInBytes = false;
    // Undo and redo go through the canvas's own commands, else through the
    // document.
    bool undoViaCommands = true;
};

// A 4 x 2 inch board at 100 cells per inch on a canvas of 600 x 400 on a
// recorder, fitted.
struct Canvas
{
    Boxes boxes;
    ViewArea area{nullptr, "area"};
    BoardWin* view;
    Board* board;
    Host host;
    CanvasOptions options;
    explicit Canvas(CanvasOptions o = {}) : options(o)
    {
        host.labels = o.labels;
        board = new Board(100, 400, 200, 50, Inches, QStringLiteral("b"));
        view = new BoardWin(&area, "board", {}, std::make_unique<GlRecorder>());
        area.allowHBar(false);
        area.allowVBar(false);
        area.resize(600, 400);
        area.setChild(view, view);
        view->setHost(&host);
        view->setBoard(board);
        area.show();
        view->resize(600, 400);
        view->document()->renderNow();
        area.scale();
        view->updateGL();
        const BoardPixel a = view->mapCoord(300, 200, board, 0), b = view->mapCoord(400, 300, board, 0);
        sx = 100 / (b.x.value() - a.x.value());
        sy = 100 / (b.y.value() - a.y.value());
        ox = 300 - a.x.value() * sx;
        oy = 200 - a.y.value() * sy;
    }
    ~Canvas() { GLWin::doingRender = false; }

    QPoint pixel(double x, double y) const
    {
        return QPoint(int(std::lround(ox + x * sx)), int(std::lround(oy + y * sy)));
    }
    // The board's record (see CanvasOptions::selectionInBytes).
    QByteArray bytes() const
    {
        if (options.selectionInBytes)
            return testutil::written([&](Fio& f) { board->save(&f); });
        QList<CarvingNode*> selected;
        for (int f = 0; f < faceCount; ++f) {
            CarvingNodeIterator it(board->nodes(Face(f)), CarvingNodeIterator::SelectedOnly);
            for (CarvingNode* n = it.toFirst(); n; n = it.next())
                selected.append(n);
        }
        for (CarvingNode* n : selected)
            n->setSelected(false, false);
        const QByteArray b = testutil::written([&](Fio& f) { board->save(&f); });
        for (CarvingNode* n : selected)
            n->setSelected(true, false);
        return b;
    }
    QList<Carving*> carvings() const
    {
        QList<Carving*> list;
        CarvingIterator it(board->nodes(Face(0)));
        for (Carving* c = it.toFirst(); c; c = it.next())
            list.append(c);
        return list;
    }
    DocumentController* doc() const { return view->document(); }
    Undo* undo() const { return doc()->undoStack(); }
    int steps() const { return undo()->checkPointCount(); }
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(view, b, {}, p); }
    void move(QPoint p) { QTest::mouseMove(view, p); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(view, b, {}, p); }
    void click(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        press(p, b);
        release(p, b);
    }
    // The context menu closed, and the lock on the canvas's presses lifted
    // as the event loop's next pass does (tests here run without one: the
    // canvas would try to paint without OpenGL).
    void closeMenu()
    {
        view->commands()->contextMenu()->hide();
        if (const int id = view->input()->pressLockTimer()) {
            QTimerEvent lift(id);
            QCoreApplication::sendEvent(view, &lift);
        }
    }
    void drag(QPoint from, QPoint to)
    {
        press(from);
        move(from + (to - from) / 2);
        move(to);
        release(to);
    }

    // One step back or forth (see CanvasOptions::undoViaCommands); false
    // when there was none.
    bool undoStep()
    {
        if (!options.undoViaCommands)
            return doc()->undo();
        const bool could = doc()->canUndo();
        view->commands()->editUndo();
        return could;
    }
    bool redoStep()
    {
        if (!options.undoViaCommands)
            return doc()->redo();
        const bool could = doc()->canRedo();
        view->commands()->editRedo();
        return could;
    }

    double sx = 1, sy = 1, ox = 0, oy = 0;
};

// The canvas of the input tests: no labels, the selection compared with
// the rest of the board, undo through the document.
struct InputCanvas : Canvas
{
    InputCanvas() : Canvas(CanvasOptions{false, true, false}) {}
};

// Where two records part, with the bytes around it.
inline std::string firstDifference(const QByteArray& a, const QByteArray& b)
{
    int at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at "
           + std::to_string(at) + "\n" + a.mid(std::max(0, at - 16), 48).toHex(' ').toStdString() + "\n"
           + b.mid(std::max(0, at - 16), 48).toHex(' ').toStdString();
}

// Undo takes the board back to `before`, redo forth to `after`, byte for
// byte.
inline void expectUndoRedo(Canvas& c, const QByteArray& before, const QByteArray& after)
{
    ASSERT_TRUE(c.undoStep());
    const QByteArray undone = c.bytes();
    EXPECT_TRUE(undone == before) << "undo: " << firstDifference(undone, before);
    ASSERT_TRUE(c.redoStep());
    const QByteArray redone = c.bytes();
    EXPECT_TRUE(redone == after) << "redo: " << firstDifference(redone, after);
}

inline std::vector<D<double>> outline(Carving* c)
{
    std::vector<D<double>> pts;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::VDimension)
            pts.emplace_back(v->x().value(), v->y().value());
    return pts;
}

} // namespace canvastest
