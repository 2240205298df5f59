#include "dialogs/carving/SurfaceDialog.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "foundation/messages/QelMessageBox.h"
#include "library/collection/MaterialsSeed.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/list/DragList.h"
#include "relief/surface/Material.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A copy of a library item that does not point into its collection: the
// collection is closed once the browser's signal has been handled.
void detach(Surface& s)
{
    s.setCollection(nullptr);
}

} // namespace

SurfaceDialog::SurfaceDialog(QWidget* parent, const char* name, bool modal)
    : VSurfaceDialog(parent, name, modal), m_surface(new Surface())
{
    setCursor(Qt::ArrowCursor);
    colWidget->scaleToFitCheckBox->hide();
    connect(colWidget, &ColWidget::itemSelected, this, &SurfaceDialog::itemSelected);
    connect(colWidget, &ColWidget::itemRenamed, this, &SurfaceDialog::itemRenamed);
    connect(colWidget, &ColWidget::itemDeleted, this, &SurfaceDialog::itemDeleted);
    connect(colWidget->itemList, &DragList::saveModifications, this, &SurfaceDialog::saveClicked);
    updatePattern();
    updateSaveButton();
}

void SurfaceDialog::updateSaveButton()
{
    saveButton->setEnabled(m_materialsOk && m_edited && m_surface->material && !m_surface->readOnly
                           && m_surface->id() > 0);
}

SurfaceDialog::~SurfaceDialog() = default;

QelPtr<Surface> SurfaceDialog::ask(int kind, const Surface& common, QWidget* parent,
                                   const std::function<int(QDialog&)>& run)
{
    SurfaceDialog d(parent);
    d.setType(Surface::Type(kind));
    d.setSurface(QelPtr<Surface>(new Surface(common)));
    if ((run ? run(d) : d.exec()) != QDialog::Accepted)
        return {};
    return d.surface();
}

bool SurfaceDialog::materialMode() const
{
    return colWidget->type() == QLatin1String(Surface::typeName(Surface::Material));
}

void SurfaceDialog::setType(Surface::Type type)
{
    if (type != Surface::Contour && type != Surface::Texture && type != Surface::Material)
        return;
    colWidget->setType(QLatin1String(Surface::typeName(type)));
    if (type == Surface::Texture) {
        setWindowTitle(tr("Select Texture"));
        preview->setObjectName(QStringLiteral("SelectTexture"));
    } else if (type == Surface::Material) {
        setWindowTitle(tr("Select Material"));
        preview->setObjectName(QStringLiteral("SelectMaterial"));
    } else {
        setWindowTitle(tr("Select Surface"));
        preview->setObjectName(QStringLiteral("SelectSurface"));
    }
    intervalFrame->setVisible(type == Surface::Texture);
    perlinFrame->setVisible(type == Surface::Material);
}

CollectionRef SurfaceDialog::openMaterials(bool saving)
{
    QString reason;
    library::DbFault fault = library::DbFault::None;
    // Another program's lock is waited for a second at most: the dialog
    // then says the collection is busy rather than freeze.
    CollectionRef c(Collection::open(QUrl::fromLocalFile(ColWidget::materialsFile()), false, &reason, false, &fault,
                                     kBusyWait));
    if (c)
        return c;
    if (fault != library::DbFault::Busy) {
        materialsMissing(reason);
        return c;
    }
    // Busy is not missing: the controls stay, and the next try opens the
    // collection again. A save says so each time; the dialog's own reads
    // once.
    if (saving || !m_busyTold)
        QelMessageBox::warning(this, saving ? tr("Save Error") : tr("Materials"), reason);
    m_busyTold = true;
    return c;
}

Surface* SurfaceDialog::materialOf(Collection* materials, int id)
{
    auto* s = materials && id > 0 ? dynamic_cast<Surface*>(materials->item(id)) : nullptr;
    return s && s->type == Surface::Material ? s : nullptr;
}

void SurfaceDialog::takeRowOfSelection()
{
    // A material found in the materials list is that row from now on: a
    // save rewrites that row, whatever id the board's copy remembered.
    auto* row = dynamic_cast<ColWidgetItem*>(colWidget->itemList->currentItem());
    if (!materialMode() || !row || row->isCategory() || !row->isSelected())
        return;
    m_surface->setId(row->id.b);
    m_surface->readOnly = row->readOnly;
}

