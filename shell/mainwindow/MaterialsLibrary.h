#pragma once
// The surfacing dialog's view of the pattern library: the user's materials
// collection (an editable collection file in the library folder) and the
// surfaces of the installed collections (read-only). Collections stay open
// while this object lives, since the dialog keeps the items they hand out.
#include "dialogs/carving/SurfaceBrowser.h"
#include "library/collection/Collection.h"

#include <QString>
#include <memory>
#include <vector>

class Collection;

class MaterialsLibrary : public SurfaceLibrary
{
public:
    // materialsPath: the user's materials collection; installedFolder: the
    // folder of the installed collections (every ".mpn" file in it).
    MaterialsLibrary(const QString& materialsPath, const QString& installedFolder);
    ~MaterialsLibrary() override;

    // Makes the materials collection when it is missing, as a new
    // collection holding the default material; false with a reason when it
    // cannot be made. An existing file is left as it is, corrupt or not.
    static bool ensureMaterials(const QString& path, QString* error);

    QList<Surface*> items(const QString& type) override;
    bool openMaterials(QString* error) override;
    QList<int> materialIds() override;
    Surface* material(int id) override;
    int addMaterial(Surface* surface, int category) override;
    bool updateMaterial(const Surface& surface) override;

private:
    QString m_materialsPath;
    QString m_installedFolder;
    CollectionRef m_materials;
    std::vector<CollectionRef> m_installed;
    bool m_installedScanned = false;
};
