#include "dialogs/carving/SurfaceDialog.h"
#include "dialogs/carving/SurfaceBrowser.h"
#include "dialogs/common/DialogUtil.h"
#include "dialogs/common/LengthField.h"
#include "foundation/runtime/QelMessageBox.h"
#include "relief/surface/Material.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <vector>

SurfaceDialog::SurfaceDialog(SurfaceLibrary* library, QWidget* parent, const char* name, bool modal)
    : VSurfaceDialog(parent, name, modal), m_library(library), m_surface(new Surface())
{
    setCursor(Qt::ArrowCursor);
    colWidget->setLibrary(library);
    connect(colWidget, &SurfaceBrowser::itemSelected, this, &SurfaceDialog::itemSelected);
    connect(colWidget, &SurfaceBrowser::itemRenamed, this, &SurfaceDialog::itemRenamed);
    connect(colWidget, &SurfaceBrowser::itemDeleted, this, &SurfaceDialog::itemDeleted);
    updatePattern();
}

SurfaceDialog::~SurfaceDialog() = default;

QelPtr<Surface> SurfaceDialog::ask(int kind, const Surface& common, SurfaceLibrary* library, QWidget* parent,
                                   const std::function<int(QDialog&)>& run)
{
    SurfaceDialog d(library, parent);
    d.setType(Surface::Type(kind));
    d.setSurface(QelPtr<Surface>(new Surface(common)));
    if ((run ? run(d) : d.exec()) != QDialog::Accepted)
        return {};
    return d.surface();
}

Surface SurfaceDialog::defaultMaterial()
{
    Surface s(Surface::Material);
    s.setMaterial(new ::Material(0.015625, 0.015625, 4, true, 0.25, 0, 20, 0, false));
    s.setItemName(QStringLiteral("Default"), false);
    return s;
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

bool SurfaceDialog::openMaterials()
{
    QString reason;
    if (m_library && m_library->openMaterials(&reason))
        return true;
    materialsMissing(reason);
    return false;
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
        if (openMaterials()) {
            colWidget->rescan();
            const QList<int> ids = m_library->materialIds();
            first = ids.isEmpty() ? nullptr : m_library->material(ids.first());
            if (!first)
                materialsMissing(tr("It holds no material."));
        }
        if (first)
            *m_surface = *first;
        else
            m_surface = new Surface();
    } else if (!materialMode() && m_surface->type == Surface::Material) {
        m_surface = new Surface();
    }
    lengthField::setValue(intervalEdit, m_surface->interval, 3);
    if (!isVisible())
        return true;
    if (m_surface->isValid()) {
        if (colWidget->selectItem(*m_surface)) {
            itemSelected(m_surface.data());
        } else if (m_surface->type == Surface::Material && m_materialsOk && openMaterials()) {
            m_surface->thumb(true);
            const int id = m_library->addMaterial(m_surface.data(), 0);
            colWidget->rescan();
            if (Surface* added = id ? m_library->material(id) : nullptr) {
                colWidget->selectItem(*added);
                itemSelected(added);
            }
        }
    }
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
    VSurfaceDialog::setVisible(visible);
    if (visible && !wasVisible)
        setSurface(m_surface);
}

void SurfaceDialog::itemSelected(Surface* item)
{
    if (!item || !item->itemIsSurface())
        return;
    if (materialMode()) {
        // The library's own item is never edited in place.
        if (item != m_surface.data())
            m_surface = new Surface(*item);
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
    }
    m_edited = false;
    saveButton->setEnabled(false);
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
    saveButton->setEnabled(true);
    cloneButton->setEnabled(false);
}

void SurfaceDialog::saveClicked()
{
    if (!m_surface->material || m_surface->readOnly || !m_materialsOk || !openMaterials())
        return;
    m_surface->thumb(true);
    if (!m_library->updateMaterial(*m_surface))
        return;
    m_edited = false;
    saveButton->setEnabled(false);
    cloneButton->setEnabled(true);
    colWidget->rescan();
    colWidget->selectItem(*m_surface);
}

void SurfaceDialog::cloneClicked()
{
    if (!m_materialsOk || !openMaterials())
        return;
    ::Material* made;
    QString name;
    if (m_surface->material) {
        made = new ::Material(*m_surface->material);
        name = tr("Clone of ") + m_surface->name();
    } else {
        const Surface d = defaultMaterial();
        made = new ::Material(*d.material);
        name = d.name();
    }
    *m_surface = Surface(Surface::Material);
    m_surface->setMaterial(made);
    m_surface->setItemName(name, m_surface->collection() != nullptr);
    m_surface->readOnly = false;
    m_surface->thumb(true);
    const int id = m_library->addMaterial(m_surface.data(), 0);
    colWidget->rescan();
    if (Surface* added = id ? m_library->material(id) : nullptr) {
        itemSelected(added);
        colWidget->selectItem(*added);
    }
    updatePattern();
}

void SurfaceDialog::itemRenamed(Surface* item)
{
    if (item)
        m_surface->setItemName(item->name(), false);
}

void SurfaceDialog::itemDeleted(int neighbourId)
{
    // A deletion in another kind of library reports an id of another
    // collection: nothing to follow here.
    if (!materialMode() || neighbourId < 0 || !m_materialsOk || !openMaterials())
        return;
    if (Surface* item = m_library->material(neighbourId)) {
        itemSelected(item);
        colWidget->selectItem(*item);
    }
}

void SurfaceDialog::accept()
{
    // A material is stored back only when it was edited and may be written.
    if (materialMode() && m_surface->type == Surface::Material && m_edited && !m_surface->readOnly)
        saveClicked();
    updatePattern();
    QDialog::accept();
}

void SurfaceDialog::clearSelection()
{
    if (materialMode()) {
        m_surface = new Surface();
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
