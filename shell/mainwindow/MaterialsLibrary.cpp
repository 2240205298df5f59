#include "shell/mainwindow/MaterialsLibrary.h"
#include "dialogs/carving/SurfaceDialog.h"
#include "relief/surface/Surface.h"
#include "shell/core/library/CollectionFile.h"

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
    CollectionFile file(path);
    if (!file.open(true, error))
        return false;
    Surface first = SurfaceDialog::defaultMaterial();
    first.readOnly = false;
    if (!file.addSurface(&first, 0)) {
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
        if (openMaterials(nullptr))
            for (int id : m_materials->itemIds(type))
                if (Surface* s = m_materials->surface(id))
                    list.append(s);
        return list;
    }
    if (!m_installedScanned) {
        m_installedScanned = true;
        const QDir dir(m_installedFolder);
        for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.mpn")}, QDir::Files, QDir::Name)) {
            auto file = std::make_unique<CollectionFile>(fi.absoluteFilePath());
            file->setReadOnly(true);
            if (file->open(false, nullptr))
                m_installed.push_back(std::move(file));
        }
    }
    for (const auto& file : m_installed)
        for (int id : file->itemIds(type))
            if (Surface* s = file->surface(id))
                list.append(s);
    return list;
}

bool MaterialsLibrary::openMaterials(QString* error)
{
    if (m_materials && m_materials->isOpen())
        return true;
    m_materials = std::make_unique<CollectionFile>(m_materialsPath);
    if (m_materials->open(false, error))
        return true;
    m_materials.reset();
    return false;
}

QList<int> MaterialsLibrary::materialIds()
{
    return m_materials ? m_materials->itemIds(QLatin1String(Surface::typeName(Surface::Material))) : QList<int>();
}

Surface* MaterialsLibrary::material(int id)
{
    Surface* s = m_materials ? m_materials->surface(id) : nullptr;
    return s && s->type == Surface::Material ? s : nullptr;
}

int MaterialsLibrary::addMaterial(Surface* surface, int category)
{
    return m_materials ? m_materials->addSurface(surface, category) : 0;
}

bool MaterialsLibrary::updateMaterial(const Surface& surface)
{
    return m_materials && !surface.readOnly && m_materials->updateSurface(surface);
}
