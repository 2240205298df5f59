// The wizard's car import: a racing car body read centred and checked
// against the blank, the car board made on Next (or not, after a cancel),
// shown on the "Confirm" page, and sent through the upload hook on Finish.
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/ui/FileChoice.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "stl/ui/tests/MeshFixtures.h"
#include "stl/ui/wizard/StlImportWizard.h"
#include "stl/ui/wizard/tests/WizardTestUtil.h"
#include "tests/common/Screenshot.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"
#include "views/gl/tests/PixelView.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace stl;
using P = Point3d<double>;

namespace {

class Cancelled : public ProgressReporter
{
public:
    bool wasCancelled() const override { return true; }
};

QList<Carving*> drillsOn(Board& b, int face)
{
    QList<Carving*> out;
    for (CarvingNode* n : b.nodes(Face(face)))
        if (auto* c = dynamic_cast<Carving*>(n); c && c->type == Carving::DrillHole)
            out.prepend(c); // the newest node comes first
    return out;
}

QPoint at(const Carving* c)
{
    return QPoint(int(c->vertices().first()->x()), int(c->vertices().first()->y()));
}

struct CarWizard : testing::Test, wizardtest::Scripted
{
    void SetUp() override
    {
        // The car's page holds the board canvas, an OpenGL view: these run
        // under a virtual X server (Qt's offscreen platform has no OpenGL).
        SKIP_WITHOUT_OPENGL();
    }
    // A box body of x by y by z inches, placed away from the origin so
    // that the read has to centre it.
    QString body(const QString& name, double x, double y, double z)
    {
        const QString path = QDir(folder.path()).filePath(name + ".stl");
        EXPECT_TRUE(stltest::box(P(1, 2, 3), P(1 + x, 2 + y, 3 + z)).saveBinary(path, nullptr));
        return path;
    }
    std::unique_ptr<StlImportWizard> open(const QString& path)
    {
        auto w = std::make_unique<StlImportWizard>(StlImportWizard::Co2CarMode);
        w->resize(1018, 713);
        w->show();
        read(*w, path);
        return w;
    }
    // The halves made on this thread, without a progress box.
    static void makeHalvesHere(StlImportWizard& w)
    {
        w.carJobRunner = [](const std::function<void(ProgressReporter*)>& job) {
            job(nullptr);
            return true;
        };
    }
};

} // namespace

