/*
 * Fills a tree with the categories and items of pattern, surface and collection files, and lets
 * the user search, pick, move and copy them. A scan turns files into rows that hold an index into
 * m_urls and an ID rather than an open file, so each click, drop or lookup opens the file again
 * through fetchItem() and must hand the result to release(). Rows are first added flat, then
 * nested by reparent(), then pruned and sorted. A search processes events while it scans, so a
 * rescan asked for meanwhile is put off, and the scans watch for the browser being deleted under
 * them. Failures gather in m_problems and appear below the list.
 */
#include "library/ui/browser/ColWidget.h"

#include "foundation/settings/QelSettings.h"
#include "library/collection/Collection.h"
#include "library/collection/MaterialsSeed.h"
#include "library/ui/browser/LibraryHost.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "library/ui/dialogs/SmallDialogs.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <memory>

namespace {

// The constructor adds each browser and the destructor removes it, so rescanAll() can walk the
// list without meeting a deleted one.
QList<ColWidget*>& colWidgetList()
{
    static QList<ColWidget*> list;
    return list;
}

// A URL that is not a local file gives an empty name, which matches neither of the two names
// tested below.
QString fileNameOf(const QUrl& url)
{
    return QFileInfo(url.toLocalFile()).fileName();
}

bool isFavorites(const QUrl& url)
{
    return fileNameOf(url) == QLatin1String("favorites.mpn");
}

bool isMaterials(const QUrl& url)
{
    return fileNameOf(url) == QLatin1String("materials.mpn");
}

// Files of the library folder other than the favourites and materials, and
// everything installed, are only read.
bool writableFile(const QUrl& url)
{
    return isFavorites(url) || isMaterials(url);
}

// Gives null when the file does not open. Otherwise the caller has to close() the collection.
Collection* openCollection(const QUrl& url)
{
    return Collection::open(url, false, nullptr, !writableFile(url));
}

// Listing waits only briefly for another program's lock: the window must
// not freeze, and a busy collection is tried again later. A click waits a
// little longer (another program's write takes milliseconds) before it
// says the collection is busy.
constexpr int kScanBusyWait = 250;
constexpr int kClickBusyWait = 1000;

} // namespace

// ---------------------------------------------------------------------------
// Rows

ColWidgetItem::ColWidgetItem(DragList* list, int urlIndex, int category, int parentCategory, const QString& name,
                             bool ro)
    : ListItem({urlIndex, category}, {urlIndex, parentCategory}, list), readOnly(ro)
{
    setValue(0, name);
    if (!ro)
        setFlags(flags() | Qt::ItemIsEditable);
}

// An item's ID pair starts with -urlIndex - 1, a category's with urlIndex, so equal numbers in one
// file do not clash: in file 2, category 7 is {2, 7} and item 7 is {-3, 7}. The extra -1 is needed
// for file 0, whose negation would still be 0.
ColWidgetItem::ColWidgetItem(DragList* list, int urlIndex, const CollectionItem& item, bool ro)
    : ListItem({-urlIndex - 1, item.id()}, {urlIndex, item.itemCategory()}, list), readOnly(ro)
{
    setValue(0, item.name());
    // The stamp records which stored item this row was listed for, and fetchItem() passes it back
    // when reading. An item that belongs to no collection, such as a loose file, gets none.
    if (const Collection* c = Collection::of(&item))
        listed = c->stampOf(item.id());
    const QImage thumb = item.itemThumb();
    if (!thumb.isNull())
        setImage(0, thumb);
    if (!ro)
        setFlags(flags() | Qt::ItemIsEditable);
}

void ColWidgetItem::changeReadOnly(bool flag)
{
    readOnly = flag;
    if (!flag)
        setFlags(flags() | Qt::ItemIsEditable);
}

// Sorts the category named Favorites first, then other categories, then items; within a group
// ListItem decides. Two rows that are both Favorites count as the same group.
bool ColWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    const auto* o = dynamic_cast<const ColWidgetItem*>(&other);
    if (!o)
        return ListItem::operator<(other);
    static const QString favorites = QStringLiteral("Favorites");
    const bool meFav = isCategory() && value(0).toString() == favorites;
    const bool otherFav = o->isCategory() && o->value(0).toString() == favorites;
    if (meFav != otherFav)
        return meFav;
    if (isCategory() != o->isCategory())
        return isCategory();
    return ListItem::operator<(other);
}

