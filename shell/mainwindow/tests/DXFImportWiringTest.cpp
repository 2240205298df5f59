// The main window's DXF import: the import window opens as the window's
// child, and Finish turns each workspace board that holds shapes into a
// project board in a board window of its own.
#include "dialogs/property/CarvingDialogCommands.h"
#include "dxf/convert/DXFPieceGen.h"
#include "dxf/entity/DXFEntity.h"
#include "dxf/ui/DXFWinDialog.h"
#include "dxf/workspace/DXFModel.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "tests/common/HeldQuestion.h"
#include "views/board/BoardWin.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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

TEST(ImportWiring, TheQuestionAfterADrawingsConversionIsAskedWithoutItsProgressWindow)
{
    // Finish converts the workspace under the "Create Project" progress
    // window; a shape that comes out as a single point is asked about
    // ("Degenerate Carvings Detected"). The question, read past the
    // progress window's delay, shows alone, takes the click or the key,
    // and the carving goes or stays as answered.
    SKIP_WITHOUT_X();
    struct Row
    {
        const char* what;
        testutil::HeldQuestions::Answer answer;
        bool kept;
    };
    const Row rows[] = {
        {"Delete clicked", {Qt::Key_unknown, QStringLiteral("Delete")}, false},
        {"Keep by Return", {Qt::Key_Return, {}}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Window t;
        t.w.resize(900, 700);
        t.w.show();
        t.w.carvingDialogs()->run = [&](QDialog& d) {
            auto* window = qobject_cast<dxf::DXFWinDialog*>(&d);
            EXPECT_NE(window, nullptr);
            if (!window)
                return int(QDialog::Rejected);
            // In the running window: the drawing read, its lines on a board
            // with a shape that converts to nothing, then Finish clicked.
            QTimer::singleShot(0, window, [window] {
                window->loadFile(QStringLiteral(QEL_TEST_DATA "/dxf/lines.dxf"));
                dxf::DXFModel* model = window->model();
                ASSERT_NE(model, nullptr);
                model->selectAll(true);
                window->addBoard(DoublePoint(200, 100), 12.7, 12.7, true);
                ASSERT_EQ(model->_boardList.size(), 1);
                new dxf::DXFShape(QList<dxf::DXFEntity*>{new dxf::DXFSpline}, model->_boardList.first(),
                                  QStringLiteral("odd"));
                ASSERT_TRUE(window->okButton->isEnabled());
                QTest::mouseClick(window->okButton, Qt::LeftButton);
            });
            return window->exec();
        };
        testutil::HeldQuestions held;
        held.answers = {r.answer};
        ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.importMenu->menuAction(),
                                          t.w.importDXFFileAction}));
        ASSERT_EQ(held.seen.size(), 1);
        const testutil::HeldQuestions::Seen& q = held.seen.first();
        EXPECT_EQ(q.caption, dxf::DXFPieceGen::degenerateCaption());
        EXPECT_TRUE(q.text.contains(QStringLiteral(":\nodd\n"))) << q.text.toStdString();
        EXPECT_TRUE(q.onTop);
        EXPECT_TRUE(q.progressShown.isEmpty()) << q.progressShown.join(", ").toStdString();
        EXPECT_TRUE(q.closedByAnswer);
        ASSERT_EQ(t.w.windows().list().size(), 1);
        BoardWin* canvas = t.w.windows().list().first()->findChild<BoardWin*>();
        ASSERT_NE(canvas, nullptr);
        bool odd = false;
        CarvingIterator it(canvas->board()->nodes(TopFace));
        for (Carving* c = it.toFirst(); c; c = it.next())
            odd = odd || c->name().endsWith(QLatin1String("odd")); // kept as a point: "POINT_odd"
        EXPECT_EQ(odd, r.kept);

        EXPECT_TRUE(testutil::HeldQuestions::shownProgress().isEmpty());
    }
}
