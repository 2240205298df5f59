/*
 * Lets the user pick a category of the favourites collection, in two layers: a base class that
 * only lays out widgets and sets their texts, and a derived class that opens the collection and
 * connects the widgets to it. A row that becomes current in the tree leads to categoryClicked,
 * which keeps its id, refills the icon list and writes the path box. Row changes during a refill
 * are skipped, and the tree's refilled signal then brings the shown row to the same function. The
 * dialog owns the collection; the tree only borrows a pointer to it.
 */
#include "library/ui/dialogs/CategoryBrowserDialog.h"
#include "library/ui/dialogs/CategoryTree.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "relief/pattern/Pattern.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The form's folder picture for its placeholder item, drawn rather than
// stored.
QIcon folderIcon()
{
    QPixmap p(32, 32);
    // A new pixmap has undefined pixels, so it is cleared before anything is painted.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 90, 20), 1.5));
    painter.setBrush(QColor(240, 200, 90));
    // The tab is drawn first: it reaches down to y 12 while the body starts at y 9, so the body
    // covers its lower edge.
    painter.drawRoundedRect(QRectF(3, 6, 12, 6), 2, 2);
    painter.drawRoundedRect(QRectF(3, 9, 26, 18), 2, 2);
    return QIcon(p);
}

// Icon labels show at most this many characters.
constexpr int kLabelLength = 10;

} // namespace

