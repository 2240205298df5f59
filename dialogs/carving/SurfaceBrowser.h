#pragma once
// What the surfacing dialog needs of the pattern library, and a plain list
// browser over it. The library's own browser (favourites, collections,
// categories, renaming and deleting) belongs to the library; until it
// stands behind this seam, the list below shows the items of one type by
// name, and the materials collection is whatever SurfaceLibrary the opener
// hands in.
#include <QList>
#include <QListWidget>
#include <QString>

class Surface;

class SurfaceLibrary
{
public:
    virtual ~SurfaceLibrary() = default;
    // The surfaces of a type name ("Contour", "Texture", "Material"), in
    // the library's order; the library keeps them.
    virtual QList<Surface*> items(const QString& type) = 0;
    // Opens the materials collection; false (with a reason) when it is
    // missing or cannot be read.
    virtual bool openMaterials(QString* error) = 0;
    virtual QList<int> materialIds() = 0;
    // The material item of that id (kept by the library); null when none.
    virtual Surface* material(int id) = 0;
    // Stores a copy of the surface as a new material in the category and
    // gives the surface its id and collection; the new id, 0 on failure.
    virtual int addMaterial(Surface* surface, int category) = 0;
    // Rewrites the material row of the surface's id; false on failure.
    virtual bool updateMaterial(const Surface& surface) = 0;
};

class SurfaceBrowser : public QListWidget
{
    Q_OBJECT
public:
    explicit SurfaceBrowser(QWidget* parent = nullptr);

    void setLibrary(SurfaceLibrary* library) { m_library = library; }
    // Shows the items of a type name; rescans when it changed.
    void setType(const QString& type);
    const QString& type() const { return m_type; }
    void rescan();
    // Selects the item equal to the surface; false when there is none.
    bool selectItem(const Surface& surface);
    // Marks the current item as modified (until it is selected afresh).
    void modifyCurrent();
    bool currentModified() const { return m_modifiedRow >= 0 && m_modifiedRow == currentRow(); }
    Surface* itemAt(int row) const { return m_items.value(row); }

signals:
    void itemSelected(Surface* item);
    void itemRenamed(Surface* item);
    // The id of the item next to the one deleted (-1: none).
    void itemDeleted(int neighbourId);

private:
    void rowChosen(int row);

    SurfaceLibrary* m_library = nullptr;
    QString m_type;
    QList<Surface*> m_items;
    int m_modifiedRow = -1;
    bool m_quiet = false;
};
