#include "foundation/io/Fio.h"
#include "foundation/runtime/QelMessageBox.h"
#include "foundation/ui/FileChoice.h"
#include "relief/pattern/Pattern.h"
#include "stl/ui/slices/SliceController.h"
#include "stl/ui/wizard/StlImportWizard.h"
#include "tests/common/Screenshot.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace stl;

namespace {

class Boxes : public MessageService
{
public:
    Boxes() { MessageService::install(this); }
    ~Boxes() override { MessageService::install(nullptr); }
    int show(Kind, QWidget*, const QString& caption, const QString& text, const QString&, const QString&,
             const QString&, int def, int) override
    {
        shown << caption + '|' + text;
        return answers.isEmpty() ? def : answers.takeFirst();
    }
    QStringList shown;
    QList<int> answers;
};

QString cube()
{
    return QStringLiteral(QEL_TEST_DATA "/stl/cube.stl");
}

void shot(StlImportWizard& w, const char* name)
{
    screenshot::save(w.grab().toImage(), QString::fromLatin1(name));
}

QStringList childNames(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// The wizard with the cube read and shown on the orientation page.
struct Wizard : testing::Test
{
    QTemporaryDir settingsDir;
    Boxes boxes;
    ScriptedFileChooser files;
    std::unique_ptr<StlImportWizard> w;

    void SetUp() override
    {
        // Remembered folders go to a folder of the test's own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, settingsDir.path());
        w = std::make_unique<StlImportWizard>(StlImportWizard::StlMode);
        w->show();
        shot(*w, "StlImportWizard-1-start");
        files.answers = {cube()};
        w->browseFiles("stl");
    }
};

} // namespace

TEST_F(Wizard, ReadsTheFileOntoTheOrientationPage)
{
    ASSERT_EQ(w->currentPage(), w->Import) << qPrintable(boxes.shown.join('\n'));
    EXPECT_EQ(w->modelName, "cube");
    EXPECT_EQ(w->originalShape.facets.size(), 12);
    EXPECT_EQ(w->inUnits, "inches"); // 1 x 1 stays in inches
    EXPECT_EQ(w->xSizeEdit->text(), "1.000");
    EXPECT_EQ(w->catLineEdit->text(), "Favorites/cube");
    EXPECT_TRUE(w->nextButton->isEnabled());
    ASSERT_EQ(files.asked.size(), 1);
    EXPECT_EQ(files.asked[0].caption, "STL File");
    shot(*w, "StlImportWizard-2-orientation");

    // Output in millimetres: 1 inch shows as 25.400.
    w->selectOutUnitsCombo->setCurrentIndex(2);
    w->unitsChanged();
    EXPECT_DOUBLE_EQ(w->conversionFactor, 25.4);
    EXPECT_EQ(w->xSizeEdit->text(), "25.400");

    // Locked aspect: 2 in y scales all three.
    w->yScaleEdit->setText("2");
    w->scaleChanged(StlImportWizard::YAxis, 2);
    EXPECT_EQ(w->xScale, 2);
    EXPECT_EQ(w->zScale, 2);
    EXPECT_EQ(w->zSizeEdit->text(), "50.800");
    // x and y locked: z alone.
    w->lockAspectRatioChanged();
    w->scaleChanged(StlImportWizard::ZAxis, 3);
    EXPECT_EQ(w->xScale, 2);
    EXPECT_EQ(w->zScale, 3);
    w->lockAspectRatioChanged();
    w->lockAspectRatioChanged();
    EXPECT_EQ(w->aspectRatio, StlImportWizard::Locked);
    EXPECT_FALSE(w->nextButton->isEnabled()); // scales out of step with the locked mode
}

TEST_F(Wizard, BadFileIsReportedAndTheStartPageStays)
{
    StlImportWizard fresh(StlImportWizard::StlMode);
    files.answers = {QStringLiteral(QEL_TEST_DATA "/stl/syntax-error.stl")};
    fresh.browseFiles("stl");
    EXPECT_EQ(fresh.currentPage(), fresh.ChooseFilePage);
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last(), "File Error|Invalid or corrupted Stl file");
}

