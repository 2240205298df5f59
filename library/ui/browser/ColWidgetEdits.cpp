// What the user changes through the browser: renaming items and
// categories in place, the context menu, deleting categories and items
// (one or many), and the materials collection's flags.
#include "library/ui/browser/ColWidget.h"

#include "library/collection/Collection.h"
#include "library/ui/browser/LibraryHost.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "library/ui/dialogs/SmallDialogs.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"

#include <QMenu>
#include <QTimer>

// ---------------------------------------------------------------------------
// Renaming

void ColWidget::renameItem(int)
{
    // Only opens the in-place editor on the current row and returns at once, which is why the id
    // is not used. The new name arrives later through onRenamed.
    if (QTreeWidgetItem* row = itemList->currentItem())
        itemList->editItem(row, 0);
    // The menu's collection can be let go before the user has typed anything, because ItemRenamed
    // fetches the row's collection again.
    releaseCurrent();
}

void ColWidget::renameCategory(int)
{
    renameItem(0);
}

void ColWidget::onRenamed(QTreeWidgetItem* row, int column)
{
    // Changing a row from code also reports a change, so m_filling keeps the browser's own updates
    // from being taken for a rename by the user.
    if (m_filling || column != 0 || !row)
        return;
    auto* r = ColWidgetItem::of(row);
    // The text is what the row shows now, while the value keeps the stored name until ItemRenamed
    // replaces it. Equal strings mean there is nothing to write.
    if (!r || r->text(0) == r->value(0).toString())
        return;
    ItemRenamed(row, column, r->text(0));
}

void ColWidget::ItemRenamed(QTreeWidgetItem* row, int, const QString& text)
{
    m_menuRow = row;
    // Cleared first so that a read-only row, which is never fetched, does not report the error of
    // an earlier fetch.
    m_fetchError.clear();
    auto* r = ColWidgetItem::of(row);
    Collection* c = nullptr;
    CollectionItem* it = nullptr;
    bool stored = false;
    if (r && !r->readOnly && fetchItem(row, &c, &it)) {
        // By the row as listed: a row older than the file renames nothing.
        const int id = r->id.b;
        if (it)
            stored = c && c->setItemField(id, QStringLiteral("Name"), text);
        else if (c)
            stored = c->setCatName(id, text, r->value(0).toString());
        if (!stored)
            m_fetchError = c ? c->lastError() : QString();
    }
    if (!stored) {
        // Nothing written: the row shows the stored name again, and why.
        if (r) {
            m_filling = true;
            // The value was not touched, so syncing from it brings back the stored name in place
            // of the typed text.
            r->sync(0);
            m_filling = false;
        }
        noteProblem(m_fetchError);
        showProblems();
        release(c, it);
        return;
    }
    m_filling = true;
    r->setValue(0, text);
    m_filling = false;
    // The stamp must follow the rename, or the next change through this row would be taken for one
    // from an outdated row and refused.
    if (r->listed)
        r->listed->name = text;
    if (it) {
        // The item was read before the name was written, so it gets the new name here for the
        // listeners of itemRenamed. They must be told before the release below.
        it->setItemName(text, false);
        emit itemRenamed(c, it);
    }
    release(c, it);
}

// ---------------------------------------------------------------------------
// The context menu

