#pragma once
// Stores library items into the user's favourites collection
// ("favorites.mpn" in the library folder): the user picks a category in a
// tree, sees the items already in it, types or picks a name, and may add,
// rename and delete categories and items on the way. Name clashes are
// settled before anything is overwritten. Callers also use the dialog
// unshown, to make sure a category exists and to store a batch.
#include "library/collection/Collection.h"
#include "library/ui/dialogs/CategoryTree.h"

#include <QDialog>
#include <QList>

class CollectionItem;
class ListItem;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

class vsaveitemdialog : public QDialog
{
    Q_OBJECT
public:
    explicit vsaveitemdialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags fl = {});
    CategoryTree* cat_view;
    QListWidget* item_view;
    QPushButton* newCategoryButton;
    QLabel* File_name_label;
    QLineEdit* file_textbox;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
public slots:
    virtual void languageChange();
};

class SaveItemDialog : public vsaveitemdialog
{
    Q_OBJECT
public:
    SaveItemDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                   Qt::WindowFlags fl = {});
    ~SaveItemDialog() override;

    // The favourites collection's path; tests point it elsewhere.
    static QString favoritesPath();
    static QString& favoritesOverride();

    // False when the favourites collection could not be opened (the reason
    // in openError()).
    bool isUsable() const { return bool(m_collection); }
    const QString& openError() const { return m_openError; }
    // Why the last save stored nothing (empty when the user declined).
    const QString& saveError() const { return m_saveError; }
    // The roads that store into the library say why they could not, in a
    // "Save Error" box over `parent`: tellIfUnusable when the collection
    // did not open (returns isUsable()), tellIfNotSaved when a save stored
    // nothing and the user did not decline (returns `stored`).
    bool tellIfUnusable(QWidget* parent) const;
    bool tellIfNotSaved(bool stored, QWidget* parent) const;

    void setName(const QString& name);
    // Selects the category row of exactly that name; its id (0 when none)
    // becomes the target category.
    int makeActiveCat(const QString& name);
    int targetCategory() const { return m_target; }
    // Stores the item under the name in the name field into the target
    // category. The dialog takes the item over (deleting it when it was not
    // stored) and closes the collection: one dialog serves one save.
    bool save(CollectionItem* item);
    bool save(CollectionItem* item, const QString& category);
    // Stores patterns into the named category, each under its own name;
    // takes the items over. Stops with false at an item that is not a
    // pattern or at a refused replacement (the items before it are
    // stored). The questions come first; the storing runs on a worker under
    // a progress window over progressParent (this dialog when shown, else
    // its parent, when none is given), and a Cancel there stops it between
    // two items with false (the items stored so far stay; saveError() is
    // empty).
    bool multiItemSave(const QList<CollectionItem*>& items, const QString& category);
    bool multiItemSave(const QList<CollectionItem*>& items, const QString& category, QWidget* progressParent);
    // Asks for a new category name (proposing `proposal`), refusing names in
    // use; the created name, or empty.
    QString addNewCategory(const QString& proposal);
    // Adds a category of that name under the current one unless a row of
    // that name exists.
    void addNewChildCat(const QString& name);

protected slots:
    void categoryClicked(QTreeWidgetItem* row);
    void itemClicked(QListWidgetItem* icon);
    void addNewCategory();
    void catContextMenu(const QPoint& at);
    void itemContextMenu(const QPoint& at);
    void delCategoryPrompt(int id);
    void renameCat(int id);
    void deleteItem(int id);
    void renameItem(int id);
    void ItemRenamed(QListWidgetItem* icon);

private:
    void popItemView(int category);
    int currentCategory() const;
    void closeCollection();

    CollectionRef m_collection;
    QString m_openError;
    QString m_saveError;
    int m_target = 0;
    bool m_filling = false;
    QMenu* m_menu;
};