void SurfaceDialog::rescanMaterials()
{
    colWidget->scanMaterialCollection();
}

int SurfaceDialog::storeMaterial(Collection* materials, const Surface& material, bool tell)
{
    // The collection keeps its own copy.
    auto* stored = new Surface(material);
    detach(*stored);
    stored->setId(0);
    const QDateTime now = QDateTime::currentDateTime();
    stored->setItemDateCreated(now);
    stored->setItemDateChanged(now);
    const int id = materials->addItem(stored, 0);
    if (id > 0)
        return id;
    delete stored;
    if (tell)
        saveFailed(materials);
    return 0;
}

void SurfaceDialog::saveFailed(Collection* materials)
{
    QString why = materials->lastError();
    if (why.isEmpty())
        why = tr("%1: the material could not be stored").arg(materials->path());
    QelMessageBox::warning(this, tr("Save Error"), why);
}

void SurfaceDialog::showStored(Collection* materials, int id)
{
    // The current surface stays ours, now naming its row.
    m_surface->setId(id);
    m_surface->itemCat = 0;
    rescanMaterials();
    if (Surface* added = materialOf(materials, id)) {
        showItem(*added);
        colWidget->selectItem(*added);
    }
}

void SurfaceDialog::materialsMissing(const QString& reason)
{
    m_materialsOk = false;
    for (QWidget* w : std::initializer_list<QWidget*>{noiseOptionsGroupBox, outputFiltersGroupBox, cloneButton,
                                                      saveButton})
        w->setEnabled(false);
    if (m_warned)
        return;
    m_warned = true;
    QString text = tr("The materials database is missing or corrupted");
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    QelMessageBox::warning(this, tr("Materials"), text, QString(), QString(), QString(), 0, -1);
}

bool SurfaceDialog::setSurface(const QelPtr<Surface>& s)
{
    m_surface = s.isNull() ? QelPtr<Surface>(new Surface()) : s;
    if (materialMode() && m_surface->type != Surface::Material) {
        Surface* first = nullptr;
        CollectionRef materials = openMaterials();
        if (materials) {
            rescanMaterials();
            const QList<int> ids = materials->itemListOfType(QLatin1String(Surface::typeName(Surface::Material)));
            // A collection the user emptied shows nothing chosen; Clone
            // then makes the default material again.
            first = ids.isEmpty() ? nullptr : materialOf(materials.get(), ids.first());
        }
        if (first) {
            *m_surface = *first;
            detach(*m_surface);
        } else {
            m_surface = new Surface();
        }
    } else if (!materialMode() && m_surface->type == Surface::Material) {
        m_surface = new Surface();
    }
    lengthField::setValue(intervalEdit, m_surface->interval, 3);
    if (!isVisible())
        return true;
    if (m_surface->isValid()) {
        if (colWidget->selectItem(*m_surface)) {
            takeRowOfSelection();
            showItem(*m_surface);
        } else if (m_surface->type == Surface::Material && m_materialsOk) {
            // A material of the board that the collection does not hold
            // (any more) is stored again, so that it can be picked.
            if (CollectionRef materials = openMaterials()) {
                m_surface->thumb(true);
                // Not the user's save: a collection that cannot take it
                // leaves the board's material shown as it is.
                if (const int id = storeMaterial(materials.get(), *m_surface, false))
                    showStored(materials.get(), id);
            }
        }
    }
    updateSaveButton();
    updatePattern();
    return true;
}

QelPtr<Surface> SurfaceDialog::surface() const
{
    if (lengthField::valid(intervalEdit))
        m_surface->interval = float(lengthField::value(intervalEdit));
    return m_surface;
}

void SurfaceDialog::setVisible(bool visible)
{
    const bool wasVisible = isVisible();
    // In material mode the browser lists the materials collection alone,
    // not the whole library it would list when first shown.
    if (visible && !wasVisible && materialMode() && !colWidget->isScanned())
        rescanMaterials();
    VSurfaceDialog::setVisible(visible);
    if (visible && !wasVisible)
        setSurface(m_surface);
}