// ---------------------------------------------------------------------------
// Search words

bool SearchTerms::init(const QString& text)
{
    words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Blank text leaves no words and so no search. ColWidget also uses this flag as its sign that
    // a search is running.
    active = !words.isEmpty();
    return active;
}

// Each word must occur somewhere in the name, in any order and as part of a longer word: "oak le"
// finds "Leaf of OAK". Without words nothing matches.
bool SearchTerms::match(const QString& name) const
{
    if (!active)
        return false;
    for (const QString& w : words)
        if (!name.contains(w, Qt::CaseInsensitive))
            return false;
    return true;
}

// A drop needs a category row that is not read-only as its new parent; a row that is no
// ColWidgetItem is refused.
bool ColWidget::MyDragValidator::validate(const ListItemVector*, ListItem* parent, ListItem*)
{
    const ColWidgetItem* row = ColWidgetItem::of(parent);
    return row && row->isCategory() && !row->readOnly;
}

// ---------------------------------------------------------------------------
// The browser

QString ColWidget::favoritesPath;
QString ColWidget::materialsPath;

QString& ColWidget::dataFolder()
{
    static QString folder = QStringLiteral("data");
    return folder;
}

QString ColWidget::favoritesFile()
{
    return favoritesPath.isEmpty() ? SaveItemDialog::favoritesPath() : favoritesPath;
}

// Unless set, the materials file lies beside the favourites: /u/lib/favorites.mpn gives
// /u/lib/materials.mpn.
QString ColWidget::materialsFile()
{
    return materialsPath.isEmpty() ? QFileInfo(favoritesFile()).absolutePath() + QStringLiteral("/materials.mpn")
                                   : materialsPath;
}

ColWidget::ColWidget(QWidget* parent, const char* name, Qt::WindowFlags fl) : VColWidget(parent, name, fl)
{

    itemList->setup(QAbstractItemView::ExtendedSelection, true, false, true, {QStringLiteral("Name")});
    itemList->setRootIsDecorated(true);
    itemList->allowDrop(true);
    itemList->setColumnEditable(0, false);
    itemList->setSorting(0, true);
    itemList->header()->setSortIndicatorShown(false);
    itemList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(itemList, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* row) { itemClicked(row); });
    connect(itemList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { itemDoubleClicked(row); });
    // Qt emits itemChanged for changes made by code as well as for the user's edits; m_filling is
    // set while the scans and drops below add rows.
    connect(itemList, &QTreeWidget::itemChanged, this, &ColWidget::onRenamed);
    connect(itemList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        contextMenu(itemList->itemAt(at), itemList->viewport()->mapToGlobal(at), 0);
    });
    connect(itemList, &DragList::drop, this, &ColWidget::itemDrop);

    matchList->setup(QAbstractItemView::ExtendedSelection, true, false, true,
                     {QStringLiteral("Name"), QStringLiteral("Collection")});
    matchList->setColumnEditable(0, false);
    matchList->setColumnEditable(1, false);
    connect(matchList, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* row) { itemClicked(row); });
    connect(matchList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { itemDoubleClicked(row); });

    // removeTab() takes the page out of the tab bar without deleting it, so the page still exists
    // and has to be hidden by itself.
    tabWidget->removeTab(tabWidget->indexOf(favoritesTab));
    favoritesTab->hide();

    m_validator = new MyDragValidator(itemList);
    itemList->dragValidator = m_validator;
    colWidgetList().append(this);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setWordWrap(true);
    // Messages contain file and item names; as plain text, a '<' in one of them is shown and not
    // read as markup.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_statusLabel->hide();
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->addWidget(m_statusLabel);
    m_retryTimer = new QTimer(this);
    m_retryTimer->setObjectName(QStringLiteral("busyRetry"));
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &ColWidget::retryBusy);
}

int& ColWidget::busyRetryMsecs()
{
    static int msecs = 2000;
    return msecs;
}

QString ColWidget::problems() const
{
    return m_problems.join(QLatin1Char('\n'));
}

// Empty text is ignored, so callers can pass lastError() without testing it, and a repeated
// message is kept once.
void ColWidget::noteProblem(const QString& text)
{
    if (!text.isEmpty() && !m_problems.contains(text))
        m_problems << text;
}

void ColWidget::showProblems()
{
    m_statusLabel->setText(problems());
    m_statusLabel->setVisible(!m_problems.isEmpty());
}

