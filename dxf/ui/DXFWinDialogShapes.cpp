// The import window's commands on the selected shapes (flip, rotate,
// select, group, delete, restore, rename) and its context menu.
#include "dxf/ui/DXFWinDialog.h"

#include "dxf/ui/DXFImportList.h"
#include "dxf/ui/DXFWin.h"
#include "dxf/workspace/DXFModel.h"

#include <QMenu>
#include <QToolButton>

#include <memory>

namespace dxf {

// ---- shape commands ----

void DXFWinDialog::menuFlipHorizontal()
{
    if (!_model)
        return;
    _model->flipSelectedItems(DoublePoint::AxisX);
    // A flip can change the size of the selection's box, and updateButtons fills the new-board
    // length and width from that box.
    updateButtonsForSelectionChange();
}

void DXFWinDialog::menuFlipVertical()
{
    if (!_model)
        return;
    _model->flipSelectedItems(DoublePoint::AxisY);
    updateButtonsForSelectionChange();
}

void DXFWinDialog::menuRotate()
{
    if (!_model)
        return;
    _model->rotateSelectedItems();
    updateButtonsForSelectionChange();
}

void DXFWinDialog::menuSelectAll()
{
    if (!_model)
        return;
    selectAllItems(true);
}

void DXFWinDialog::menuDeselectAll()
{
    if (!_model)
        return;
    selectAllItems(false);
}

void DXFWinDialog::menuGroup()
{
    if (_model)
        _model->groupSelectedItems();
}

void DXFWinDialog::menuRemoveSelectedGroups()
{
    if (_model)
        _model->removeSelectedGroups();
}

void DXFWinDialog::menuDelete()
{
    if (_model)
        _model->deleteSelectedItems();
}

void DXFWinDialog::menuRestore()
{
    if (_model)
        _model->restoreSelectedItems();
}

// With one item selected, that item is renamed whatever its type. With several, the first group
// met in the selection is renamed, and without a group nothing happens.
void DXFWinDialog::menuRename()
{
    if (!_model || _model->_selection.empty())
        return;
    if (_model->_selection.size() == 1) {
        dxfImportList->startItemRename(*_model->_selection.begin());
        return;
    }
    for (DXFModelItem* item : _model->_selection)
        if (qobject_cast<DXFGroup*>(item)) {
            dxfImportList->startItemRename(item);
            return;
        }
}

// ---- context menu ----

QMenu* DXFWinDialog::createContextMenu()
{
    // The caller must dispose of the menu: contextMenuEntries deletes it at once, contextMenu when
    // it closes. Without a model it stays empty.
    auto* menu = new QMenu(this);
    if (!_model)
        return menu;
    // Boards are left out of n, so a selection of boards alone gets the short menu of an empty
    // one. The pointer "only" holds the last item counted and is meaningful just when n is 1.
    int n = 0;
    DXFModelItem* only = nullptr;
    for (DXFModelItem* item : _model->_selection)
        if (!qobject_cast<DXFBoard*>(item)) {
            ++n;
            only = item;
        }
    auto add = [&](const QString& text, auto slot) { menu->addAction(text, this, slot); };
    auto tail = [&](bool deselect) {
        add(tr("Select &All"), &DXFWinDialog::menuSelectAll);
        if (deselect)
            add(tr("&Deselect All"), &DXFWinDialog::menuDeselectAll);
        menu->addSeparator();
        menu->addAction(n > 1 ? tr("&Toggle Grid") : tr("Toggle Grid"), _view, &DXFWin::toggleGrid);
        menu->addSeparator();
        add(tr("&Save"), &DXFWinDialog::menuSave);
        add(tr("Save As..."), &DXFWinDialog::menuSaveAs);
    };
    if (n == 0) {
        tail(false);
        return menu;
    }
    // One item is judged by what the model can flip or rotate; several must all be shapes or
    // groups. For several, this also gates the two group entries below.
    const bool flips = n == 1 ? _model->canFlipRotateSelectedItems() : _model->selectedItemsAreAllShapesOrGroups();
    if (flips) {
        add(tr("Flip Selection &Horizontally"), &DXFWinDialog::menuFlipHorizontal);
        add(tr("Flip Selection &Vertically"), &DXFWinDialog::menuFlipVertical);
        add(tr("&Rotate Selection"), &DXFWinDialog::menuRotate);
    }
    if ((n == 1 || flips) && _model->canGroupSelectedItems())
        add(tr("&Group Selection"), &DXFWinDialog::menuGroup);
    if (n > 1 && flips && _model->hasSelectedGroups())
        add(tr("Remove Selected Group(s)"), &DXFWinDialog::menuRemoveSelectedGroups);
    if (_model->canDeleteSelectedItems())
        add(tr("Move to Deleted List"), &DXFWinDialog::menuDelete);
    if (_model->canRestoreSelectedItems())
        add(tr("Restore from Deleted List"), &DXFWinDialog::menuRestore);
    // For n == 1 the loop above has set "only", so it is not null here.
    if (n == 1 ? DXFModelInfo::isShapeOrGroup(only) : _model->hasOneSelectedGroup())
        add(tr("Re&name"), &DXFWinDialog::menuRename);
    menu->addSeparator();
    tail(true);
    return menu;
}

QStringList DXFWinDialog::contextMenuEntries()
{
    // Deleting the menu also takes it out of its parent's children, so the window won't delete it
    // again. With nothing selected the list is "Select &All", "|", "Toggle Grid", "|", "&Save",
    // "Save As...", mnemonic marks included.
    std::unique_ptr<QMenu> menu(createContextMenu());
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

void DXFWinDialog::contextMenu(const QPoint& globalPos)
{
    QMenu* menu = createContextMenu();
    // popup() returns while the menu is still open, so the menu must outlive this call; the
    // attribute frees it on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

} // namespace dxf