void SurfaceDialog::itemSelected(const Collection*, const CollectionItem* item)
{
    if (const auto* s = item && item->itemIsSurface() ? dynamic_cast<const Surface*>(item) : nullptr)
        showItem(*s);
}

void SurfaceDialog::showItem(const Surface& chosen)
{
    const Surface* item = &chosen;
    if (materialMode()) {
        // The library's own item is never edited in place.
        if (item != m_surface.data()) {
            m_surface = new Surface(*item);
            detach(*m_surface);
        }
        if (const ::Material* m = m_surface->material) {
            const QSignalBlocker b1(gridHDensitySpinBox), b2(gridVDensitySpinBox), b3(octaveSpinBox),
                b4(persistencePercentSpinBox), b5(thresholdPercentSpinBox), b6(scaleSpinBox), b7(blurSpinBox),
                b8(useNoiseSmoothingCheckBox), b9(useCosFilterCheckBox);
            gridHDensitySpinBox->setValue(int(std::ceil(previewSize * m->hFrequency)));
            gridVDensitySpinBox->setValue(int(std::ceil(previewSize * m->vFrequency)));
            octaveSpinBox->setValue(m->octaves);
            persistencePercentSpinBox->setValue(int(m->persistence * 100 + 0.5));
            thresholdPercentSpinBox->setValue(int(100 * m->threshold + 0.5));
            scaleSpinBox->setValue(m->scale);
            blurSpinBox->setValue(m->blur);
            useNoiseSmoothingCheckBox->setChecked(m->smoothing);
            useCosFilterCheckBox->setChecked(m->cosineFilter);
        }
        const bool editable = m_materialsOk && m_surface->material && !m_surface->readOnly;
        noiseOptionsGroupBox->setEnabled(editable);
        outputFiltersGroupBox->setEnabled(editable);
    } else if (item != m_surface.data()) {
        *m_surface = *item;
        detach(*m_surface);
    }
    m_edited = false;
    updateSaveButton();
    cloneButton->setEnabled(m_materialsOk);
    updatePattern();
}

void SurfaceDialog::editMaterial(const std::function<void(::Material&)>& change)
{
    ::Material* m = m_surface->material;
    if (!m || m_surface->readOnly)
        return;
    change(*m);
    m->dirty = true;
    m_surface->regenerate = true;
    modifySelection();
    updatePattern();
}

void SurfaceDialog::hSamplesChanged(int n)
{
    editMaterial([n](::Material& m) { m.hFrequency = double(n) / previewSize; });
}

void SurfaceDialog::vSamplesChanged(int n)
{
    editMaterial([n](::Material& m) { m.vFrequency = double(n) / previewSize; });
}

void SurfaceDialog::octavesChanged(int n)
{
    editMaterial([n](::Material& m) { m.octaves = n; });
}

void SurfaceDialog::persistenceChanged(int n)
{
    editMaterial([n](::Material& m) { m.persistence = n / 100.0; });
}

void SurfaceDialog::thresholdChanged(int n)
{
    editMaterial([n](::Material& m) { m.threshold = n / 100.0; });
}

void SurfaceDialog::scaleChanged(int n)
{
    editMaterial([n](::Material& m) { m.scale = n; });
}

void SurfaceDialog::blurChanged(int n)
{
    editMaterial([n](::Material& m) { m.blur = n; });
}

void SurfaceDialog::useSmoothingChanged(int state)
{
    if (state == Qt::Unchecked || state == Qt::Checked)
        editMaterial([state](::Material& m) { m.smoothing = state == Qt::Checked; });
}

void SurfaceDialog::useCosFilter(int state)
{
    if (state == Qt::Unchecked || state == Qt::Checked)
        editMaterial([state](::Material& m) { m.cosineFilter = state == Qt::Checked; });
}

void SurfaceDialog::modifySelection()
{
    m_edited = true;
    colWidget->modifyCurrent();
    updateSaveButton();
    cloneButton->setEnabled(false);
}

void SurfaceDialog::saveClicked()
{
    saveMaterial();
}

