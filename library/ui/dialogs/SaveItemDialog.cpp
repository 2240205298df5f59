/*
 * Stores one item or a batch of patterns in the favourites collection, under a category picked in
 * the tree. The constructor opens the collection, and each change of the current row sets the
 * target category and refills the icon list. Both ways of saving take the items over, ask about
 * names already present, store, and close the collection, so a dialog object serves for one save;
 * afterwards the slots find no collection and do nothing. A single item is stored directly, while
 * a batch goes through a worker with its own connection. Reasons for failure are kept in members
 * for the two tellIf functions to show.
 */
#include "library/ui/dialogs/SaveItemDialog.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/WorkerProgress.h"
#include "library/ui/dialogs/SmallDialogs.h"
#include "library/ui/dialogs/CategoryTree.h"
#include "relief/pattern/Pattern.h"

#include <QFileInfo>
#include <QHash>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <memory>
#include <vector>

namespace {

// The form's placeholder icon, drawn rather than stored.
QIcon newItemIcon()
{
    QPixmap p(32, 32);
    p.fill(Qt::white);
    QPainter painter(&p);
    painter.setPen(QPen(Qt::darkGray, 2));
    painter.drawRect(4, 4, 24, 24);
    // The two strokes cross at (16, 16), the middle of the square that runs from 4 to 28.
    painter.drawLine(16, 10, 16, 22);
    painter.drawLine(10, 16, 22, 16);
    return QIcon(p);
}

// Renders from the pattern's loaded data, so the caller must load the detail first. Gives a null
// pixmap for other kinds of item, for a pattern without data and when rendering fails.
QPixmap thumbnailOf(CollectionItem* item, int size)
{
    auto* p = dynamic_cast<Pattern*>(item);
    if (!p || !p->data)
        return QPixmap();
    QImage image;
    if (!p->data->genThumbnail(image, size))
        return QPixmap();
    return QPixmap::fromImage(image);
}

} // namespace

