#pragma once
// The category tree of the dialogs that store into or pick from the user's
// favourites collection: it shows the collection's categories, finds and
// shows a row by name, and makes, renames and deletes categories, writing
// each change to the collection at once and refilling itself. The
// collection stays its dialog's (the tree is handed a pointer and told when
// it closes); what a dialog shows beside the tree follows its signals.
#include "library/ui/list/DragList.h"

#include <QString>
#include <functional>

class Collection;
class QMenu;

class CategoryTree : public DragList
{
    Q_OBJECT
public:
    explicit CategoryTree(QWidget* parent = nullptr, const char* name = nullptr);

    // The collection the rows stand for (not taken over; null: none).
    void setCollection(Collection* collection) { m_collection = collection; }
    // The tree is being refilled (its rows' changes are not edits).
    bool filling() const { return m_filling; }

    // The first row of exactly that name; null when none has it.
    ListItem* findCatRow(const QString& name) const;
    // The current row's category; 0 without one.
    int currentCategory() const;
    // Scrolls to the row, makes it current and selects it.
    void showRow(QTreeWidgetItem* row);
    // Refills the rows from the collection and shows the row named
    // `select` (when not null); then says which row it showed. Without a
    // collection nothing changes.
    void refill(const QString& select);

    // Asks for a category name and adds it under the current row.
    void addNewCategory();
    // Asks for a new category name (proposing `proposal`), refusing names
    // in use; the created name, or empty.
    QString addNewCategory(const QString& proposal);
    // Adds a category of that name under the current one unless a row of
    // that name exists (no question asked, the rows not refilled).
    void addNewChildCat(const QString& name);
    // Asks, then deletes the category with its branch; the parent is shown.
    void delCategoryPrompt(int id);
    // Starts editing the category's name in place.
    void renameCategory(int id);
    // Fills `menu` for the row at the viewport position with New, Delete
    // (not for the root) and Rename, which calls `rename` with the row's
    // category, and pops it up; nothing off the rows.
    void popupMenu(QMenu* menu, const QPoint& at, const std::function<void(int)>& rename);

signals:
    // After a refill: the row shown (null when none was asked for or found).
    void refilled(ListItem* shown);

private:
    void rowRenamed(QTreeWidgetItem* row, int column);

    Collection* m_collection = nullptr;
    bool m_filling = false;
};
