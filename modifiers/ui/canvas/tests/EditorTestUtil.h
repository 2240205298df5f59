#pragma once
// What the editor tests share: a main window stand-in that records what the
// editors ask of it, the board canvas the user was working in (on a board
// with one relief carving), closing a panel and its screenshot.
#include "model/board/Board.h"
#include "model/board/Startup.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "modifiers/common/ModifiersStartup.h"
#include "modifiers/ui/canvas/EditorHost.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/Fixture.h"
#include "tests/common/Screenshot.h"
#include "tests/common/StreamTestUtil.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

#define SKIP_WITHOUT_OPENGL()                                                                    \
    do {                                                                                          \
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !GLWin::hasOpenGL())      \
            GTEST_SKIP() << "no OpenGL windows here (run under xvfb-run with Mesa)";              \
    } while (0)

namespace editortest {

struct Host : EditorHost
{
    BoardWin* active = nullptr;
    QWidget* shownPanel = nullptr;
    BoardWin* surrogate = nullptr;
    bool carvListVisible = true;
    bool workspaceShown = true;
    bool noTexture = false;
    int tool = -1;
    QStringList optionsRead, optionsSaved;

    BoardWin* activeWin() const override { return active; }
    void setActiveWin(BoardWin* win) override { active = win; }
    void setTool(int t) override { tool = t; }
    bool hideCarvList() override
    {
        const bool was = carvListVisible;
        carvListVisible = false;
        return was;
    }
    void showCarvList(bool show) override { carvListVisible = show; }
    void hideWindow(QWidget* panel) override
    {
        shownPanel = panel;
        workspaceShown = false;
        panel->resize(900, 420);
        panel->show();
    }
    void showWindow() override
    {
        shownPanel = nullptr;
        workspaceShown = true;
    }
    void setSurrogate(BoardWin* editor) override { surrogate = editor; }
    void setNoTexture(bool on) override { noTexture = on; }
    void setBoardWinOptions(BoardWin*, const QString& kind) override { optionsRead << kind; }
    void saveBoardWinOptions(BoardWin*, const QString& kind) override { optionsSaved << kind; }
};

inline Pattern block(int w, int h, uint16_t value = 1000)
{
    std::vector<uint16_t> cells(size_t(w) * size_t(h), value);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cells[size_t(y * w + x)] = uint16_t(value * (1 + (x + y) % 7) / 7);
    Pattern p(QStringLiteral("block"), w, h, cells.data());
    p.detach()->conform = false;
    return p;
}

// The window the user works in: a board canvas on a 400 x 300 board with
// one relief carving of 100 x 60 cells at (40, 50).
struct MainCanvas
{
    MainCanvas()
    {
        initModel();
        initModifiers();
        area.resize(500, 400);
        view = new BoardWin(&area, "main");
        area.setChild(view, view);
        auto* board = new Board(128, 400, 300, 64, Inches, QStringLiteral("main"));
        relief = new Carving(board, TopFace, block(100, 60), Dim(40), Dim(50), Dim(100), Dim(60), Dim(0));
        view->setBoard(board);
        host.active = view;
    }
    ~MainCanvas() { GLWin::doingRender = false; }
    Board* board() const { return view->board(); }
    DocumentController* doc() const { return view->document(); }
    Undo* undo() const { return doc()->undoStack(); }
    // The board's record as a save writes it, rendered first (the record
    // holds the rendered surface): what undo must give back exactly.
    QByteArray record() const
    {
        doc()->renderNow();
        return testutil::written([&](Fio& f) { board()->save(&f); });
    }

    ViewArea area{nullptr, "workspace"};
    BoardWin* view = nullptr;
    Carving* relief = nullptr;
    Host host;
};

// Runs the deletion the panel asked for when OK or Cancel was pressed.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// What the program's event loop runs after OK or Cancel, in its order: the
// render the press asked for of the main document comes before the panel's
// deletion (posted after it). That render may free or replace what the
// editor handed over (a pattern trajectory renews its editing board).
inline void renderThenSettle(DocumentController* doc)
{
    doc->renderNow();
    // The rest as posted (a preview the panel asked for at opening, then
    // the deletion).
    QCoreApplication::processEvents();
    settle();
}

// A step taken back or done again, and the render it asks for.
inline bool undoAndRender(DocumentController* doc)
{
    const bool done = doc->undo();
    doc->renderNow();
    return done;
}

inline bool redoAndRender(DocumentController* doc)
{
    const bool done = doc->redo();
    doc->renderNow();
    return done;
}

inline void shoot(QWidget* panel, BoardWin* canvas, const QString& name)
{
    if (canvas->document())
        canvas->document()->renderNow();
    canvas->updateGL();
    QCoreApplication::processEvents();
    EXPECT_FALSE(screenshot::save(panel->grab().toImage(), name).isEmpty()) << name.toStdString();
}

} // namespace editortest
