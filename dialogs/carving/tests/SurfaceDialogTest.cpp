// The surfacing dialog over a materials collection file made in the test,
// picked in the library browser: the modes, a material shown without
// edits, clones named "Clone of ...", saves only of edited materials, a
// missing collection told once without stopping, and the parameter
// controls with no material.
#include "dialogs/carving/SurfaceDialog.h"
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "library/collection/Collection.h"
#include "library/tests/LibraryTestUtil.h"
#include "tests/common/FullDisk.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/list/DragList.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Material.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QApplication>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace dialogtest;

namespace {

Surface* material(const QString& name, double frequency, bool readOnly)
{
    auto* s = new Surface(Surface::Material);
    s->setMaterial(new ::Material(frequency, frequency, 3, true, 0.5, 0.1, 10, 1, false));
    s->setItemName(name, false);
    s->readOnly = readOnly;
    return s;
}

// The browser's library in a folder of the test's own: an empty installed
// folder, the favourites and the materials collection beside them.
class SurfaceDialogTest : public DialogTest
{
protected:
    QTemporaryDir dir;
    QString data = dir.filePath(QStringLiteral("data"));
    QString materials = dir.filePath(QStringLiteral("lib/materials.mpn"));

    SurfaceDialogTest()
    {
        QDir().mkpath(data);
        QDir().mkpath(dir.filePath(QStringLiteral("lib")));
        ColWidget::dataFolder() = data;
        ColWidget::favoritesPath = dir.filePath(QStringLiteral("lib/favorites.mpn"));
        ColWidget::materialsPath = materials;
        CollectionRef c(Collection::open(materials, true));
        EXPECT_TRUE(c);
    }
    ~SurfaceDialogTest() override
    {
        ColWidget::dataFolder() = QStringLiteral("data");
        ColWidget::favoritesPath.clear();
        ColWidget::materialsPath.clear();
    }
    // Stores the item in the materials collection; its id.
    int put(Surface* s)
    {
        CollectionRef c(Collection::open(materials, false));
        const int id = c ? c->addItem(s, 0) : 0;
        EXPECT_GT(id, 0);
        return id;
    }
    // The materials as stored: "name" and, for a material, its horizontal
    // frequency, one line each in id order.
    QStringList stored()
    {
        QStringList out;
        CollectionRef c(Collection::open(materials, false));
        for (int id : c ? c->itemList() : QList<int>())
            if (auto* s = dynamic_cast<Surface*>(c->item(id)))
                out << s->name() + (s->material ? QStringLiteral(" %1").arg(s->material->hFrequency) : QString());
        return out;
    }
    QByteArray bytes() const
    {
        QFile f(materials);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The stored material of that name; null when none.
    std::unique_ptr<Surface> storedNamed(const QString& name)
    {
        CollectionRef c(Collection::open(materials, false));
        auto* s = c ? dynamic_cast<Surface*>(c->item(name)) : nullptr;
        return std::unique_ptr<Surface>(s ? new Surface(*s) : nullptr);
    }
    // Presses the row of that name as the user does.
    static void press(QTreeWidget* list, const QString& name)
    {
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            if ((*it)->text(0) == name) {
                list->scrollToItem(*it);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(*it).center());
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    static QStringList rowNames(QTreeWidget* list)
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            out << (*it)->text(0);
        return out;
    }
};

} // namespace

TEST_F(SurfaceDialogTest, Modes)
{
    SurfaceDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Select Surfacing"));
    const struct
    {
        Surface::Type type;
        const char* caption;
        bool interval, perlin;
        int help;
    } modes[] = {
        {Surface::Texture, "Select Texture", true, false, 11},
        {Surface::Material, "Select Material", false, true, 11},
        {Surface::Contour, "Select Surface", false, false, 10},
    };
    for (const auto& m : modes) {
        d.setType(m.type);
        EXPECT_EQ(d.windowTitle(), QLatin1String(m.caption));
        EXPECT_EQ(d.intervalFrame->isVisibleTo(&d), m.interval) << m.caption;
        EXPECT_EQ(d.perlinFrame->isVisibleTo(&d), m.perlin) << m.caption;
        d.buttonHelp->click();
        EXPECT_EQ(hooks.topics.last(), m.help);
    }
    // Texture mode: a material becomes an empty surface, and the entry's
    // interval is what comes back.
    d.setType(Surface::Texture);
    d.setSurface(QelPtr<Surface>(material(QStringLiteral("m"), 0.01, true)));
    EXPECT_FALSE(d.current()->isValid());
    lengthField::setValue(d.intervalEdit, 0.25, 3);
    EXPECT_FLOAT_EQ(d.surface()->interval, 0.25f);
}

TEST_F(SurfaceDialogTest, ShowingAMaterialEditsNothing)
{
    put(material(QStringLiteral("Oak grain"), 0.0155, true));
    put(material(QStringLiteral("Pine"), 0.02, false));
    const QByteArray before = bytes();
    SurfaceDialog d;
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    // The browser lists the materials collection alone, its first material
    // chosen: ceil(256 x 0.0155) = 4.
    EXPECT_EQ(rowNames(d.colWidget->itemList), QStringList({"Oak grain", "Pine"}));
    ASSERT_NE(d.colWidget->itemList->currentItem(), nullptr);
    EXPECT_EQ(d.colWidget->itemList->currentItem()->text(0), QStringLiteral("Oak grain"));
    EXPECT_FALSE(d.colWidget->scaleToFitCheckBox->isVisible());
    EXPECT_EQ(d.current()->name(), QStringLiteral("Oak grain"));
    EXPECT_EQ(d.gridHDensitySpinBox->value(), 4);
    EXPECT_EQ(d.persistencePercentSpinBox->value(), 50);
    EXPECT_EQ(d.thresholdPercentSpinBox->value(), 10);
    EXPECT_FALSE(d.saveButton->isEnabled());
    EXPECT_TRUE(d.cloneButton->isEnabled());
    // Read-only: its parameters cannot be edited.
    EXPECT_FALSE(d.noiseOptionsGroupBox->isEnabled());
    EXPECT_FALSE(d.outputFiltersGroupBox->isEnabled());
    EXPECT_FALSE(d.previewImage().isNull());
    picture(d, QStringLiteral("dialogs-surfacing"));
    // OK rewrites neither a read-only nor an unedited material.
    d.buttonOk->click();
    EXPECT_EQ(bytes(), before);
}

TEST_F(SurfaceDialogTest, CloneEditAndSave)
{
    put(material(QStringLiteral("Oak grain"), 0.02, true));
    SurfaceDialog d;
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    d.cloneButton->click();
    EXPECT_EQ(stored(), QStringList({"Oak grain 0.02", "Clone of Oak grain 0.02"}));
    // The clone is listed, chosen and writable.
    EXPECT_EQ(rowNames(d.colWidget->itemList), QStringList({"Clone of Oak grain", "Oak grain"}));
    auto* row = dynamic_cast<ColWidgetItem*>(d.colWidget->itemList->currentItem());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0), QStringLiteral("Clone of Oak grain"));
    EXPECT_FALSE(row->readOnly);
    EXPECT_EQ(d.current()->name(), QStringLiteral("Clone of Oak grain"));
    EXPECT_FALSE(d.current()->readOnly);
    EXPECT_TRUE(d.noiseOptionsGroupBox->isEnabled());

    // H Samples 4 on the 256-sample preview: 0.015625; Save turns on.
    d.gridHDensitySpinBox->setValue(4);
    EXPECT_DOUBLE_EQ(d.current()->material->hFrequency, 0.015625);
    EXPECT_TRUE(d.saveButton->isEnabled());
    EXPECT_FALSE(d.cloneButton->isEnabled());
    EXPECT_TRUE(row->modified);
    // The check boxes ignore the intermediate state.
    const bool smoothing = d.current()->material->smoothing;
    d.useSmoothingChanged(Qt::PartiallyChecked);
    EXPECT_EQ(d.current()->material->smoothing, smoothing);
    // The collection's row is untouched until saved.
    EXPECT_EQ(stored(), QStringList({"Oak grain 0.02", "Clone of Oak grain 0.02"}));
    d.buttonOk->click();
    EXPECT_EQ(stored(), QStringList({"Oak grain 0.02", "Clone of Oak grain 0.015625"}));
}

