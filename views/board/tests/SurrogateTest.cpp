// A canvas another canvas stands in for (an open editor's) opens no context
// menu, nor does a canvas told never to; a surrogate that is deleted is
// forgotten.
#include "views/board/tests/CanvasFixture.h"

#include <QMenu>
#include <QPointer>

using namespace canvastest;

// The getter contextMenus() is checked against two independent inputs, the flag given to
// setContextMenus() and the presence of a surrogate: a menu opens when the flag is on and no
// surrogate is set.
TEST(BoardWinSurrogate, NoContextMenuWhileAnotherCanvasStandsIn)
{
    Canvas c;
    ViewArea otherArea(nullptr, "editor");
    QPointer<BoardWin> editor = new BoardWin(&otherArea, "editor", {}, std::make_unique<GlRecorder>());
    struct Row
    {
        const char* what;
        BoardWin* surrogate;
        bool menus;
        bool shown;
    };
    // The rows share one canvas and depend on their order: the third shows that clearing the
    // surrogate brings back the menu the second one suppressed.
    const Row rows[] = {
        {"plain canvas", nullptr, true, true},
        {"surrogate set", editor.data(), true, false},
        {"surrogate cleared", nullptr, true, true},
        {"menus turned off", nullptr, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        c.view->setSurrogate(r.surrogate);
        c.view->setContextMenus(r.menus);
        EXPECT_EQ(c.view->surrogate(), r.surrogate);
        const int steps = c.view->document()->undoStack()->checkPointCount();
        c.click(c.pixel(150, 80), Qt::RightButton);
        QMenu* menu = c.view->commands()->contextMenu();
        EXPECT_EQ(menu->isVisible(), r.shown);
        // Closing the menu here keeps it from still being visible when the next row checks it.
        c.closeMenu();
        EXPECT_EQ(c.view->document()->undoStack()->checkPointCount(), steps);
    }
    c.view->setContextMenus(true);
    c.view->setSurrogate(editor);
    EXPECT_FALSE(c.view->contextMenus());
    // No setter runs after this delete, so the canvas must notice the deletion by itself and must
    // have kept its own menu flag.
    delete editor.data();
    EXPECT_EQ(c.view->surrogate(), nullptr);
    EXPECT_TRUE(c.view->contextMenus());
}