void ColWidget::retryBusy()
{
    // Not under an open menu, a dialog or an edit of a row: their rows and
    // collection must stay. Tried again later.
    if (m_current || QApplication::activePopupWidget() || QApplication::activeModalWidget() ||
        itemList->editing()) {
        m_retryTimer->start(busyRetryMsecs());
        return;
    }
    // A hidden browser reads the collection again when it is next shown.
    m_scanned = false;
    // If the file is still locked, rescan() starts the timer again, so the retries go on until a
    // scan meets no lock.
    if (isVisible())
        rescan();
}

ColWidget::~ColWidget()
{
    m_stop = true;
    releaseCurrent();
    colWidgetList().removeAll(this);
}

void ColWidget::show()
{
    scaleToFitCheckBox->setChecked(true);
    // QWidget::show() is not virtual, so this runs for calls made on a ColWidget. Scanning here
    // sets m_scanned, which keeps the showEvent() that follows from scanning a second time.
    if (!m_scanned)
        rescan();
    QWidget::show();
}

void ColWidget::showEvent(QShowEvent* e)
{
    // Shown through a parent rather than show(): the same.
    scaleToFitCheckBox->setChecked(true);
    if (!m_scanned && !m_terms.active)
        rescan();
    VColWidget::showEvent(e);
}

void ColWidget::setType(const QString& type)
{
    // Qt treats a null and an empty string as equal, but here a null type means no filter, so
    // nullness is compared as well.
    if (type == m_type && type.isNull() == m_type.isNull())
        return;
    m_type = type;
    m_scanned = false;
    if (isVisible())
        rescan();
}

void ColWidget::rescanAll(const QString& type)
{
    // A null type reaches each browser. One that is hidden is just marked, and reads its files
    // when it is next shown.
    for (ColWidget* w : colWidgetList())
        if (type.isNull() || w->m_type == type) {
            w->m_scanned = false;
            if (w->isVisible())
                w->rescan();
        }
}

int ColWidget::findUrl(const QUrl& url, bool add)
{
    const int i = int(m_urls.indexOf(url));
    if (i >= 0 || !add)
        return i;
    // New files go at the end because rows store the index: inserting or removing in between would
    // point existing rows at other files.
    m_urls.append(url);
    return int(m_urls.size()) - 1;
}

// Success has three shapes. A category gives an open collection and no item; a loose file gives an
// item and no collection, and the caller owns that item; a collection's item gives both, with the
// item belonging to the collection. On failure both stay null. Each success must be paired with
// release().
bool ColWidget::fetchItem(QTreeWidgetItem* r, Collection** collection, CollectionItem** item, Notices* met)
{
    m_fetchError.clear();
    *collection = nullptr;
    *item = nullptr;
    ColWidgetItem* row = ColWidgetItem::of(r);
    if (!row || row->urlID() >= m_urls.size())
        return false;
    const QUrl url = m_urls[row->urlID()];
    if (row->isCategory()) {
        *collection = openCollection(url);
        // Remembered for moveRow(), which gets no item for a dragged category and needs its ID.
        m_currentCat = row->id.b;
        return *collection != nullptr;
    }
    const QString path = url.toLocalFile();
    const QString lower = path.toLower();
    if (url.isLocalFile() && lower.endsWith(QLatin1String(".ptn"))) {
        auto p = std::make_unique<Pattern>();
        if (!p->load(path, true, m_answers, met))
            return false;
        *item = p.release();
        return true;
    }
    if (url.isLocalFile() && lower.endsWith(QLatin1String(".mps"))) {
        QelPtr<Surface> s = Surface::load(path, true);
        // The local pointer lets go of its Surface when this block ends, so the caller receives a
        // copy that it can delete.
        if (!s)
            return false;
        *item = new Surface(*s);
        return true;
    }
    QString error;
    Collection* c = Collection::open(url, false, &error, !writableFile(url), nullptr, kClickBusyWait);
    if (!c) {
        m_fetchError = error;
        return false;
    }
    // Only the item the row was listed for: another program may have
    // stored another under its ID since.
    CollectionItem* it = row->listed ? c->item(row->id.b, *row->listed) : c->item(row->id.b);
    if (!it || !it->itemLoadDetail(m_answers, met)) {
        // The error text is fetched before close(), after which the collection is no longer used.
        // An empty text means the read itself met no error, so the item is reported as gone.
        m_fetchError = c->lastError();
        if (m_fetchError.isEmpty())
            m_fetchError = tr("%1: the item \"%2\" is no longer in the collection").arg(c->path(), row->text(0));
        c->close();
        return false;
    }
    *collection = c;
    *item = it;
    return true;
}