vsaveitemdialog::vsaveitemdialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("vsaveitemdialog"));
    setModal(modal);
    setMinimumSize(420, 270);
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    cat_view = new CategoryTree(this, "cat_view");
    grid->addWidget(cat_view, 0, 0);
    item_view = new QListWidget(this);
    item_view->setObjectName(QStringLiteral("item_view"));
    item_view->setViewMode(QListView::IconMode);
    new QListWidgetItem(newItemIcon(), tr("New Item"), item_view);
    grid->addWidget(item_view, 0, 1);
    auto* row1 = new QHBoxLayout();
    newCategoryButton = new QPushButton(this);
    newCategoryButton->setObjectName(QStringLiteral("newCategoryButton"));
    row1->addWidget(newCategoryButton);
    row1->addItem(new QSpacerItem(60, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    File_name_label = new QLabel(this);
    File_name_label->setObjectName(QStringLiteral("File_name_label"));
    row1->addWidget(File_name_label);
    file_textbox = new QLineEdit(this);
    file_textbox->setObjectName(QStringLiteral("file_textbox"));
    file_textbox->setMinimumWidth(200);
    row1->addWidget(file_textbox);
    grid->addLayout(row1, 1, 0, 1, 2);
    auto* row2 = new QHBoxLayout();
    row2->addItem(new QSpacerItem(220, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    row2->addWidget(buttonOk);
    row2->addWidget(buttonCancel);
    grid->addLayout(row2, 2, 0, 1, 2);
    // The texts are set before the resize because they count towards the size hint.
    languageChange();
    resize(QSize(420, 274).expandedTo(minimumSizeHint()));
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void vsaveitemdialog::languageChange()
{
    setWindowTitle(tr("Save Item"));
    newCategoryButton->setText(tr("New Category"));
    File_name_label->setText(tr("File name:"));
    buttonOk->setText(tr("&Save"));
    // Must follow setText, which resets the shortcut to the one marked in the text.
    buttonOk->setShortcut(QKeySequence(tr("Alt+S")));
    buttonCancel->setText(tr("&Cancel"));
}

// Returns a reference to one shared string so that a caller can assign to it; while it is empty,
// favoritesPath uses the library folder.
QString& SaveItemDialog::favoritesOverride()
{
    static QString path;
    return path;
}

QString SaveItemDialog::favoritesPath()
{
    if (!favoritesOverride().isEmpty())
        return favoritesOverride();
    return QelSettings::libraryDir() + QStringLiteral("/favorites.mpn");
}

SaveItemDialog::SaveItemDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : vsaveitemdialog(parent, name, modal, fl)
{
    // The library browser makes the favourites file at its first scan; a
    // save that comes first makes it here.
    const QString path = favoritesPath();
    // Another program's lock is waited for a second at most: the dialog
    // then says the collection is busy rather than freeze.
    m_collection.reset(Collection::open(QUrl::fromLocalFile(path), !QFileInfo::exists(path), &m_openError, false,
                                        nullptr, 1000));
    // After a failed open this hands over null and the tree stays empty; m_openError then has the
    // reason for tellIfUnusable.
    cat_view->setCollection(m_collection.get());
    cat_view->setup(QAbstractItemView::SingleSelection, true, false, true, {QStringLiteral("Name")});
    cat_view->setRootIsDecorated(true);
    cat_view->setAcceptDrops(false);
    cat_view->setSorting(-1);
    cat_view->setColumnEditable(0, false);
    cat_view->setContextMenuPolicy(Qt::CustomContextMenu);
    item_view->setWordWrap(false);
    item_view->setGridSize(QSize(50, 50));
    item_view->setTextElideMode(Qt::ElideRight);
    item_view->setContextMenuPolicy(Qt::CustomContextMenu);
    item_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Removes the base form's placeholder before itemChanged is connected.
    item_view->clear();
    m_menu = new QMenu(this);
    connect(cat_view, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) { categoryClicked(row); });
    connect(item_view, &QListWidget::itemClicked, this, &SaveItemDialog::itemClicked);
    connect(item_view, &QListWidget::itemChanged, this, &SaveItemDialog::ItemRenamed);
    connect(newCategoryButton, &QPushButton::pressed, this, qOverload<>(&SaveItemDialog::addNewCategory));
    connect(cat_view, &QWidget::customContextMenuRequested, this, &SaveItemDialog::catContextMenu);
    connect(item_view, &QWidget::customContextMenuRequested, this, &SaveItemDialog::itemContextMenu);
    cat_view->refill(QString());
    // Relies on the connections made above: showing the row sets m_target and fills the icon list
    // through currentItemChanged.
    if (QTreeWidgetItem* top = cat_view->topLevelItem(0); top && top->childCount() > 0)
        cat_view->showRow(top->child(0));
}

SaveItemDialog::~SaveItemDialog() = default;

void SaveItemDialog::closeCollection()
{
    // The tree loses its pointer first, so it never refers to a collection already let go.
    cat_view->setCollection(nullptr);
    m_collection.reset();
}

void SaveItemDialog::setName(const QString& name)
{
    file_textbox->setText(name);
}

int SaveItemDialog::currentCategory() const
{
    return cat_view->currentCategory();
}

int SaveItemDialog::makeActiveCat(const QString& name)
{
    ListItem* row = cat_view->findCatRow(name);
    // Set here as well as in categoryClicked, because showing a row that is already current
    // reports no change. An unknown name gives 0.
    m_target = row ? row->id.a : 0;
    if (row)
        cat_view->showRow(row);
    return m_target;
}

void SaveItemDialog::popItemView(int category)
{
    // Setting flags, data and icons emits itemChanged, which ItemRenamed would otherwise examine
    // as a possible rename.
    m_filling = true;
    item_view->clear();
    if (m_collection)
        for (int id : m_collection->itemList(category)) {
            CollectionItem* item = m_collection->item(id);
            if (!item)
                continue;
            auto* icon = new QListWidgetItem(item->name(), item_view);
            icon->setFlags(icon->flags() | Qt::ItemIsEditable);
            // The key: the name before an in-place rename.
            icon->setData(Qt::UserRole, item->name());
            // The id lets renameItem find the icon again, whatever its label says by then.
            icon->setData(Qt::UserRole + 1, id);
            if (auto* p = dynamic_cast<Pattern*>(item))
                if (QImage* thumb = p->thumbnail(false))
                    icon->setIcon(QIcon(QPixmap::fromImage(*thumb)));
        }
    m_filling = false;
}

void SaveItemDialog::categoryClicked(QTreeWidgetItem* item)
{
    auto* row = dynamic_cast<ListItem*>(item);
    m_target = row ? row->id.a : 0;
    popItemView(m_target);
}

void SaveItemDialog::itemClicked(QListWidgetItem* icon)
{
    if (icon)
        file_textbox->setText(icon->text());
}

// Owns the item from the first line: it is freed on each failing path and passes to the collection
// only when stored. The collection is closed whatever the outcome.
bool SaveItemDialog::save(CollectionItem* item)
{
    std::unique_ptr<CollectionItem> owned(item);
    if (!item || !m_collection) {
        closeCollection();
        return false;
    }
    const QString name = file_textbox->text();
    int oldId = 0;
    if (CollectionItem* old = m_collection->item(name, currentCategory())) {
        // The question is rich text, so the name is escaped; a less-than sign in it would
        // otherwise be read as the start of a tag.
        ConfirmDialog ask(tr("<p align=\"center\">Are you sure you want to overwrite %1 ?</p>").arg(name.toHtmlEscaped()),
                          tr("Replace"), QString(), tr("Cancel"), this);
        ask.setWindowTitle(tr("Confirm Overwrite Item"));
        ask.exec();
        if (ask.result != ConfirmDialog::Ok) {
            closeCollection();
            return false;
        }
        // Later only tested for being above 0, which selects replacing over adding.
        oldId = old->id();
    }
    // A copy may still name the row it was copied from: it is a new item.
    item->setCollection(nullptr);
    item->setId(0);
    item->setItemName(name, true);
    // The old item goes only together with the new one's arrival: a failed
    // store or another writer in between leaves it where it was.
    const int id = oldId > 0 ? m_collection->replaceItem(item, m_target) : m_collection->addItem(item, m_target);
    // A positive id means that the collection now owns the item, so the pointer is let go without
    // deleting. Otherwise the error is read here, before the collection is closed.
    if (id > 0)
        (void)owned.release();
    else
        m_saveError = m_collection->lastError();
    closeCollection();
    return id > 0;
}

bool SaveItemDialog::tellIfUnusable(QWidget* parent) const
{
    if (isUsable())
        return true;
    QelMessageBox::warning(parent, tr("Save Error"), m_openError);
    return false;
}

bool SaveItemDialog::tellIfNotSaved(bool stored, QWidget* parent) const
{
    // A save the user turned down sets no error, so it brings up no message.
    if (!stored && !m_saveError.isEmpty())
        QelMessageBox::warning(parent, tr("Save Error"), m_saveError);
    return stored;
}

bool SaveItemDialog::save(CollectionItem* item, const QString& category)
{
    makeActiveCat(category);
    return save(item);
}

bool SaveItemDialog::multiItemSave(const QList<CollectionItem*>& items, const QString& category)
{
    return multiItemSave(items, category, nullptr);
}

// The questions (replace an item of the same name?) are asked here, on the
// window's thread, before anything is stored; the storing, which packs each
// pattern's samples and writes them, runs on a worker with a connection of
// its own to the file (a database connection serves the thread that made
// it), under a progress window whose Cancel stops it between two items.
bool SaveItemDialog::multiItemSave(const QList<CollectionItem*>& items, const QString& category,
                                   QWidget* progressParent)
{
    // Comes first because the name lookups below and the worker's target both depend on the
    // category it selects.
    makeActiveCat(category);
    // Every item is the dialog's to free until it is stored.
    std::vector<std::unique_ptr<CollectionItem>> owned;
    // The whole batch is taken over before any check, so an early return frees all of it.
    for (CollectionItem* i : items)
        owned.emplace_back(i);
    bool result = m_collection != nullptr;
    bool replaceAll = false;
    std::vector<char> replacing; // for each item to store, in order
    QHash<QString, CollectionItem*> planned;
    // Settles the batch before anything is stored. With Leaf, Rose, Leaf and an empty category,
    // the third finds the first in planned; if the user agrees, replacing becomes 0, 0, 1 and the
    // worker adds twice, then replaces.
    for (size_t k = 0; k < owned.size() && result; ++k) {
        auto* pattern = dynamic_cast<Pattern*>(owned[k].get());
        if (!pattern) {
            // Ends the questions with a failing result, but the patterns accepted before this one
            // are still stored below.
            result = false;
            break;
        }
        const QString name = pattern->name;
        // An item of the batch stored before this one is in the category
        // by then.
        CollectionItem* old = planned.value(name);
        if (!old)
            old = m_collection->item(name, currentCategory());
        // Only a pattern is replaced; beside another kind of item with the same name the new one
        // is simply added.
        const bool replace = old && old->itemIsPattern();
        if (replace && !replaceAll) {
            // thumbnailOf needs the samples in memory.
            old->itemLoadDetail();
            const QPixmap oldPicture = thumbnailOf(old, 128);
            // A planned item's samples are still waiting to be stored, so only an item from the
            // collection is unloaded again.
            if (!planned.contains(name))
                old->itemUnloadDetail();
            ReplaceDialog ask(name, m_collection->catName(currentCategory()), items.size() > 1, oldPicture,
                              thumbnailOf(pattern, 128), this);
            ask.exec();
            if (ask.result == ReplaceDialog::ReplaceAll)
                replaceAll = true;
            else if (ask.result != ReplaceDialog::Replace) {
                // Any other answer stops here; as above, the patterns accepted earlier are still
                // stored and the call returns false.
                result = false;
                break;
            }
        }
        pattern->setCollection(nullptr);
        pattern->setId(0);
        pattern->setItemName(name, true);
        // Grows by one for each accepted pattern, and the loop stops at the first refusal, so
        // entry k belongs to owned[k].
        replacing.push_back(replace);
        planned.insert(name, pattern);
    }
    // The address and the target are copied out before closing, since the worker opens the file
    // anew and does not use the dialog's members.
    const QUrl url = m_collection ? m_collection->url() : QUrl();
    const int target = m_target;
    closeCollection();
    // Nothing to store means no worker: false after a refusal or without a collection, true for an
    // empty list.
    if (replacing.empty())
        return result;

    size_t stored = 0;
    QString error;
    // The progress window goes over the given widget, else over this dialog if it is on screen,
    // else over its parent.
    QWidget* over = progressParent ? progressParent : isVisible() ? this : parentWidget();
    const WorkerOutcome outcome = runOnWorker(
        over, tr("Save Items"), tr("Storing the patterns in the library..."), "Library Save",
        [&](ProgressReporter* progress) {
            progress->setTotal(int(replacing.size()));
            QString why;
            CollectionRef c(Collection::open(url, false, &why, false, nullptr, 1000));
            if (!c) {
                error = why;
                return;
            }
            // Cancel is looked at before each item, so one already begun is completed and those
            // stored earlier stay.
            for (size_t k = 0; k < replacing.size() && !progress->wasCancelled(); ++k) {
                // The collection takes a stored item over.
                const int id = replacing[k] ? c->replaceItem(owned[k].get(), target)
                                            : c->addItem(owned[k].get(), target);
                // The first failure ends the run; this item and the later ones remain in owned and
                // are freed with it.
                if (id <= 0) {
                    error = c->lastError();
                    return;
                }
                (void)owned[k].release();
                progress->setCount(int(++stored));
            }
        },
        tr("There is not enough memory to store the patterns."));
    // A failure of the worker itself takes precedence over an error from the collection.
    m_saveError = !outcome.failure.isEmpty() ? outcome.failure : error;
    // The count catches a cancelled run: 2 stored out of 5 gives false even though no error was
    // set.
    return result && outcome.finished && error.isEmpty() && stored == replacing.size();
}

QString SaveItemDialog::addNewCategory(const QString& proposal)
{
    return cat_view->addNewCategory(proposal);
}

void SaveItemDialog::addNewCategory()
{
    cat_view->addNewCategory();
}

void SaveItemDialog::addNewChildCat(const QString& name)
{
    cat_view->addNewChildCat(name);
}

void SaveItemDialog::catContextMenu(const QPoint& at)
{
    cat_view->popupMenu(m_menu, at, [this](int id) { renameCat(id); });
}

void SaveItemDialog::itemContextMenu(const QPoint& at)
{
    QListWidgetItem* icon = item_view->itemAt(at);
    if (!icon || !m_collection)
        return;
    CollectionItem* item = m_collection->item(icon->text());
    if (!item)
        return;
    // The id is kept rather than the pointer because the actions run after this function has
    // returned.
    const int id = item->id();
    // The same menu object serves the category tree, so the entries of its last use are removed
    // first.
    m_menu->clear();
    m_menu->addAction(tr("Delete"), this, [this, id] { deleteItem(id); });
    m_menu->addAction(tr("Rename"), this, [this, id] { renameItem(id); });
    m_menu->popup(item_view->viewport()->mapToGlobal(at));
}

void SaveItemDialog::delCategoryPrompt(int id)
{
    cat_view->delCategoryPrompt(id);
}

void SaveItemDialog::renameCat(int id)
{
    cat_view->renameCategory(id);
}

void SaveItemDialog::deleteItem(int id)
{
    if (!m_collection)
        return;
    ConfirmDialog ask(tr("<p align=\"center\">Are you sure you want to delete this item?</p>"), tr("Delete"), QString(),
                      tr("Cancel"), this);
    ask.setWindowTitle(tr("Confirm Delete Item"));
    ask.exec();
    if (ask.result != ConfirmDialog::Ok)
        return;
    CollectionItem* item = m_collection->item(id);
    // Read before the item is deleted; an id that is no longer found refreshes the target category
    // instead.
    const int category = item ? item->itemCategory() : m_target;
    m_collection->deleteItem(id);
    popItemView(category);
}

void SaveItemDialog::renameItem(int id)
{
    for (int i = 0; i < item_view->count(); ++i)
        if (item_view->item(i)->data(Qt::UserRole + 1).toInt() == id) {
            item_view->setCurrentItem(item_view->item(i));
            // Only opens the editor; the new name reaches the collection through ItemRenamed. An
            // id without an icon in the list does nothing.
            item_view->editItem(item_view->item(i));
            return;
        }
}

void SaveItemDialog::ItemRenamed(QListWidgetItem* icon)
{
    if (m_filling || !icon || !m_collection)
        return;
    const QString oldName = icon->data(Qt::UserRole).toString();
    // Other changes to an icon arrive here too; a label equal to the stored key means there is
    // nothing to rename.
    if (icon->text() == oldName)
        return;
    CollectionItem* item = m_collection->item(oldName);
    if (!item)
        return;
    // Taken before the rename, so the delayed refill needs only a number and not the item.
    const int category = item->itemCategory();
    m_collection->renameItem(item->id(), icon->text());
    // Refilled later: the icon being edited must outlive this signal.
    QMetaObject::invokeMethod(this, [this, category] { popItemView(category); }, Qt::QueuedConnection);
}
