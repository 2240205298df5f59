// The surfacing dialog over a materials collection held in memory: the
// modes, a material shown without edits, clones named "Clone of ...", saves
// only of edited materials, a missing collection told once without
// stopping, and the parameter controls with no material.
#include "dialogs/carving/SurfaceBrowser.h"
#include "dialogs/carving/SurfaceDialog.h"
#include "dialogs/common/LengthField.h"
#include "dialogs/common/tests/DialogTestUtil.h"
#include "relief/surface/Material.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QApplication>
#include <QTimer>
#include <map>
#include <memory>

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

class MemoryLibrary : public SurfaceLibrary
{
public:
    QList<Surface*> items(const QString& type) override
    {
        QList<Surface*> out;
        if (type == QLatin1String("Material") && available)
            for (auto& [id, s] : rows)
                out << s.get();
        return out;
    }
    bool openMaterials(QString* error) override
    {
        if (!available && error)
            *error = QStringLiteral("no such file");
        return available;
    }
    QList<int> materialIds() override
    {
        QList<int> ids;
        for (auto& [id, s] : rows)
            ids << id;
        return ids;
    }
    Surface* material(int id) override
    {
        auto it = rows.find(id);
        return it == rows.end() ? nullptr : it->second.get();
    }
    int addMaterial(Surface* s, int category) override
    {
        const int id = rows.empty() ? 1 : rows.rbegin()->first + 1;
        s->setId(id);
        s->setItemCat(category);
        rows[id] = std::make_unique<Surface>(*s);
        ++adds;
        return id;
    }
    bool updateMaterial(const Surface& s) override
    {
        auto it = rows.find(s.id());
        if (it == rows.end())
            return false;
        *it->second = s;
        ++updates;
        return true;
    }
    void put(Surface* s)
    {
        addMaterial(s, 0);
        delete s;
        adds = 0;
    }

    std::map<int, std::unique_ptr<Surface>> rows;
    bool available = true;
    int adds = 0, updates = 0;
};

class SurfaceDialogTest : public DialogTest
{
protected:
    MemoryLibrary library;
};

} // namespace

TEST_F(SurfaceDialogTest, Modes)
{
    SurfaceDialog d(&library);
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
    library.put(material(QStringLiteral("Oak grain"), 0.0155, true));
    SurfaceDialog d(&library);
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    // The first material of the collection; ceil(256 x 0.0155) = 4.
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
    EXPECT_EQ(library.updates, 0);
    EXPECT_EQ(library.adds, 0);
}

TEST_F(SurfaceDialogTest, CloneEditAndSave)
{
    library.put(material(QStringLiteral("Oak grain"), 0.02, true));
    SurfaceDialog d(&library);
    d.setType(Surface::Material);
    d.setSurface(QelPtr<Surface>(new Surface()));
    d.show();
    d.cloneButton->click();
    ASSERT_EQ(library.rows.size(), 2u);
    Surface* clone = library.rows.rbegin()->second.get();
    EXPECT_EQ(clone->name(), QStringLiteral("Clone of Oak grain"));
    EXPECT_FALSE(clone->readOnly);
    EXPECT_EQ(d.current()->name(), QStringLiteral("Clone of Oak grain"));
    EXPECT_TRUE(d.noiseOptionsGroupBox->isEnabled());

    // H Samples 4 on the 256-sample preview: 0.015625; Save turns on.
    d.gridHDensitySpinBox->setValue(4);
    EXPECT_DOUBLE_EQ(d.current()->material->hFrequency, 0.015625);
    EXPECT_TRUE(d.saveButton->isEnabled());
    EXPECT_FALSE(d.cloneButton->isEnabled());
    EXPECT_TRUE(d.colWidget->currentModified());
    // The check boxes ignore the intermediate state.
    const bool smoothing = d.current()->material->smoothing;
    d.useSmoothingChanged(Qt::PartiallyChecked);
    EXPECT_EQ(d.current()->material->smoothing, smoothing);
    // The library's own item is untouched until saved.
    EXPECT_DOUBLE_EQ(clone->material->hFrequency, 0.02);
    d.buttonOk->click();
    EXPECT_EQ(library.updates, 1);
    EXPECT_DOUBLE_EQ(clone->material->hFrequency, 0.015625);
}

TEST_F(SurfaceDialogTest, MissingCollectionWarnsAndDisables)
{
    library.available = false;
    SurfaceDialog d(&library);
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
    d.buttonOk->click();
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_FALSE(d.surface()->isValid());
}

TEST_F(SurfaceDialogTest, ClearSelectionLeavesNoMaterialToEdit)
{
    library.put(material(QStringLiteral("Oak grain"), 0.02, false));
    SurfaceDialog d(&library);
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
    EXPECT_EQ(library.updates, 0);
    EXPECT_FALSE(d.surface()->isValid());
}

// The board's question: a copy of the common surface goes in, the chosen
// one comes out; cancelling answers null.
TEST_F(SurfaceDialogTest, AskAnswersTheBoard)
{
    library.put(material(QStringLiteral("Oak grain"), 0.02, true));
    const Surface none;
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<SurfaceDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select Material"));
        d->buttonOk->click();
    });
    const QelPtr<Surface> chosen = SurfaceDialog::ask(Surface::Material, none, &library);
    ASSERT_FALSE(chosen.isNull());
    EXPECT_EQ(chosen->name(), QStringLiteral("Oak grain"));
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_TRUE(SurfaceDialog::ask(Surface::Texture, none, &library).isNull());
}