// Undoes fetchItem(): with a collection, the item's details are unloaded while it is still open
// and the item is not deleted; without one, the item is the caller's own and is deleted. Null for
// both does nothing.
void ColWidget::release(Collection* collection, CollectionItem* item)
{
    if (collection) {
        if (item)
            item->itemUnloadDetail();
        collection->close();
    } else {
        delete item;
    }
}

bool ColWidget::fetchAsking(QTreeWidgetItem* row, Collection** collection, CollectionItem** item)
{
    bool fetched = false;
    // The reader may run more than once, as answers change. The outcome of the last run is what
    // the caller gets, and the warnings are shown after reading has ended.
    const Notices warnings = readAsking(window(), m_answers, [&](const Answers&) {
        // A second read (another answer) replaces the first.
        if (fetched)
            release(*collection, *item);
        Notices met;
        fetched = fetchItem(row, collection, item, &met);
        return met;
    });
    for (const Notice& n : warnings)
        showNotice(n, window());
    return fetched;
}

void ColWidget::releaseCurrent()
{
    if (m_current)
        m_current->close();
    m_current = nullptr;
}

void ColWidget::scanItem(int urlIndex, const CollectionItem& item, DragList* list, bool readOnly)
{
    if (!m_type.isNull() && m_type != QLatin1String(item.itemType()))
        return;
    if (list == matchList && !m_terms.match(item.name()))
        return;
    auto* row = new ColWidgetItem(list, urlIndex, item, readOnly);
    if (list == matchList)
        row->setValue(1, readOnly ? tr("Library") : tr("Favorites"));
}

bool ColWidget::scanCollection(const QUrl& url, const bool& stop, DragList* list)
{
    const bool favorites = isFavorites(url), materials = isMaterials(url);
    // Favourites are passed over for types other than Pattern. That counts as success, so no
    // problem is noted.
    if (favorites && !m_type.isNull() && m_type != QLatin1String("Pattern"))
        return true;
    QString error;
    library::DbFault fault = library::DbFault::None;
    Collection* c = Collection::open(url, false, &error, !writableFile(url), &fault, kScanBusyWait);
    if (!c) {
        if (fault == library::DbFault::Busy) {
            // Tells rescan() to start the retry timer.
            m_busySeen = true;
            error += tr("; it is listed once it is free");
        }
        noteProblem(error);
        return false;
    }
    if (c->writeProtected())
        noteProblem(Collection::faultText(c->path(), library::DbFault::ReadOnly, QString()));
    // A file the user may not write offers no edits: its rows are read-only
    // (no menu, no renaming, no drops), and the note below the list says
    // why.
    const bool readOnly = !favorites || c->writeProtected();
    const int u = findUrl(url, true);
    QPointer<ColWidget> self(this);
    if (list != matchList)
        for (int id : c->categoryList()) {
            if (stop)
                break;
            // Category 0 is the root of the collection: it gets no row, and categories whose
            // parent is 0 end up at the top level.
            if (id != 0)
                new ColWidgetItem(list, u, id, c->catParent(id), c->catName(id), readOnly);
        }
    for (int id : c->itemList()) {
        if (stop)
            break;
        CollectionItem* item = c->item(id);
        if (!item) {
            // A row of a kind the library does not read says nothing; a
            // row that does not read says why.
            noteProblem(c->lastError());
            continue;
        }
        // Items of a writable materials file keep the readOnly value they were read with, though
        // the category rows above are read-only. In other files, or when the file is
        // write-protected, the value for the whole file replaces it.
        if (!materials || c->writeProtected())
            item->readOnly = readOnly;
        scanItem(u, *item, list, materials ? item->readOnly : readOnly);
        // Events are processed during a search only, to keep Stop live. stop is a reference to
        // m_stop there, so a click handled here ends the loop at its next turn.
        if (list == matchList && isVisible()) {
            QCoreApplication::processEvents();
            if (!self) {
                // The browser went while events ran: nothing of it is used.
                c->close();
                return true;
            }
        }
    }
    // A file that opened but whose rows do not all read is damaged.
    noteProblem(c->lastError());
    m_busySeen = m_busySeen || c->db()->lastFault() == library::DbFault::Busy;
    c->close();
    return true;
}