vcategorybrowserdialog::vcategorybrowserdialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("vcategorybrowserdialog"));
    setModal(modal);
    setMinimumSize(420, 270);
    setSizeGripEnabled(true);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("vcategorybrowserdialogLayout"));
    outer->setContentsMargins(11, 11, 11, 11);
    outer->setSpacing(6);
    auto* layout12 = new QGridLayout();
    layout12->setObjectName(QStringLiteral("layout12"));
    layout12->setContentsMargins(0, 0, 0, 0);
    layout12->setSpacing(6);
    catView = new CategoryTree(this, "catView");
    layout12->addWidget(catView, 0, 0);
    itemView = new QListWidget(this);
    itemView->setObjectName(QStringLiteral("itemView"));
    itemView->setViewMode(QListView::IconMode);
    // Passing the list as parent inserts the item and hands it over; the derived constructor
    // clears it away again.
    new QListWidgetItem(folderIcon(), tr("New Item"), itemView);
    layout12->addWidget(itemView, 0, 1);

    auto* layout11 = new QGridLayout();
    layout11->setObjectName(QStringLiteral("layout11"));
    layout11->setContentsMargins(0, 0, 0, 0);
    layout11->setSpacing(6);
    newCatButton = new QPushButton(this);
    newCatButton->setObjectName(QStringLiteral("newCatButton"));
    layout11->addWidget(newCatButton, 0, 0);
    layout11->addItem(new QSpacerItem(60, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    categoryLabel = new QLabel(this);
    categoryLabel->setObjectName(QStringLiteral("categoryLabel"));
    layout11->addWidget(categoryLabel, 0, 2);
    catPathBox = new QLineEdit(this);
    catPathBox->setObjectName(QStringLiteral("catPathBox"));
    catPathBox->setMinimumWidth(200);
    layout11->addWidget(catPathBox, 0, 3);
    layout12->addLayout(layout11, 1, 0, 1, 2);

    auto* layout3 = new QGridLayout();
    layout3->setObjectName(QStringLiteral("layout3"));
    layout3->setContentsMargins(0, 0, 0, 0);
    layout3->setSpacing(6);
    layout3->addItem(new QSpacerItem(220, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    layout3->addWidget(buttonOk, 0, 1);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    layout3->addWidget(buttonCancel, 0, 2);
    layout12->addLayout(layout3, 2, 0, 1, 2);
    outer->addLayout(layout12);

    // Needs the buttons and the label made above, and comes before the resize because the texts
    // count towards the size hint. Called from a constructor, it runs this class's version even
    // where a derived class overrides it.
    languageChange();
    // Takes the larger value in each direction: a hint of 450 by 200 gives 450 by 274.
    resize(QSize(420, 274).expandedTo(minimumSizeHint()));
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void vcategorybrowserdialog::languageChange()
{
    setWindowTitle(tr("Select Category"));
    // Only an item without user data is the placeholder; icons made by popItemView carry their
    // item id there and keep their labels.
    if (QListWidgetItem* placeholder = itemView->count() ? itemView->item(0) : nullptr;
        placeholder && placeholder->data(Qt::UserRole).isNull())
        placeholder->setText(tr("New Item"));
    newCatButton->setText(tr("New Category"));
    categoryLabel->setText(tr("Category Path:"));
    buttonOk->setText(tr("&Ok"));
    // Must follow setText, which resets the shortcut to the one marked in the text.
    buttonOk->setShortcut(QKeySequence(tr("Alt+O")));
    buttonCancel->setText(tr("&Cancel"));
}

CategoryBrowserDialog::CategoryBrowserDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : vcategorybrowserdialog(parent, name, modal, fl)
{
    catMenu = new QMenu(this);
    // An open that yields null is tolerated: the tree is then given null, its refill returns at
    // once and the icon list stays empty.
    collection.reset(Collection::open(SaveItemDialog::favoritesPath(), false));
    catView->setCollection(collection.get());
    catView->setup(QAbstractItemView::ExtendedSelection, true, false, true, {QStringLiteral("Name")});
    catView->setRootIsDecorated(true);
    // Coming after setup, this leaves one selected row at a time whatever mode setup was given.
    catView->setSelectionMode(QAbstractItemView::SingleSelection);
    catView->allowDrop(false);
    catView->setSorting(-1, true);
    catView->setColumnEditable(0, false);
    catView->setContextMenuPolicy(Qt::CustomContextMenu);
    itemView->setFlow(QListView::LeftToRight);
    itemView->setWordWrap(false);
    itemView->setGridSize(QSize(50, 50));
    // The dialog stores no new name for an item: its labels stay as read.
    itemView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    itemView->clear();

    // Rows come and go while the tree fills, so those changes are ignored. The row shown at the
    // end is chosen with the flag off and may arrive both here and through refilled;
    // categoryClicked gives the same result twice.
    connect(catView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        if (!catView->filling())
            categoryClicked(row);
    });
    connect(newCatButton, &QPushButton::pressed, this, qOverload<>(&CategoryBrowserDialog::addNewCategory));
    connect(catView, &QWidget::customContextMenuRequested, this, &CategoryBrowserDialog::catContextMenu);
    // A refill that shows no row leaves the icons and the path as they were.
    connect(catView, &CategoryTree::refilled, this, [this](ListItem* shown) {
        if (shown)
            categoryClicked(shown);
    });

    catView->refill(QString());
    // Opens on the first child of the first top row; without one nothing is chosen.
    if (QTreeWidgetItem* top = catView->topLevelItem(0); top && top->childCount() > 0)
        selectRow(dynamic_cast<ListItem*>(top->child(0)));
}

CategoryBrowserDialog::~CategoryBrowserDialog() = default;

void CategoryBrowserDialog::selectRow(ListItem* row)
{
    if (!row)
        return;
    catView->showRow(row);
    // The same row made current again reports no change: show it anyway.
    categoryClicked(row);
}

// On a miss only the id falls to 0; the tree's row, the icons and the path text are not touched.
void CategoryBrowserDialog::setCat(const QString& name)
{
    if (ListItem* row = catView->findCatRow(name))
        selectRow(row);
    else
        currentCat = 0;
}

QString CategoryBrowserDialog::getCat() const
{
    auto* row = dynamic_cast<ListItem*>(catView->currentItem());
    return row ? row->text(0) : QString();
}

QString CategoryBrowserDialog::getCatPath() const
{
    return catPathBox->text();
}

// Writes the same box that getCatPath reads, so the text holds until the next chosen row
// overwrites it.
void CategoryBrowserDialog::setName(const QString& text)
{
    catPathBox->setText(text);
}

void CategoryBrowserDialog::popItemView(int category)
{
    itemView->clear();
    if (!collection)
        return;
    for (int id : collection->itemList(category)) {
        CollectionItem* item = collection->item(id);
        if (!item)
            continue;
        // A longer name is cut, so "Strawberry Leaf" shows as "Strawberry"; the tooltip keeps it
        // whole.
        auto* icon = new QListWidgetItem(item->name().left(kLabelLength), itemView);
        icon->setToolTip(item->name());
        icon->setData(Qt::UserRole, id);
        // Only patterns get a picture. The pixmap is a copy, so the icon does not depend on the
        // image behind the pointer.
        if (auto* p = dynamic_cast<Pattern*>(item))
            if (QImage* thumb = p->thumbnail(false))
                icon->setIcon(QIcon(QPixmap::fromImage(*thumb)));
    }
}

void CategoryBrowserDialog::categoryClicked(QTreeWidgetItem* item)
{
    auto* row = dynamic_cast<ListItem*>(item);
    currentCat = row ? row->id.a : 0;
    popItemView(currentCat);
    if (!row)
        return;
    // Walks up to the top row, putting each name in front: "Birds", then "Favorites/Birds", then
    // "My Favorites/Favorites/Birds".
    QString path = row->text(0);
    for (QTreeWidgetItem* up = row->parent(); up; up = up->parent())
        path = up->text(0) + QLatin1Char('/') + path;
    catPathBox->setText(path);
}

void CategoryBrowserDialog::catContextMenu(const QPoint& at)
{
    catView->popupMenu(catMenu, at, [this](int id) { renameCat(id); });
}

// The tree refills itself after adding, and its refilled signal makes this dialog show the new
// category.
void CategoryBrowserDialog::addNewCategory()
{
    catView->addNewCategory();
}

QString CategoryBrowserDialog::addNewCategory(const QString& proposal)
{
    return catView->addNewCategory(proposal);
}

void CategoryBrowserDialog::delCategoryPrompt(int id)
{
    catView->delCategoryPrompt(id);
}

// Edits the current row, whatever id is passed; CategoryTree::rowRenamed stores the new name once
// the row's text changes.
void CategoryBrowserDialog::renameCat(int)
{
    if (QTreeWidgetItem* row = catView->currentItem())
        catView->editItem(row, 0);
}
