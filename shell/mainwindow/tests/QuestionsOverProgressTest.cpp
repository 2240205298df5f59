// A question asked during File > Upload, read for a while before it is
// answered: the road's progress window ("Upload Project") never shows
// itself over it, the question takes the key or the click, and the upload
// goes on or stops as answered. Uploads go to an emulated card.
#include "bits/StandardBits.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "model/compile/DemoBoard.h"
#include "model/cut/Cut.h"
#include "shell/mainwindow/tests/CardImage.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/NoticeBoxes.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "tests/common/HeldQuestion.h"

#include <gtest/gtest.h>

using namespace shelltest;
using testutil::HeldQuestions;

namespace {

// A closed rectangle of the top face, in inches, on a board of any
// resolution.
Carving* rectangleOn(Board* b, double x0, double y0, double x1, double y1)
{
    const double u = b->unitsPerInch;
    return testoutline::polyline(
        b, TopFace, {{x0 * u, y0 * u}, {x1 * u, y0 * u}, {x1 * u, y1 * u}, {x0 * u, y1 * u}}, true);
}

// Whether the card holds a project file of that name.
bool onCard(const char* name)
{
    if (flash_mount() != 0)
        return false;
    int address = 0;
    const bool found = flash_findname(name, FLASH_TYPE_PROJECT, &address) == 0;
    unmountCard();
    return found;
}

} // namespace

TEST(QuestionsOverProgress, AnUploadQuestionReadPastTheProgressDelayTakesItsAnswer)
{
    SKIP_WITHOUT_X();
    initStandardBits();
    struct Row
    {
        const char* what;
        const char* caption;
        HeldQuestions::Answer answer;
        bool goesOn; // the road reaches its dialog and writes the program
    };
    const Row rows[] = {
        {"a carving without depth, OK by Return", "Hidden Carvings", {Qt::Key_Return, {}}, true},
        {"a carving without depth, Cancel clicked", "Hidden Carvings", {Qt::Key_unknown, "Cancel"}, false},
        {"a carving too deep, OK clicked", "Carvings Too Deep", {Qt::Key_unknown, "OK"}, false},
        {"features the machine cannot scale, OK by Return", "Scaling Disabled", {Qt::Key_Return, {}}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CardImage card;
        ASSERT_TRUE(card.ready);
        Window t;
        DemoBoardOptions options;
        options.cellsPerInch = 16;
        options.reliefs = 2;
        std::unique_ptr<Board> made = buildDemoBoard(options);
        const QString caption = QString::fromLatin1(r.caption);
        if (caption == QLatin1String("Hidden Carvings")) {
            Carving* flat = rectangleOn(made.get(), 1, 1, 2, 2);
            flat->cut->depth = Dim(0);
        } else if (caption == QLatin1String("Carvings Too Deep")) {
            Carving* deep = rectangleOn(made.get(), 1, 1, 2, 2);
            deep->cut->bit = bn4;
            deep->cut->depth = Dim(5000);
        } else {
            made->noScale = true;
        }
        BoardWin* canvas = showNew(t, std::move(made));
        ASSERT_TRUE(canvas);

        HeldQuestions held;
        held.answers = {r.answer};
        bool dialogShown = false;
        QStringList progressWithDialog;
        // The upload's own dialog: its Upload button clicked.
        whileShown(
            modalOf<FlashDialog>(),
            [&](QWidget* d) {
                dialogShown = true;
                progressWithDialog = HeldQuestions::shownProgress();
                QTest::mouseClick(static_cast<FlashDialog*>(d)->buttonOk, Qt::LeftButton);
            },
            [&] {
                ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.fileUploadAction}));
            });

        ASSERT_FALSE(held.seen.isEmpty());
        const HeldQuestions::Seen& q = held.seen.first();
        EXPECT_EQ(q.caption, caption);
        EXPECT_TRUE(q.onTop) << "another window covered the question";
        EXPECT_TRUE(q.progressShown.isEmpty()) << q.progressShown.join(", ").toStdString();
        EXPECT_TRUE(q.closedByAnswer) << "the question did not take its answer";
        EXPECT_EQ(held.seen.size(), 1) << held.seen.last().caption.toStdString();
        EXPECT_EQ(dialogShown, r.goesOn);
        EXPECT_TRUE(progressWithDialog.isEmpty()) << progressWithDialog.join(", ").toStdString();
        EXPECT_EQ(onCard("Unnamed"), r.goesOn);
        // The window takes input again: nothing modal is left.
        EXPECT_TRUE(waitFor([] { return !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(HeldQuestions::shownProgress().isEmpty());
    }
}