TEST_F(SurfaceDialogTest, MissingCollectionWarnsAndDisables)
{
    ASSERT_TRUE(QFile::remove(materials));
    SurfaceDialog d;
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].kind, MessageService::Warning);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("The materials database is missing or corrupted")));
    EXPECT_FALSE(d.materialsAvailable());
    EXPECT_FALSE(d.current()->isValid());
    EXPECT_TRUE(d.previewImage().isNull());
    for (QWidget* w : std::initializer_list<QWidget*>{d.noiseOptionsGroupBox, d.outputFiltersGroupBox,
                                                      d.cloneButton, d.saveButton})
        EXPECT_FALSE(w->isEnabled());
    d.cloneClicked();
    d.saveClicked();
    EXPECT_FALSE(d.buttonOk->isEnabled()) << "nothing chosen, nothing to apply";
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_FALSE(d.surface()->isValid());
    EXPECT_FALSE(QFile::exists(materials)) << "a missing collection is not made by the dialog";
}

TEST_F(SurfaceDialogTest, ClearSelectionLeavesNoMaterialToEdit)
{
    put(material(QStringLiteral("Oak grain"), 0.02, false));
    const QByteArray before = bytes();
    SurfaceDialog d;
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    d.clearButton->click();
    EXPECT_FALSE(d.current()->isValid());
    EXPECT_TRUE(d.previewImage().isNull());
    // The parameter slots find no material and change nothing.
    d.octavesChanged(7);
    d.useCosFilter(Qt::Checked);
    EXPECT_FALSE(d.saveButton->isEnabled());
    d.buttonOk->click();
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(d.surface()->isValid());
}

