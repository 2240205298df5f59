// The main window's DXF import: the import window opens as the window's
// child, and Finish turns each workspace board that holds shapes into a
// project board in a board window of its own.
#include "dialogs/property/CarvingDialogCommands.h"
#include "dxf/ui/DXFWinDialog.h"
#include "dxf/workspace/DXFModel.h"
#include "model/board/Board.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "views/board/BoardWin.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelltest;

TEST(ImportWiring, ADrawingBecomesOneBoardWindowPerWorkspaceBoard)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.resize(900, 700);
    t.w.show();
    int runs = 0;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        ++runs;
        auto* window = qobject_cast<dxf::DXFWinDialog*>(&d);
        EXPECT_NE(window, nullptr);
        if (!window)
            return int(QDialog::Rejected);
        EXPECT_EQ(window->objectName(), QStringLiteral("ImportDXFDialog"));
        EXPECT_EQ(window->parentWidget(), &t.w);
        EXPECT_TRUE(window->isModal());
        window->showStartPage();
        window->show();
        window->loadFile(QStringLiteral(QEL_TEST_DATA "/dxf/lines.dxf"));
        dxf::DXFModel* model = window->model();
        EXPECT_NE(model, nullptr);
        if (!model)
            return int(QDialog::Rejected);
        // Each line onto a board of its own; a third board stays empty.
        const QList<dxf::DXFModelItem*> lines = model->_unassignedList->children();
        for (dxf::DXFModelItem* line : lines) {
            model->selectAll(false);
            line->setSelected(true);
            window->addBoard(DoublePoint(200, 100), 12.7, 12.7, true);
        }
        model->selectAll(false);
        window->addBoard(DoublePoint(200, 100), 12.7, 12.7, false);
        EXPECT_EQ(model->_boardList.size(), 3);
        EXPECT_TRUE(window->okButton->isEnabled());
        shelltest::screenshot(window, QStringLiteral("dxf-import-window"));
        window->okButton->click();
        EXPECT_EQ(window->result(), int(QDialog::Accepted));
        EXPECT_TRUE(window->convertWorkspace());
        return window->result();
    };
    t.w.importDXFFileAction->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
    // Two windows: the empty board makes none.
    ASSERT_EQ(t.w.windows().list().size(), 2);
    QStringList names;
    for (QWidget* window : t.w.windows().list()) {
        BoardWin* canvas = window->findChild<BoardWin*>();
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(canvas->board(), nullptr);
        names << QFileInfo(canvas->fileName()).fileName();
    }
    // Each window is named after the drawing and its workspace board.
    names.sort();
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("lines_dxf_"))) << names[0].toStdString();
    EXPECT_NE(names[0], names[1]);
    shelltest::screenshot(&t.w, QStringLiteral("dxf-import-boards"));
}
