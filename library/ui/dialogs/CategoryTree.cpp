/*
 * Shows a collection's categories as tree rows and turns the user's edits into calls on that
 * collection. Adding through a dialog, deleting and renaming share one path: change the
 * collection, then refill by name, which rebuilds the rows, shows the matching one and emits
 * refilled. The filling flag separates changes made by the code from edits made by the user. The
 * collection pointer is borrowed and may be null, in which case the functions that would change it
 * return early.
 */
#include "library/ui/dialogs/CategoryTree.h"
#include "foundation/messages/QelMessageBox.h"
#include "library/collection/Collection.h"
#include "library/ui/dialogs/SmallDialogs.h"

#include <QMenu>

CategoryTree::CategoryTree(QWidget* parent, const char* name) : DragList(parent, name)
{
    // This signal also fires for changes made by code, which is why rowRenamed checks the filling
    // flag.
    connect(this, &QTreeWidget::itemChanged, this, &CategoryTree::rowRenamed);
}

ListItem* CategoryTree::findCatRow(const QString& name) const
{
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        if (r->text(0) == name)
            return r;
    return nullptr;
}

int CategoryTree::currentCategory() const
{
    auto* row = dynamic_cast<ListItem*>(currentItem());
    return row ? row->id.a : 0;
}

void CategoryTree::showRow(QTreeWidgetItem* row)
{
    scrollToItem(row);
    setCurrentItem(row);
    row->setSelected(true);
}

void CategoryTree::refill(const QString& select)
{
    if (!m_collection)
        return;
    m_filling = true;
    clear();
    for (int id : m_collection->categoryList()) {
        ListItem* row = ListItem::update(this, {id, 0}, {m_collection->catParent(id), 0});
        row->setValue(0, m_collection->catName(id));
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    // Called only after the loop, when the rows of all categories are in the tree.
    reparent();
    expandAll();
    // Cleared before showRow, so that listeners which ignore changes during a fill still see the
    // shown row become current.
    m_filling = false;
    // Only a null string means no row is wanted; an empty but non-null one is looked up like any
    // other name.
    ListItem* shown = select.isNull() ? nullptr : findCatRow(select);
    if (shown)
        showRow(shown);
    emit refilled(shown);
}

void CategoryTree::addNewCategory()
{
    if (!m_collection)
        return;
    GetNameDialog ask(tr("Category Name"), true);
    if (ask.exec() != QDialog::Accepted)
        return;
    const QString name = ask.name_textbox->text();
    // The parent is read before refill clears the rows and the current one with them.
    m_collection->addCategory(currentCategory(), name);
    refill(name);
}

QString CategoryTree::addNewCategory(const QString& proposal)
{
    if (!m_collection)
        return QString();
    GetNameDialog ask(tr("Category Name"), true);
    ask.name_textbox->setText(proposal);
    if (ask.exec() != QDialog::Accepted)
        return QString();
    QString name = ask.name_textbox->text();
    // Retry, button 0, opens the same dialog again with the text last typed, and the new answer is
    // checked in turn. Cancel in either window ends with a null string and nothing added.
    while (findCatRow(name)) {
        ask.setWindowTitle(tr("New Category Name"));
        const int answer = QelMessageBox::warning(window(), tr("Category Exists!"), tr("The category already exists"),
                                                  tr("Retry"), tr("Cancel"), QString(), 0, 1);
        if (answer != 0 || ask.exec() != QDialog::Accepted)
            return QString();
        name = ask.name_textbox->text();
    }
    m_collection->addCategory(currentCategory(), name);
    refill(name);
    return name;
}

void CategoryTree::addNewChildCat(const QString& name)
{
    if (!m_collection || findCatRow(name))
        return;
    const int parent = currentCategory();
    const int id = m_collection->addCategory(parent, name);
    // Not refilled, but the row is there, so the same name is not added
    // twice.
    if (id > 0) {
        auto* parentRow = dynamic_cast<ListItem*>(currentItem());
        // Without a current row the parent id is 0 and the new row goes to the top level.
        ListItem* row = parentRow ? new ListItem({id, 0}, {parent, 0}, parentRow) : new ListItem({id, 0}, {parent, 0}, this);
        // Keeps rowRenamed from taking the new row's text for a rename by the user.
        m_filling = true;
        row->setValue(0, name);
        m_filling = false;
    }
}

void CategoryTree::delCategoryPrompt(int id)
{
    if (!m_collection)
        return;
    ConfirmDialog ask(tr("<p align=\"center\">Are you sure you want to delete this category and all its contents?</p>"),
                      tr("Delete"), QString(), tr("Cancel"), window());
    ask.setWindowTitle(tr("Confirm Delete Category"));
    ask.exec();
    if (ask.result != ConfirmDialog::Ok)
        return;
    // Asked for before the deletion, while the category can still name its parent.
    const QString parentName = m_collection->catName(m_collection->catParent(id));
    m_collection->deleteBranch(id);
    refill(parentName);
}

void CategoryTree::renameCategory(int id)
{
    if (ListItem* row = findItem({id, 0})) {
        setCurrentItem(row);
        editItem(row, 0);
    }
}

void CategoryTree::popupMenu(QMenu* menu, const QPoint& at, const std::function<void(int)>& rename)
{
    auto* row = dynamic_cast<ListItem*>(itemAt(at));
    if (!row)
        return;
    const int id = row->id.a;
    menu->clear();
    menu->addAction(tr("New"), this, qOverload<>(&CategoryTree::addNewCategory));
    // The menu acts after this function has returned, so the actions hold the id and not the row,
    // which a refill would delete.
    if (id != 0)
        menu->addAction(tr("Delete"), this, [this, id] { delCategoryPrompt(id); });
    menu->addAction(tr("Rename"), this, [rename, id] { rename(id); });
    menu->popup(viewport()->mapToGlobal(at));
}

void CategoryTree::rowRenamed(QTreeWidgetItem* item, int column)
{
    auto* row = dynamic_cast<ListItem*>(item);
    if (m_filling || !row || column != 0 || !m_collection)
        return;
    const QString name = row->text(0);
    // The row's value is the name it was filled with; equal text means that something other than
    // the name changed, or that the edit left it as it was.
    if (name == row->value(0).toString())
        return;
    m_collection->setCatName(row->id.a, name);
    // Rebuilt once the editor that reported the change has let go of the row.
    QMetaObject::invokeMethod(this, [this, name] { refill(name); }, Qt::QueuedConnection);
}
