#pragma once
// The surfacing dialog: what fills the selected carvings, a library
// surface, a texture or a procedural material, and where materials are
// edited, cloned and saved into the user's materials collection. The board
// opens it with the kind asked for (setType) and a copy of the selection's
// common surface (setSurface), and on acceptance applies surface(). Items
// are picked in the library browser; in material mode it lists the user's
// materials collection alone.
//
// A materials collection that is missing or unreadable is told once; the
// dialog then shows an empty surface with the material controls disabled
// instead of stopping. One that another program holds (busy) is said to be
// busy and tried again at the user's next Clone or Save. The parameter
// controls never touch a material that is not there, and OK stores a
// material only when it was edited and may be written; a Clone, Save or OK
// whose store fails says why, and OK then leaves the dialog open. OK is off
// while nothing is chosen.
#include "dialogs/carving/VSurfaceDialog.h"
#include "foundation/runtime/QelPtr.h"
#include "library/collection/Collection.h"
#include "relief/surface/Surface.h"

#include <functional>

class CollectionItem;

class SurfaceDialog : public VSurfaceDialog
{
    Q_OBJECT

public:
    static constexpr int previewSize = 256;

    // Runs the dialog as the board asks for a surface kind (1, 2 or 9),
    // started from a copy of the selection's common surface; the surface
    // chosen, or null when cancelled. `run` runs the prepared dialog
    // (exec() when empty).
    static QelPtr<Surface> ask(int kind, const Surface& common, QWidget* parent = nullptr,
                               const std::function<int(QDialog&)>& run = {});

    explicit SurfaceDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
    ~SurfaceDialog() override;

    void setType(Surface::Type type);
    bool setSurface(const QelPtr<Surface>& surface);
    // The current surface, its interval from the entry when that is valid.
    QelPtr<Surface> surface() const;
    const QelPtr<Surface>& current() const { return m_surface; }
    bool materialMode() const;
    // Whether the materials collection could be used.
    bool materialsAvailable() const { return m_materialsOk; }
    // The preview as last drawn (a null image for an empty surface).
    const QImage& previewImage() const { return m_preview; }

    void setVisible(bool visible) override;

public slots:
    void accept() override;
    void clearSelection() override;
    void help() override;
    void hSamplesChanged(int n) override;
    void vSamplesChanged(int n) override;
    void octavesChanged(int n) override;
    void persistenceChanged(int n) override;
    void thresholdChanged(int n) override;
    void scaleChanged(int n) override;
    void useSmoothingChanged(int state) override;
    void useCosFilter(int state) override;
    void cloneClicked() override;
    void saveClicked() override;
    void blurChanged(int n) override;
    void modifySelection();
    void itemSelected(const Collection* collection, const CollectionItem* item);
    void itemRenamed(const Collection* collection, const CollectionItem* item);
    void itemDeleted(int neighbourId);

private:
    void showItem(const Surface& item);
    // Runs a parameter change on the current material, when there is one.
    void editMaterial(const std::function<void(::Material&)>& change);
    // The user's materials collection, opened for one operation; null when
    // it cannot be. A missing or damaged one turns the controls off and is
    // told once; a busy one (another program's lock) is told (by a save
    // each time) and tried again at the next operation.
    CollectionRef openMaterials(bool saving = false);
    // The material row of that id in the open collection; null when none.
    static Surface* materialOf(Collection* materials, int id);
    // Stores a copy of the material as a new row in category 0; its id, or
    // 0 when the collection could not take it (with tell, the user is told
    // why).
    int storeMaterial(Collection* materials, const Surface& material, bool tell);
    // The current surface becomes row `id`, listed and shown.
    void showStored(Collection* materials, int id);
    // Says why the collection refused a store.
    void saveFailed(Collection* materials);
    // Writes the edited material back; false when that was tried and
    // failed (the user was told why).
    bool saveMaterial();
    void rescanMaterials();
    void takeRowOfSelection();
    void materialsMissing(const QString& reason);
    void updatePattern();
    // Save is offered for an edit of a stored material that may be
    // written, and only then: with nothing stored chosen it has nothing to
    // write.
    void updateSaveButton();

    QelPtr<Surface> m_surface;
    QImage m_preview;
    bool m_materialsOk = true;
    bool m_warned = false;
    bool m_busyTold = false;
    static constexpr int kBusyWait = 1000;
    bool m_edited = false;
};