TEST(CarWizardSize, TheBodyMustFitTheBlank)
{
    const QString tooLong = "<font color=\"red\">Too Long for Import</font>";
    struct Case
    {
        double x, y, z, inchesPerUnit;
        QString message;
    } cases[] = {
        {12, 2, 1, 1, tooLong}, // 12 x 128 = 1536 reaches the limit
        {11.9, 2.7, 1.6, 1, ""},
        {2, 1, 12, 1, tooLong}, // the extents are sorted: any axis
        {11, 3, 1, 1, "<font color=\"red\">Too High for Import</font>"},
        {11, 2, 1.66, 1, "<font color=\"red\">Too Deep for Import</font>"},
        {11, 2, 1.659, 1, ""},
        {12, 2, 1.7, 1, "<font color=\"red\">Too Long and Deep for Import</font>"},
        {11, 3, 1.7, 1, "<font color=\"red\">Too High and Deep for Import</font>"},
        {3, 1.7, 13, 1, "<font color=\"red\">Too Long and High and Deep for Import</font>"},
        {300, 50, 40, 1 / 25.4, ""}, // millimetres
        {305, 50, 40, 1 / 25.4, tooLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StlImportWizard::carSizeMessage(c.x, c.y, c.z, c.inchesPerUnit), c.message)
            << c.x << " x " << c.y << " x " << c.z;
}

TEST_F(CarWizard, ATooLongBodyIsRefusedAndOneThatFitsIsReadCentred)
{
    auto w = open(body("long", 12, 2, 1));
    ASSERT_EQ(w->currentPage(), w->Import) << qPrintable(boxes.shown.join('\n'));
    EXPECT_EQ(w->windowTitle(), "Tessellan Racing Dragster Model Importer");
    ASSERT_EQ(files.asked.size(), 1);
    EXPECT_EQ(files.asked[0].caption, "Tessellan Racing Model");
    EXPECT_EQ(w->errorLabel->text(), "<font color=\"red\">Too Long for Import</font>");
    EXPECT_FALSE(w->nextButton->isEnabled());
    screenshot::save(w->grab().toImage(), QStringLiteral("StlImportWizardCar-1-too-long"));

    auto fits = open(body("dragster", 11.9, 2.7, 1.6));
    ASSERT_EQ(fits->currentPage(), fits->Import);
    EXPECT_EQ(fits->modelName, "dragster");
    EXPECT_EQ(fits->errorLabel->text(), "No issues found");
    EXPECT_TRUE(fits->nextButton->isEnabled());
    EXPECT_FALSE(fits->helpButton->isVisible());
    EXPECT_EQ(fits->xSizeEdit->text(), "11.900");
    // Centred on the origin: z = 0 is the mid-height the halves meet at.
    EXPECT_NEAR(fits->workingShape.minCorner.z, -0.8, 1e-6);
    EXPECT_NEAR(fits->workingShape.maxCorner.x, 5.95, 1e-6);
    ASSERT_TRUE(fits->currentSlice);
    EXPECT_EQ(fits->currentSlice->data()->type, StlSliceData::Slice);
    EXPECT_NEAR(fits->currentSlice->data()->shape->minCorner.z, -0.8, 1e-6);
    screenshot::save(fits->grab().toImage(), QStringLiteral("StlImportWizardCar-2-orientation"));
}

TEST_F(CarWizard, ACancelWhileTheHalvesAreMadeStaysOnOrientation)
{
    auto w = open(body("dragster", 10, 2, 1));
    ASSERT_EQ(w->currentPage(), w->Import);
    int runs = 0;
    w->carJobRunner = [&](const std::function<void(ProgressReporter*)>& job) {
        ++runs;
        Cancelled cancel;
        job(&cancel);
        return false;
    };
    w->next();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(w->currentPage(), w->Import);
    EXPECT_EQ(w->carBoard, nullptr);
    EXPECT_EQ(w->boardView->board(), nullptr);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A plain box has no axle holes: the drills go to their default places and
// the user is told. Finish drills through, sends the board with the
// negative spaces hidden and shows them again.
TEST_F(CarWizard, NextShowsTheCarBoardAndFinishSendsIt)
{
    auto w = open(body("dragster", 10, 2, 1));
    ASSERT_EQ(w->currentPage(), w->Import);
    makeHalvesHere(*w);
    w->next();
    ASSERT_EQ(w->currentPage(), w->Confirm);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0], "Problem finding axle holes|No Axle holes were found during import\n"
                              "Drills have been added at default locations\n"
                              "You will need to adjust their positions manually");
    EXPECT_FALSE(w->nextButton->isVisible());
    EXPECT_TRUE(w->finishButton->isEnabled());
    EXPECT_TRUE(w->backPageButton->isEnabled());
    EXPECT_EQ(w->viewAreaConfirm->zoomSensitivity, 800.0f);
    Board* board = w->carBoard;
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(w->boardView->board(), board);
    EXPECT_EQ(board->faceWidth(Face(0)), 1536);
    EXPECT_EQ(board->faceHeight(Face(0)), 352);
    EXPECT_NEAR(w->frontOffset, 0, 1e-6);
    EXPECT_NEAR(w->backOffset, 0, 1e-6);
    // Ten inches and a rim cell on each side: the default drills at
    // 1536 - 0.8 x 1282 and 1536 - 0.3 x 1282.
    ASSERT_TRUE(w->frontPattern.data);
    const int width = w->frontPattern.data->w;
    EXPECT_NEAR(width, 1280, 2);
    const QList<Carving*> top = drillsOn(*board, 0);
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(at(top[0]), QPoint(int(1536 - 0.8 * width), 304));
    EXPECT_EQ(at(top[1]), QPoint(int(1536 - 0.3 * width), 272));
    EXPECT_TRUE(drillsOn(*board, 3).isEmpty());
    ASSERT_EQ(w->carRegions.size(), 2);
    screenshot::save(w->grab().toImage(), QStringLiteral("StlImportWizardCar-3-confirm"));

    int uploads = 0;
    w->carUpload = [&](Board& sent) {
        ++uploads;
        EXPECT_EQ(&sent, board);
        for (Carving* c : w->carRegions)
            EXPECT_TRUE(c->isHidden());
        const QList<Carving*> back = drillsOn(sent, 3);
        ASSERT_EQ(back.size(), 2);
        EXPECT_EQ(at(back[0]), QPoint(at(top[0]).x(), 351 - 304));
        EXPECT_EQ(at(back[1]), QPoint(at(top[1]).x(), 351 - 272));
    };
    w->accept();
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    for (Carving* c : w->carRegions)
        EXPECT_FALSE(c->isHidden());
}

TEST_F(CarWizard, BackFromConfirmAndNextAgainMakesANewBoard)
{
    auto w = open(body("dragster", 10, 2, 1));
    makeHalvesHere(*w);
    w->next();
    ASSERT_EQ(w->currentPage(), w->Confirm);
    w->back();
    EXPECT_EQ(w->currentPage(), w->Import);
    EXPECT_TRUE(w->nextButton->isEnabled());
    w->next();
    ASSERT_EQ(w->currentPage(), w->Confirm);
    EXPECT_EQ(w->boardView->board(), w->carBoard);
    EXPECT_EQ(drillsOn(*w->carBoard, 0).size(), 2);
}

// The car board drawn on the "Confirm" page: wood where the board is and
// the black background around it.
TEST_F(CarWizard, PixelsOfTheConfirmPage)
{
    GLWin::_ambientLight = -1;
    GLWin::_lightPos = -1;
    auto w = open(body("dragster", 10, 2, 1));
    ASSERT_EQ(w->currentPage(), w->Import);
    makeHalvesHere(*w);
    w->next();
    ASSERT_EQ(w->currentPage(), w->Confirm);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->boardView->document()->renderNow();
    PixelWindow::settle(*w->boardView);
    ASSERT_GE(w->boardView->presentedFrames(), 1);
    const QImage frame = w->boardView->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("StlImportWizardCar-4-board"));
    screenshot::save(w->grab().toImage(), QStringLiteral("StlImportWizardCar-5-confirm-page"));
    const Rgb centre = rgbAt(frame, frame.width() / 2, frame.height() / 2);
    EXPECT_GT(centre.r + centre.g + centre.b, 0.2);
    const Rgb corner = rgbAt(frame, 2, 2);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.05);
}