// Nothing chosen is nothing to apply (it would leave the carvings flat
// pockets): OK, and Return, wait until an item is picked.
TEST_F(SurfaceDialogTest, OkWaitsForAChoice)
{
    {
        CollectionRef c(Collection::open(data + QStringLiteral("/surfaces.mpn"), true));
        ASSERT_TRUE(c);
        auto* t = new Surface(4);
        t->setItemName(QStringLiteral("Weave"), false);
        ASSERT_GT(c->addItem(t, 0), 0);
    }
    SurfaceDialog d;
    d.setType(Surface::Texture);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_FALSE(d.buttonOk->isEnabled());
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    press(d.colWidget->itemList, QStringLiteral("Weave"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    d.clearButton->click();
    EXPECT_FALSE(d.buttonOk->isEnabled());
    press(d.colWidget->itemList, QStringLiteral("Weave"));
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.surface()->textureNumber, 4);
}

// A materials collection the user emptied is no fault: nothing is chosen,
// nothing is said, and Clone makes the default material again.
TEST_F(SurfaceDialogTest, AnEmptiedMaterialsCollectionClonesTheDefault)
{
    SurfaceDialog d;
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(d.current()->isValid());
    EXPECT_FALSE(d.buttonOk->isEnabled());
    ASSERT_TRUE(d.cloneButton->isEnabled());
    d.cloneButton->click();
    // H and V samples 4 on the 256-sample preview.
    EXPECT_EQ(stored(), QStringList({"Default 0.015625"}));
    EXPECT_EQ(d.current()->name(), QStringLiteral("Default"));
    EXPECT_EQ(d.gridVDensitySpinBox->value(), 4);
    EXPECT_EQ(d.octaveSpinBox->value(), 4);
    EXPECT_EQ(d.persistencePercentSpinBox->value(), 25);
    EXPECT_EQ(d.scaleSpinBox->value(), 20);
    EXPECT_TRUE(d.useNoiseSmoothingCheckBox->isChecked());
    EXPECT_FALSE(d.useCosFilterCheckBox->isChecked());
    EXPECT_TRUE(d.buttonOk->isEnabled());
}

// The board's question: a copy of the common surface goes in, the chosen
// one comes out; cancelling answers null.
TEST_F(SurfaceDialogTest, AskAnswersTheBoard)
{
    put(material(QStringLiteral("Oak grain"), 0.02, true));
    const Surface none;
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<SurfaceDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select Material"));
        d->buttonOk->click();
    });
    const QelPtr<Surface> chosen = SurfaceDialog::ask(Surface::Material, none);
    ASSERT_FALSE(chosen.isNull());
    EXPECT_EQ(chosen->name(), QStringLiteral("Oak grain"));
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_TRUE(SurfaceDialog::ask(Surface::Texture, none).isNull());
}