void ColWidget::fillMenu(QMenu* menu, QTreeWidgetItem* r)
{
    releaseCurrent();
    m_menuRow = r;
    // Stays empty for a category row, and menuItemStillListed then passes without a check.
    m_menuListed.reset();
    auto* row = ColWidgetItem::of(r);
    Collection* c = nullptr;
    CollectionItem* it = nullptr;
    if (!row)
        return;
    if (!fetchItem(row, &c, &it)) {
        // A row whose item went (or no longer reads) offers nothing: why.
        noteProblem(m_fetchError);
        showProblems();
        return;
    }
    // With no collection to own it, the fetched item belongs to this method and is deleted here.
    if (!c) {
        // A loose file: read only.
        delete it;
        return;
    }
    // Stays open after this method returns, because the menu's actions work on the current
    // collection. It is set before the read-only test so that contextMenu releases it in that case
    // too.
    m_current = c;
    if (row->readOnly)
        return;
    if (row->isCategory()) {
        const int k = row->id.b;
        menu->addAction(tr("New"), this, [this, k] { addNewCategory(k); });
        // Categories 0 and 1 cannot be deleted from the menu; for them it offers New, Rename and
        // Import only.
        if (k > 1)
            menu->addAction(tr("Delete"), this, &ColWidget::multiDelete);
        menu->addAction(tr("Rename"), this, [this, k] { renameCategory(k); });
        menu->addAction(tr("Import"), this, [this, k] { importItem(k); });
        return;
    }
    const int i = row->id.b;
    m_menuListed = row->listed;
    // The kind is noted before the detail is unloaded, as the actions need just the number and
    // fetch the pattern again themselves.
    const bool pattern = it && it->itemIsPattern();
    if (it)
        it->itemUnloadDetail();
    menu->addAction(tr("Delete"), this, &ColWidget::multiDelete);
    menu->addAction(tr("Rename"), this, [this, i] { renameItem(i); });
    if (pattern) {
        menu->addAction(tr("Export"), this, [this, i] { exportItem(i); });
        menu->addAction(tr("Open in Pattern Editor"), this, [this, i] { openInPatternEditor(i); });
        if (LibraryHost* h = LibraryHost::instance(); h && h->modellerKnown())
            menu->addAction(tr("Open in Pattern Embossa"), this, [this, i] { openInPatternEmbossa(i); });
        menu->addAction(tr("Export OBJ"), this, [this, i] { exportObjItem(i); });
    }
}

void ColWidget::contextMenu(QTreeWidgetItem* row, const QPoint& point, int)
{
    if (!row)
        return;
    QMenu menu(this);
    fillMenu(&menu, row);
    // Blocks until the menu closes and runs the chosen action meanwhile, so the collection must
    // not be released before this returns.
    if (!menu.actions().isEmpty())
        menu.exec(point);
    // Covers a dismissed menu. Most actions have already released the collection, so a repeated
    // release must do no harm.
    releaseCurrent();
}

void ColWidget::addNewCategory(int parent)
{
    GetNameDialog ask(tr("Category Name"), true);
    if (ask.exec() == QDialog::Accepted && m_current) {
        const QString name = ask.name_textbox->text();
        const int id = m_current->addCategory(parent, name);
        const int u = findUrl(m_current->url(), false);
        // An id of 0 means that no category was made, so no row is added.
        if (u >= 0 && id != 0) {
            auto* under = ColWidgetItem::of(itemList->currentItem());
            const int parentCat = under && under->isCategory() ? under->id.b : parent;
            m_filling = true;
            new ColWidgetItem(itemList, u, id, parentCat, name, false);
            itemList->reparent();
            m_filling = false;
        }
    }
    releaseCurrent();
}

// ---------------------------------------------------------------------------
// Deleting

void ColWidget::deleteCategoryTree(Collection* c, int category, QList<int>& visited)
{
    // A cycle of parents in a damaged file must not recurse for ever, and
    // the root is never deleted.
    if (category == 0 || visited.contains(category))
        return;
    // Marked before descending: if 2 is the parent of 3 and 3 of 2, the walk deletes 2, then 3,
    // and stops on meeting 2 again.
    visited << category;
    c->deleteCategory(category);
    c->deleteItembyCategory(category);
    for (int child : c->categoryList(category))
        deleteCategoryTree(c, child, visited);
}

void ColWidget::deleteCategory(Collection* collection, int category)
{
    if (!collection)
        return;
    QList<int> visited;
    deleteCategoryTree(collection, category, visited);
}

void ColWidget::deleteCurrentItemInList()
{
    // Deleting a tree row also removes its child rows from the list; without a current row this
    // does nothing.
    delete itemList->currentItem();
}

