/*
 * Serves surfaces from two sources that are loaded on demand: the materials collection, opened on
 * first need and kept in m_materials, and the installed collections, scanned once into
 * m_installed. Of the material calls, items and openMaterials open the collection themselves. The
 * others work only on one that is already open, and until then give an empty list, null, 0 or
 * false.
 */
#include "shell/mainwindow/MaterialsLibrary.h"
#include "dialogs/carving/SurfaceDialog.h"
#include "relief/surface/Surface.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

MaterialsLibrary::MaterialsLibrary(const QString& materialsPath, const QString& installedFolder)
    : m_materialsPath(materialsPath), m_installedFolder(installedFolder)
{
}

MaterialsLibrary::~MaterialsLibrary() = default;

bool MaterialsLibrary::ensureMaterials(const QString& path, QString* error)
{
    if (QFileInfo::exists(path))
        return true;
    CollectionRef file(Collection::open(path, true, error));
    if (!file)
        return false;
    auto* first = new Surface(SurfaceDialog::defaultMaterial());
    first->readOnly = false;
    first->setItemDateChanged(QDateTime::currentDateTime());
    if (!file->addItem(first, 0)) {
        // A refused item is still ours to free; once added, it is left to the collection.
        delete first;
        if (error)
            *error = path + QStringLiteral(": ") + QObject::tr("the default material could not be stored");
        return false;
    }
    return true;
}

QList<Surface*> MaterialsLibrary::items(const QString& type)
{
    QList<Surface*> list;
    if (type == QLatin1String(Surface::typeName(Surface::Material))) {
        // A failed open gives an empty list and drops the reason; m_materials stays null, so the
        // next call tries again.
        if (openMaterials(nullptr))
            for (int id : m_materials->itemListOfType(type))
                if (auto* s = dynamic_cast<Surface*>(m_materials->item(id)))
                    list.append(s);
        return list;
    }
    if (!m_installedScanned) {
        // Set before the scan, so a folder without usable files is not read again; files added
        // later stay unseen by this object.
        m_installedScanned = true;
        const QDir dir(m_installedFolder);
        for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.mpn")}, QDir::Files, QDir::Name)) {
            CollectionRef file(Collection::open(fi.absoluteFilePath(), false, nullptr, true));
            // A file that cannot be opened is skipped and the rest still load, in name order.
            if (file)
                m_installed.push_back(std::move(file));
        }
    }
    for (const auto& file : m_installed)
        for (int id : file->itemListOfType(type))
            if (auto* s = dynamic_cast<Surface*>(file->item(id)))
                list.append(s);
    return list;
}

bool MaterialsLibrary::openMaterials(QString* error)
{
    if (m_materials)
        return true;
    m_materials.reset(Collection::open(m_materialsPath, false, error));
    return bool(m_materials);
}

QList<int> MaterialsLibrary::materialIds()
{
    return m_materials ? m_materials->itemListOfType(QLatin1String(Surface::typeName(Surface::Material)))
                       : QList<int>();
}

Surface* MaterialsLibrary::material(int id)
{
    auto* s = m_materials ? dynamic_cast<Surface*>(m_materials->item(id)) : nullptr;
    // An id that belongs to another kind of item or surface gives null.
    return s && s->type == Surface::Material ? s : nullptr;
}

int MaterialsLibrary::addMaterial(Surface* surface, int category)
{
    if (!m_materials || !surface)
        return 0;
    // The collection keeps its own copy: the caller's surface stays the
    // caller's, now naming its row.
    auto* stored = new Surface(*surface);
    stored->setItemName(surface->name(), false);
    stored->readOnly = surface->readOnly;
    const QDateTime now = QDateTime::currentDateTime();
    if (!surface->dateCreated().isValid())
        stored->setItemDateCreated(now);
    stored->setItemDateChanged(now);
    const int id = m_materials->addItem(stored, category);
    if (id <= 0) {
        delete stored;
        return 0;
    }
    // Changed only once the row exists: after a return of 0 the caller's surface keeps its old id,
    // category and collection.
    surface->setId(id);
    surface->itemCat = category;
    surface->setCollection(m_materials.get());
    return id;
}

bool MaterialsLibrary::updateMaterial(const Surface& surface)
{
    if (!m_materials || surface.readOnly)
        return false;
    // The new change date goes into this local copy only, so the caller's surface still shows its
    // old one. The id carried over names the row to update.
    Surface copy(surface);
    copy.setItemName(surface.name(), false);
    copy.itemDesc = surface.description();
    copy.itemCat = surface.itemCategory();
    copy.setId(surface.id());
    copy.setItemDateCreated(surface.dateCreated());
    copy.setItemDateChanged(QDateTime::currentDateTime());
    return m_materials->updateItem(&copy);
}