// Picking in the browser: another material is shown without writing; an
// edited one is saved when the user answers the browser's question so, and
// a read-only one cannot be edited.
TEST_F(SurfaceDialogTest, PickingInTheBrowser)
{
    put(material(QStringLiteral("Oak grain"), 0.02, true));
    put(material(QStringLiteral("Pine"), 0.03, false));
    const QByteArray before = bytes();
    SurfaceDialog d;
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    press(d.colWidget->itemList, QStringLiteral("Pine"));
    EXPECT_EQ(d.current()->name(), QStringLiteral("Pine"));
    EXPECT_EQ(d.gridHDensitySpinBox->value(), 8); // ceil(256 x 0.03)
    EXPECT_TRUE(d.noiseOptionsGroupBox->isEnabled());
    EXPECT_FALSE(d.saveButton->isEnabled());
    EXPECT_EQ(bytes(), before) << "picking writes nothing";

    d.octaveSpinBox->setValue(7);
    int asked = 0;
    const auto keep = DragList::askToSave;
    DragList::askToSave = [&](QWidget*) { return ++asked, 0; };
    press(d.colWidget->itemList, QStringLiteral("Oak grain"));
    DragList::askToSave = keep;
    EXPECT_EQ(asked, 1);
    const auto pine = storedNamed(QStringLiteral("Pine"));
    ASSERT_TRUE(pine && pine->material);
    EXPECT_EQ(pine->material->octaves, 7) << "saved through the browser's question";
    EXPECT_EQ(d.current()->name(), QStringLiteral("Oak grain"));
    EXPECT_FALSE(d.noiseOptionsGroupBox->isEnabled());
    d.octavesChanged(9);
    EXPECT_EQ(d.current()->material->octaves, 3) << "a read-only material is not edited";
}

// A material of the board that the collection does not hold is stored,
// listed and chosen.
TEST_F(SurfaceDialogTest, AMaterialNotInTheCollectionIsAdded)
{
    put(material(QStringLiteral("Oak grain"), 0.02, true));
    SurfaceDialog d;
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(material(QStringLiteral("Walnut"), 0.05, false)));
    d.show();
    EXPECT_EQ(stored(), QStringList({"Oak grain 0.02", "Walnut 0.05"}));
    ASSERT_NE(d.colWidget->itemList->currentItem(), nullptr);
    EXPECT_EQ(d.colWidget->itemList->currentItem()->text(0), QStringLiteral("Walnut"));
    EXPECT_EQ(d.current()->name(), QStringLiteral("Walnut"));
    EXPECT_GT(d.current()->id(), 0);
    // Shown again: found, not stored twice.
    SurfaceDialog again;
    again.setType(Surface::Material);
    again.setSurface(QelPtr<Surface>(material(QStringLiteral("Walnut"), 0.05, false)));
    again.show();
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(again.colWidget->itemList->currentItem()->text(0), QStringLiteral("Walnut"));
}

// Textures come from the installed library: the browser lists only that
// kind; the one pressed is returned with the interval of the entry.
TEST_F(SurfaceDialogTest, TexturesFromTheInstalledLibrary)
{
    {
        CollectionRef c(Collection::open(data + QStringLiteral("/surfaces.mpn"), true));
        ASSERT_TRUE(c);
        const int cat = c->addCategory(0, QStringLiteral("Woods"));
        for (int n : {3, 5}) {
            auto* t = new Surface(n);
            t->setItemName(QStringLiteral("Texture %1").arg(n), false);
            c->addItem(t, cat);
        }
        auto* contour = new Surface(Surface::Contour);
        contour->setItemName(QStringLiteral("Ridge"), false);
        c->addItem(contour, cat);
        const uint16_t h[4] = {0, 1, 2, 3};
        auto* p = new Pattern(QStringLiteral("Leaf"), 2, 2, h);
        p->setItemName(QStringLiteral("Leaf"), false);
        c->addItem(p, cat);
    }
    SurfaceDialog d;
    d.setType(Surface::Texture);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(rowNames(d.colWidget->itemList), QStringList({"Woods", "Texture 3", "Texture 5"}));
    press(d.colWidget->itemList, QStringLiteral("Texture 5"));
    EXPECT_EQ(d.current()->type, Surface::Texture);
    EXPECT_EQ(d.current()->textureNumber, 5);
    EXPECT_EQ(d.current()->collection(), nullptr) << "no pointer into a closed collection";
    lengthField::setValue(d.intervalEdit, 0.5, 3);
    picture(d, QStringLiteral("dialogs-surfacing-textures"));
    EXPECT_FLOAT_EQ(d.surface()->interval, 0.5f);
    // The contour mode lists the contour only.
    d.setType(Surface::Contour);
    EXPECT_EQ(rowNames(d.colWidget->itemList), QStringList({"Woods", "Ridge"}));
}

