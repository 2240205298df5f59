// The main window's board dialogs and docks: the carving list and the live
// path offset.
#include "dialogs/layout/PathOffsetDialog.h"
#include "dialogs/lists/CarvList.h"
#include "dialogs/lists/VCarvListDialog.h"
#include "shell/mainwindow/MainForm.h"
#include "views/board/BoardWin.h"

#include <QAction>

// The carving list: made once, in the left dock area, following the active
// board window; the command shows or hides it.
void MainForm::carvListAction_activated()
{
    if (!m_carvList) {
        m_carvList = new CarvListDialog(this, "CarvListDialog");
        addDockWidget(Qt::LeftDockWidgetArea, m_carvList);
        m_carvList->hide();
        connect(this, &MainForm::winChanged, m_carvList->list(), &CarvList::setBoardWin);
        m_carvList->list()->setBoardWin(activeWin());
    }
    m_carvList->setVisible(!m_carvList->isVisible());
}

// The live path offset on the active board's selection. The dialog owns
// the host that applies its offsets to that board's document, so that a
// later change of the active window never redirects its undo.
void MainForm::pathOffset()
{
    BoardWin* win = activeWin();
    if (!win || !win->document())
        return;
    auto* host = new DocumentPathOffset(win->document());
    auto* dialog = new PathOffsetDialog(host, this);
    host->setParent(dialog);
    dialog->start();
}