// The cube is one inch thick; a slice of a quarter inch off its front.
TEST_F(Wizard, SlicesUndoesAndSavesPatterns)
{
    ASSERT_EQ(w->currentPage(), w->Import);
    w->next();
    ASSERT_EQ(w->currentPage(), w->Adjust);
    SliceController* c = w->sliceController;
    EXPECT_DOUBLE_EQ(c->maxZ, 1);
    EXPECT_DOUBLE_EQ(c->planeZ, 0.25); // the default thickness, 0.75 inch
    w->frontLineEdit->setText("0.25");
    c->setFront();
    EXPECT_DOUBLE_EQ(c->planeZ, 0.75);
    w->takeSlice();
    QTreeWidgetItem* root = w->stlDragListView->topLevelItem(0);
    EXPECT_EQ(childNames(root), QStringList({"Working", "Slice1"}));
    auto* working = static_cast<StlSliceItem*>(root->child(0));
    auto* slice = static_cast<StlSliceItem*>(root->child(1));
    EXPECT_NEAR(working->data()->shape->maxCorner.z - working->data()->shape->minCorner.z, 0.75, 1e-9);
    EXPECT_NEAR(slice->data()->shape->maxCorner.z - slice->data()->shape->minCorner.z, 0.25, 1e-9);
    EXPECT_EQ(w->currentSlice, working);
    EXPECT_EQ(static_cast<StlSliceItem*>(root)->data()->type, StlSliceData::Split);
    shot(*w, "StlImportWizard-3-slicing");

    // A second take on Working adds Slice2; undo takes it back in one step.
    w->frontLineEdit->setText("0.25");
    c->setFront();
    EXPECT_DOUBLE_EQ(c->planeZ, 0.5);
    w->takeSlice();
    EXPECT_EQ(childNames(root), QStringList({"Working", "Slice1", "Slice2"}));
    w->undoSlice();
    EXPECT_EQ(childNames(root), QStringList({"Working", "Slice1"}));
    EXPECT_NEAR(working->data()->shape->maxCorner.z - working->data()->shape->minCorner.z, 0.75, 1e-9);
    w->redoSlice();
    EXPECT_EQ(childNames(root), QStringList({"Working", "Slice1", "Slice2"}));
    w->undoSlice();

    w->next();
    ASSERT_EQ(w->currentPage(), w->ConfirmImport);
    ASSERT_EQ(w->exportListView->topLevelItemCount(), 2);
    EXPECT_TRUE(w->finishButton->isEnabled());
    shot(*w, "StlImportWizard-4-confirm");

    QTemporaryDir out;
    w->patternRadioButton->click();
    w->catLineEdit->setText(QDir(out.path()).filePath("patterns") + "/");
    EXPECT_EQ(w->validateSaveDir(w->catLineEdit->text()), 1);
    const QList<Pattern> pats = w->genPats();
    ASSERT_EQ(pats.size(), 2);
    // One inch square at 128 per inch, with the one-pixel rim on each side.
    EXPECT_EQ(pats[0].name, "Working");
    EXPECT_EQ(pats[0].data->width(), 130);
    EXPECT_EQ(pats[0].data->height(), 130);
    EXPECT_TRUE(pats[0].data->fullDepth);
    w->accept();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(QDir(out.path()).filePath("patterns/Working.ptn")));
    EXPECT_TRUE(QFileInfo::exists(QDir(out.path()).filePath("patterns/Slice1.ptn")));
}

TEST_F(Wizard, ExistingFilesAskBeforeOverwriting)
{
    w->next();
    w->next();
    ASSERT_EQ(w->currentPage(), w->ConfirmImport);
    QTemporaryDir out;
    QFile old(QDir(out.path()).filePath("cube.stl"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    w->stlFileRadioButton->click();
    boxes.answers = {1}; // No
    EXPECT_FALSE(w->saveStlSlices(out.path()));
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last(),
              "Overwrite file ?|" + QDir::toNativeSeparators(QDir(out.path()).filePath("cube.stl"))
                  + "Exists, Overwrite File ?");
    EXPECT_EQ(QFileInfo(old).size(), 3);
    boxes.answers = {0}; // Yes
    EXPECT_TRUE(w->saveStlSlices(out.path()));
    EXPECT_EQ(QFileInfo(old.fileName()).size(), 84 + 12 * 50);
}

TEST_F(Wizard, WorkspaceKeepsTheSlices)
{
    w->next();
    w->takeSlice();
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath("part");
    files.answers = {path};
    w->save();
    ASSERT_TRUE(QFileInfo::exists(path + ".sws"));

    StlImportWizard again(StlImportWizard::StlMode);
    files.answers = {path + ".sws"};
    again.browseFiles("sws");
    ASSERT_EQ(again.currentPage(), again.Import) << qPrintable(boxes.shown.join('\n'));
    EXPECT_EQ(childNames(again.stlDragListView->topLevelItem(0)), QStringList({"Working", "Slice1"}));
    EXPECT_TRUE(again.hasSlices);
    EXPECT_EQ(again.nextSliceNumber, 2);
    EXPECT_EQ(again.originalShape.facets.size(), 12);
}