bool ColWidget::scanDirectory(const QString& folder, const bool& stop, DragList* list)
{
    bool found = false;
    // The queue makes the walk breadth-first: the files of a folder are listed before those of its
    // subfolders. The result says whether at least one folder was found, not whether any row was
    // added.
    QStringList queue{folder};
    QSet<QString> seen;
    QPointer<ColWidget> self(this);
    while (!queue.isEmpty() && !stop) {
        const QString path = queue.takeFirst();
        const QFileInfo info(path);
        if (!info.isDir())
            continue;
        // A folder reached twice (through links) is read once.
        const QString canonical = info.canonicalFilePath();
        if (seen.contains(canonical))
            continue;
        seen.insert(canonical);
        found = true;
        const QFileInfoList entries = QDir(path).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& e : entries) {
            if (list == matchList && isVisible()) {
                QCoreApplication::processEvents();
                if (!self)
                    return found;
            }
            if (stop)
                break;
            const QString lower = e.fileName().toLower();
            if (e.isDir()) {
                queue.append(e.filePath());
            } else if (lower.endsWith(QLatin1String(".ptn"))) {
                Pattern p;
                // Loose files are read without their details, and one without a thumbnail gets no
                // row. The row copies name and image, so the local object can go.
                if (p.load(e.filePath(), false) && p.thumbnail(false))
                    scanItem(findUrl(QUrl::fromLocalFile(e.absoluteFilePath()), true), p, list, true);
            } else if (lower.endsWith(QLatin1String(".mps"))) {
                QelPtr<Surface> s = Surface::load(e.filePath(), false);
                if (s && !s->itemThumb().isNull())
                    scanItem(findUrl(QUrl::fromLocalFile(e.absoluteFilePath()), true), *s, list, true);
            } else if (lower.endsWith(QLatin1String(".mpn"))) {
                // The result is not needed: a collection that does not open has left its note, and
                // the walk goes on.
                scanCollection(QUrl::fromLocalFile(e.absoluteFilePath()), stop, list);
            }
        }
    }
    return found;
}

void ColWidget::rescan()
{
    if (m_terms.active) {
        // Not while a search processes events: once it has ended.
        m_rescanPending = true;
        return;
    }
    releaseCurrent();
    m_problems.clear();
    m_busySeen = false;
    const bool noStop = false;
    locationCombo->clear();
    // search() reads this number: anything but 0 makes it go through the data folder after the
    // favourites. As the one entry, it leaves the count at 1 and the box hidden below.
    locationCombo->addItem(tr("All Local Collections"), 1);
    m_filling = true;
    itemList->clear();
    scanDirectory(dataFolder(), noStop, itemList);
    const QString favorites = favoritesFile(), materials = materialsFile();
    if (!QFileInfo::exists(favorites)) {
        if (Collection* c = Collection::open(favorites, true)) {
            c->setName(QStringLiteral("Favorites"));
            // The category bears the name that operator< sorts to the top. It is writable, so
            // deleteEmptyCats() keeps it while it is still empty.
            c->addCategory(0, QStringLiteral("Favorites"));
            c->close();
        }
    }
    scanDirectory(QFileInfo(favorites).absolutePath(), noStop, itemList);
    // Nesting has to come before pruning: in the flat list each category has no children yet, and
    // all read-only ones would be deleted.
    itemList->reparent();
    deleteEmptyCats(itemList);
    itemList->sortItems(0, Qt::AscendingOrder);
    m_filling = false;
    library::ensureMaterials(materials, dataFolder(), nullptr);
    locationCombo->setVisible(locationCombo->count() >= 2);
    m_scanned = true;
    showProblems();
    if (m_busySeen)
        m_retryTimer->start(busyRetryMsecs());
}

void ColWidget::deleteEmptyCats(DragList* list)
{
    // Removing a category can empty its parent, so passes repeat until one finds nothing: with A
    // holding just an empty B, the first pass deletes B and the second A. Rows are collected first
    // because deleting during the walk would break nextItem(), and being childless, none of them
    // owns another.
    for (;;) {
        QList<ColWidgetItem*> empty;
        for (ListItem* r = list->firstRow(); r; r = r->nextItem())
            if (auto* row = ColWidgetItem::of(r); row && row->isCategory() && row->readOnly && row->childCount() == 0)
                empty << row;
        if (empty.isEmpty())
            return;
        qDeleteAll(empty);
    }
}