void ColWidget::delCategoryPrompt(int category)
{
    ConfirmDialog ask(tr("<p align=\"center\">Are you sure you want to delete this category and all its contents?</p>"),
                      tr("OK"), QString(), tr("Cancel"), this);
    ask.setWindowTitle(tr("Confirm Delete Category"));
    ask.exec();
    if (ask.result == ConfirmDialog::Ok && m_current) {
        deleteCategory(m_current, category);
        deleteCurrentItemInList();
    }
    releaseCurrent();
    rescan();
}

void ColWidget::deleteItem(int id)
{
    ConfirmDialog ask(tr("<p align=\"center\">Are you sure you want to delete this item?</p>"), tr("OK"), QString(),
                      tr("Cancel"), this);
    ask.setWindowTitle(tr("Confirm Delete Item"));
    ask.exec();
    if (ask.result == ConfirmDialog::Ok && m_current) {
        m_current->deleteItem(id);
        releaseCurrent();
        deleteCurrentItemInList();
    }
    releaseCurrent();
}

void ColWidget::multiDelete()
{
    // Each selected row opens its own collection below, so the one held for the menu is closed
    // first.
    releaseCurrent();
    ConfirmDialog ask(tr("<p align=\"center\">Are you sure you want to delete * ALL * selected ?</p>"), tr("OK"),
                      QString(), tr("Cancel"), this);
    ask.setWindowTitle(tr("Confirm Delete"));
    ask.exec();
    if (ask.result != ConfirmDialog::Ok)
        return;
    int reported = -1;
    QStringList refused;
    // Starts again from the first row each time, since deleting a category row also destroys its
    // child rows, and a list of pointers gathered beforehand could dangle. Every pass deletes or
    // deselects one row, so the loop ends.
    for (;;) {
        ColWidgetItem* row = nullptr;
        for (ListItem* r = itemList->firstRow(); r && !row; r = r->nextItem())
            if (r->isSelected())
                row = ColWidgetItem::of(r);
        if (!row)
            break;
        // Installed (read-only) rows are never deleted, and a row that no
        // longer reads is left: both just leave the selection.
        Collection* c = nullptr;
        CollectionItem* it = nullptr;
        if (row->readOnly || !fetchItem(row, &c, &it) || !c) {
            if (!c)
                delete it;
            if (!row->readOnly && !m_fetchError.isEmpty())
                refused << m_fetchError;
            row->setSelected(false);
            continue;
        }
        auto* neighbour = ColWidgetItem::of(itemList->itemAbove(row));
        if (!neighbour)
            neighbour = ColWidgetItem::of(itemList->itemBelow(row));
        // The last deletion decides what is reported: removing item 7 with item 5 above it gives
        // 5, a category neighbour gives 0, and -1 remains if no deleted row had a neighbour.
        if (neighbour)
            reported = neighbour->isCategory() ? 0 : neighbour->id.b;
        // The row may be older than the file: only the item it shows goes.
        if (row->isCategory())
            deleteCategory(c, row->id.b);
        else if (!c->deleteItem(row->id.b, row->text(0)))
            refused << c->lastError();
        c->close();
        // The row goes even when its item was refused, which lets the loop move on; the rescan
        // lists what is still in the file.
        delete row;
    }
    rescan();
    // Rows that were left say why, below the list read afresh.
    for (const QString& why : std::as_const(refused))
        noteProblem(why);
    showProblems();
    emit itemDeleted(reported);
}

// ---------------------------------------------------------------------------
// Materials flags

void ColWidget::setMaterialFlag(int id, bool readOnly)
{
    if (m_current)
        if (CollectionItem* it = m_current->item(id)) {
            it->readOnly = readOnly;
            m_current->updateItem(it);
            // The collection is closed before the scan reads it again, and the item must not be
            // used from here on.
            releaseCurrent();
            scanMaterialCollection();
        }
    releaseCurrent();
}

void ColWidget::setItemReadOnly(int id)
{
    setMaterialFlag(id, true);
}

void ColWidget::setItemWritable(int id)
{
    setMaterialFlag(id, false);
}