// Renaming and deleting in the browser: the current material takes the new
// name; after a deletion the neighbouring material is shown and the list
// stays the materials collection's.
TEST_F(SurfaceDialogTest, RenameAndDeleteInTheBrowser)
{
    put(material(QStringLiteral("Ash"), 0.02, false));
    put(material(QStringLiteral("Beech"), 0.03, false));
    {
        // An installed material, listed only when the whole library is.
        CollectionRef c(Collection::open(data + QStringLiteral("/installed.mpn"), true));
        ASSERT_TRUE(c);
        c->addItem(material(QStringLiteral("Cedar"), 0.04, true), 0);
    }
    SurfaceDialog d;
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    DragList* list = d.colWidget->itemList;
    EXPECT_EQ(rowNames(list), QStringList({"Ash", "Beech"}));
    press(list, QStringLiteral("Beech"));
    d.colWidget->ItemRenamed(list->currentItem(), 0, QStringLiteral("Birch"));
    EXPECT_EQ(d.current()->name(), QStringLiteral("Birch"));
    EXPECT_EQ(stored(), QStringList({"Ash 0.02", "Birch 0.03"}));

    QTimer::singleShot(0, [] {
        auto* ask = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(ask, nullptr);
        ask->findChild<QPushButton*>(QStringLiteral("m_ok"))->click();
    });
    d.colWidget->multiDelete();
    EXPECT_EQ(stored(), QStringList({"Ash 0.02"}));
    EXPECT_EQ(rowNames(list), QStringList({"Ash"}));
    EXPECT_EQ(d.current()->name(), QStringLiteral("Ash"));
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("Ash"));
}

// Another program holds the materials collection (sqlite3 in the middle of
// its work): the dialog says it is busy, not missing or corrupted, keeps
// Clone and tries the file again when the user clicks it; a Save, and OK
// with an edited material, say why they could not store it, keep the edit
// and leave the dialog open until the file is free.
TEST_F(SurfaceDialogTest, ABusyCollectionIsSaidBusyAndTriedAgain)
{
    put(material(QStringLiteral("Pine"), 0.02, false));
    std::optional<libtest::LockHolder> lock(std::in_place, materials);
    ASSERT_TRUE(lock->locked());
    SurfaceDialog d;
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains(materials) && boxes.shown[0].text.contains(QStringLiteral("busy")))
        << boxes.shown[0].text.toStdString();
    EXPECT_FALSE(boxes.shown[0].text.contains(QStringLiteral("missing or corrupted")));
    EXPECT_TRUE(d.materialsAvailable());
    // Nothing stored is chosen: Save has nothing to write and is not offered.
    EXPECT_TRUE(rowNames(d.colWidget->itemList).isEmpty());
    EXPECT_FALSE(d.current()->isValid());
    EXPECT_FALSE(d.saveButton->isEnabled());
    // The note under the list says why it is empty.
    auto* note = d.colWidget->findChild<QLabel*>(QStringLiteral("statusLabel"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("busy"))) << note->text().toStdString();
    ASSERT_TRUE(d.cloneButton->isEnabled());
    QTest::mouseClick(d.cloneButton, Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].caption, QStringLiteral("Save Error"));
    EXPECT_TRUE(boxes.shown[1].text.contains(QStringLiteral("busy"))) << boxes.shown[1].text.toStdString();
    // Free again: the next Clone stores the default material.
    ASSERT_TRUE(lock->release());
    lock.reset();
    ASSERT_TRUE(d.cloneButton->isEnabled());
    QTest::mouseClick(d.cloneButton, Qt::LeftButton);
    EXPECT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(stored(), QStringList({"Pine 0.02", "Default 0.015625"}));
    EXPECT_EQ(d.current()->name(), QStringLiteral("Default"));
    // The list is filled now, and its note of the busy file has gone.
    EXPECT_EQ(rowNames(d.colWidget->itemList), QStringList({"Default", "Pine"}));
    EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
    EXPECT_FALSE(d.saveButton->isEnabled()) << "nothing edited yet";

    // An edit, saved while another program writes: said, kept, saved later.
    d.octaveSpinBox->setFocus();
    QTest::keyClick(d.octaveSpinBox, Qt::Key_Up);
    ASSERT_TRUE(d.saveButton->isEnabled());
    lock.emplace(materials, "BEGIN IMMEDIATE;");
    ASSERT_TRUE(lock->locked());
    QTest::mouseClick(d.saveButton, Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(boxes.shown[2].caption, QStringLiteral("Save Error"));
    EXPECT_TRUE(boxes.shown[2].text.contains(materials) && boxes.shown[2].text.contains(QStringLiteral("busy")))
        << boxes.shown[2].text.toStdString();
    EXPECT_TRUE(d.saveButton->isEnabled()) << "the edit is kept to be saved";
    EXPECT_EQ(d.current()->material->octaves, 5);
    QTest::mouseClick(d.buttonOk, Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 4);
    EXPECT_TRUE(d.isVisible()) << "OK does not apply an edit it could not store";
    ASSERT_TRUE(lock->release());
    lock.reset();
    QTest::mouseClick(d.buttonOk, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.shown.size(), 4);
    const auto saved = storedNamed(QStringLiteral("Default"));
    ASSERT_TRUE(saved && saved->material);
    EXPECT_EQ(saved->material->octaves, 5);
}