void ColWidget::search()
{
    // While a search runs the button reads Stop, and this call comes from the events that the
    // search processes. It sets the flag and returns; the outer call then ends and restores the
    // widgets.
    if (m_terms.active) {
        m_stop = true;
        return;
    }
    if (!m_terms.init(termsEdit->text()))
        return;
    m_stop = false;
    matchList->clear();
    const QString label = searchButton->text();
    searchButton->setText(tr("Stop"));
    // The events processed while scanning must not change the lists under
    // the scan: only the search button (Stop) stays live.
    browseTab->setEnabled(false);
    termsEdit->setEnabled(false);
    locationCombo->setEnabled(false);
    QPointer<ColWidget> self(this);
    scanCollection(QUrl::fromLocalFile(favoritesFile()), m_stop, matchList);
    if (self && !m_stop && locationCombo->currentData().toInt() != 0)
        scanDirectory(dataFolder(), m_stop, matchList);
    if (!self)
        return;
    searchButton->setText(label);
    browseTab->setEnabled(true);
    termsEdit->setEnabled(true);
    locationCombo->setEnabled(true);
    // Ends the search by making the terms inactive. It must come before the pending rescan, which
    // would otherwise put itself off again.
    m_terms.init(QString());
    if (m_rescanPending) {
        m_rescanPending = false;
        rescan();
    }
}

// Compares contents, not IDs, so an equal item in another file is found too. Each item row is read
// from its file until one matches, and rows that do not read are skipped without asking or telling
// the user.
ListItem* ColWidget::findItem(DragList* list, const CollectionItem& item)
{
    for (ListItem* r = list->firstRow(); r; r = r->nextItem()) {
        auto* row = ColWidgetItem::of(r);
        if (!row || row->isCategory())
            continue;
        Collection* c = nullptr;
        CollectionItem* it = nullptr;
        if (!fetchItem(row, &c, &it))
            continue;
        const bool equal = *it == item;
        release(c, it);
        if (equal)
            return row;
    }
    return nullptr;
}

bool ColWidget::selectItem(const CollectionItem& item)
{
    QWidget* page = tabWidget->currentWidget();
    DragList* first = page == searchTab ? matchList : itemList;
    // The list of the tab in view is tried first, so an item present in both does not switch tabs.
    // If neither has it, all selections are cleared.
    DragList* order[] = {first, first == itemList ? matchList : itemList};
    for (DragList* list : order) {
        if (ListItem* row = findItem(list, item)) {
            tabWidget->setCurrentWidget(list == itemList ? browseTab : searchTab);
            list->clearSelection();
            row->setSelected(true);
            list->setCurrentItem(row);
            list->scrollToItem(row);
            return true;
        }
    }
    clearSelection();
    return false;
}

void ColWidget::clearSelection()
{
    favoritesList->clearSelection();
    itemList->clearSelection();
    matchList->clearSelection();
}

void ColWidget::modifyCurrent()
{
    if (auto* row = dynamic_cast<ListItem*>(itemList->currentItem()))
        row->modified = true;
}

bool ColWidget::scanMaterialCollection()
{
    // The note under the list says what this scan met, not an earlier one
    // (a busy file read since).
    m_problems.clear();
    m_busySeen = false;
    const bool noStop = false;
    m_filling = true;
    itemList->clear();
    const bool ok = scanCollection(QUrl::fromLocalFile(materialsFile()), noStop, itemList);
    itemList->reparent();
    m_filling = false;
    // The list is what its host asked for: showing it does not list the
    // whole library instead.
    m_scanned = true;
    showProblems();
    return ok;
}

void ColWidget::itemClicked(QTreeWidgetItem* row)
{
    Collection* c = nullptr;
    CollectionItem* it = nullptr;
    if (!fetchAsking(row, &c, &it)) {
        // The row lists but its data does not read: say so.
        noteProblem(m_fetchError);
        showProblems();
        return;
    }
    if (it)
        emit itemSelected(c, it);
    // Collection and item are valid while the signal is being delivered and not after it: a
    // receiver that wants to keep either must copy it. For a loose file the collection passed is
    // null, and for a category no signal is sent.
    release(c, it);
}

void ColWidget::itemDoubleClicked(QTreeWidgetItem* row)
{
    Collection* c = nullptr;
    CollectionItem* it = nullptr;
    if (!fetchAsking(row, &c, &it)) {
        noteProblem(m_fetchError);
        showProblems();
        return;
    }
    if (it)
        emit itemDblClicked(c, it);
    release(c, it);
}