bool SurfaceDialog::saveMaterial()
{
    if (!m_surface->material || m_surface->readOnly || m_surface->id() <= 0 || !m_materialsOk)
        return true;
    CollectionRef materials = openMaterials(true);
    if (!materials)
        return false;
    m_surface->thumb(true);
    Surface row(*m_surface);
    detach(row);
    row.setItemDateChanged(QDateTime::currentDateTime());
    if (!materials->updateItem(&row)) {
        // The edit stays, and Save with it: the user may try again.
        saveFailed(materials.get());
        return false;
    }
    materials.reset();
    m_edited = false;
    updateSaveButton();
    cloneButton->setEnabled(true);
    rescanMaterials();
    colWidget->selectItem(*m_surface);
    return true;
}

void SurfaceDialog::cloneClicked()
{
    CollectionRef materials = m_materialsOk ? openMaterials(true) : CollectionRef();
    if (!materials)
        return;
    ::Material* made;
    QString name;
    if (m_surface->material) {
        made = new ::Material(*m_surface->material);
        name = tr("Clone of ") + m_surface->name();
    } else {
        const Surface d = library::defaultMaterial();
        made = new ::Material(*d.material);
        name = d.name();
    }
    Surface clone(Surface::Material);
    clone.setMaterial(made);
    clone.setItemName(name, false);
    clone.readOnly = false;
    clone.thumb(true);
    // Shown only once stored: a collection that cannot take it leaves the
    // current material as it was, and says why.
    const int id = storeMaterial(materials.get(), clone, true);
    if (id <= 0)
        return;
    *m_surface = clone;
    showStored(materials.get(), id);
    updatePattern();
}

void SurfaceDialog::itemRenamed(const Collection*, const CollectionItem* item)
{
    if (item)
        m_surface->setItemName(item->name(), false);
}

void SurfaceDialog::itemDeleted(int neighbourId)
{
    // A deletion in another kind of library reports an id of another
    // collection: nothing to follow here.
    if (!materialMode() || !m_materialsOk)
        return;
    // The browser listed the whole library again: back to the materials.
    rescanMaterials();
    CollectionRef materials = neighbourId > 0 ? openMaterials() : CollectionRef();
    if (Surface* item = materialOf(materials.get(), neighbourId)) {
        showItem(*item);
        colWidget->selectItem(*item);
    }
}

void SurfaceDialog::accept()
{
    // Nothing chosen is no surface to apply: it would leave the carvings
    // flat pockets.
    if (!m_surface->isValid())
        return;
    // A material is stored back only when it was edited and may be written;
    // one that could not be stored keeps the dialog open (the user was told
    // why): the edit is neither lost nor applied as if saved.
    if (materialMode() && m_surface->type == Surface::Material && m_edited && !m_surface->readOnly
        && !saveMaterial())
        return;
    updatePattern();
    QDialog::accept();
}

void SurfaceDialog::clearSelection()
{
    if (materialMode()) {
        m_surface = new Surface();
        m_edited = false;
        updateSaveButton();
        updatePattern();
    } else {
        setSurface(QelPtr<Surface>(new Surface()));
    }
}

void SurfaceDialog::help()
{
    dialogutil::openHelp(windowTitle() == QLatin1String("Select Surface") ? HelpTopic::Surfaces
                                                                          : HelpTopic::Textures);
}

void SurfaceDialog::updatePattern()
{
    buttonOk->setEnabled(m_surface->isValid());
    if (!m_surface->isValid()) {
        m_preview = QImage();
        preview->setPixmap(QPixmap());
        return;
    }
    // Always a 3-inch square of the surface.
    std::vector<unsigned short> heights(size_t(previewSize) * previewSize, 0);
    m_surface->fill(heights.data(), previewSize, previewSize, previewSize / 3.0f, 0, 0, nullptr);
    const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    const int low = *lo, span = std::max(1, int(*hi) - int(*lo));
    m_preview = QImage(previewSize, previewSize, QImage::Format_Grayscale8);
    for (int y = 0; y < previewSize; ++y) {
        uchar* line = m_preview.scanLine(y);
        for (int x = 0; x < previewSize; ++x)
            line[x] = uchar((int(heights[size_t(y) * previewSize + x]) - low) * 255 / span);
    }
    preview->setPixmap(QPixmap::fromImage(m_preview));
}