// A materials collection that may not be written (its file read-only; as
// the super-user, whom permission bits do not stop, on a small file system
// of its own made read-only): Save, OK and Clone say so, nothing is stored
// and the edit stays.
TEST_F(SurfaceDialogTest, AReadOnlyCollectionSaysWhyNothingIsStored)
{
    std::unique_ptr<FullDisk> disk;
    if (::geteuid() == 0) {
        disk = std::make_unique<FullDisk>(1024);
        if (!disk->mounted())
            GTEST_SKIP() << disk->reason().toStdString();
        materials = disk->path(QStringLiteral("materials.mpn"));
        ColWidget::materialsPath = materials;
        CollectionRef c(Collection::open(materials, true));
        ASSERT_TRUE(c);
    }
    put(material(QStringLiteral("Pine"), 0.02, false));
    SurfaceDialog d;
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_EQ(d.current()->name(), QStringLiteral("Pine"));
    if (disk)
        ASSERT_TRUE(disk->setReadOnly());
    else
        ASSERT_TRUE(QFile::setPermissions(materials, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QStringList before = stored();
    const auto expectSaid = [&](qsizetype count) {
        ASSERT_EQ(boxes.shown.size(), count);
        EXPECT_EQ(boxes.shown.last().caption, QStringLiteral("Save Error"));
        EXPECT_TRUE(boxes.shown.last().text.contains(materials)
                    && boxes.shown.last().text.contains(QStringLiteral("read-only")))
            << boxes.shown.last().text.toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.current()->name(), QStringLiteral("Pine"));
    };
    ASSERT_TRUE(d.cloneButton->isEnabled());
    QTest::mouseClick(d.cloneButton, Qt::LeftButton);
    expectSaid(1);
    // An edit begun while the file could still be written.
    d.octaveSpinBox->setFocus();
    QTest::keyClick(d.octaveSpinBox, Qt::Key_Up);
    ASSERT_TRUE(d.saveButton->isEnabled());
    QTest::mouseClick(d.saveButton, Qt::LeftButton);
    expectSaid(2);
    EXPECT_TRUE(d.saveButton->isEnabled());
    QTest::mouseClick(d.buttonOk, Qt::LeftButton);
    expectSaid(3);
    EXPECT_EQ(d.current()->material->octaves, 4) << "the edit stays";
    EXPECT_EQ(stored(), before);
    d.reject();
}