// ---------------------------------------------------------------------------
// Drag and drop

Collection* ColWidget::getCollectionForCategory(QTreeWidgetItem* r)
{
    auto* row = ColWidgetItem::of(r);
    if (!row || !row->isCategory() || row->urlID() >= m_urls.size())
        return nullptr;
    return openCollection(m_urls[row->urlID()]);
}

// No target row means the top level, which counts as the same collection, so such a drop is a move
// and not a copy.
bool ColWidget::sameCollection(ListItem* a, ListItem* b) const
{
    auto* ra = ColWidgetItem::of(a);
    auto* rb = ColWidgetItem::of(b);
    if (!rb)
        return true;
    if (!ra || ra->urlID() >= m_urls.size() || rb->urlID() >= m_urls.size())
        return false;
    return m_urls[ra->urlID()].path() == m_urls[rb->urlID()].path();
}

void ColWidget::itemDrop(const ListItemVector* rows, ListItem* target, ListItem* after)
{
    m_currentCat = 0;
    if (!rows)
        return;
    auto* dest = ColWidgetItem::of(target);
    // Keeps dragged rows in order: A and B dropped after X give X, A, B, because B lands after A.
    // A row that did not move leaves the anchor where it was.
    ListItem* landAfter = after;
    for (ListItem* dragged : *rows) {
        Collection* c = nullptr;
        CollectionItem* it = nullptr;
        if (!fetchItem(dragged, &c, &it)) {
            // A row whose item went moves nothing: why.
            noteProblem(m_fetchError);
            showProblems();
            continue;
        }
        auto* row = ColWidgetItem::of(itemList->findItem(dragged->id));
        if (!row) {
            release(c, it);
            continue;
        }
        if (sameCollection(row, target)) {
            if (moveRow(c, it, row, dest, landAfter))
                landAfter = row;
            release(c, it);
            continue;
        }
        if (it && it->readOnly && dest && dest->isCategory() && !dest->readOnly) {
            // Cloned before release(), since the item belongs to the source collection or is
            // deleted there. Categories have no item and are not copied.
            CollectionItem* clone = it->itemClone();
            release(c, it);
            it = nullptr;
            releaseCurrent();
            // Held in m_current while the copy is written, which also makes retryBusy() wait.
            m_current = getCollectionForCategory(dest);
            const int u = m_current ? findUrl(m_current->url(), false) : -1;
            if (clone && u >= 0) {
                // The clone still carries the collection and ID of its source; both are cleared so
                // that it is added as a new item. If adding fails, the clone is deleted here.
                clone->setCollection(nullptr);
                clone->setId(0);
                clone->readOnly = false;
                if (m_current->addItem(clone, dest->id.b) > 0) {
                    m_filling = true;
                    scanItem(u, *clone, itemList, false);
                    itemList->reparent();
                    m_filling = false;
                } else {
                    delete clone;
                }
            } else {
                delete clone;
            }
            releaseCurrent();
            continue;
        }
        release(c, it);
    }
}

bool ColWidget::moveRow(Collection* c, CollectionItem* it, ColWidgetItem* row, ColWidgetItem* dest, ListItem* after)
{
    // The list is asked before anything is written, so a move it refuses does not change the file.
    // Rows of loose files have no collection and cannot move.
    if (!c || row->readOnly || itemList->refusesMove(row, dest, after))
        return false;
    // Written first, by the row as listed: a row older than the file moves
    // nothing, and says why.
    const int cat = dest ? dest->id.b : 0;
    bool stored = true;
    if (it) {
        stored = c->setItemField(row->id.b, QStringLiteral("CategoryID"), QString::number(cat));
        if (stored)
            it->itemCat = cat;
    } else if (m_currentCat != 0) {
        // A category is moved by the ID that fetchItem() left in m_currentCat, and the listed name
        // goes along to identify the row as it was shown.
        stored = c->setCatParent(m_currentCat, cat, row->value(0).toString());
    }
    if (!stored) {
        noteProblem(c->lastError());
        showProblems();
        return false;
    }
    if (!itemList->moveItem(row, dest, after))
        return false;
    // Later calls of reparent() nest rows by parentId, so it has to follow the move; {0, 0} stands
    // for the top level.
    row->parentId = dest ? dest->id : ListId{0, 0};
    return true;
}
