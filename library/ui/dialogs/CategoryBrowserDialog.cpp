#include "library/ui/dialogs/CategoryBrowserDialog.h"
#include "foundation/runtime/QelMessageBox.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "library/ui/dialogs/SmallDialogs.h"
#include "library/ui/list/DragList.h"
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
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 90, 20), 1.5));
    painter.setBrush(QColor(240, 200, 90));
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
    catView = new DragList(this, "catView");
    layout12->addWidget(catView, 0, 0);
    itemView = new QListWidget(this);
    itemView->setObjectName(QStringLiteral("itemView"));
    itemView->setViewMode(QListView::IconMode);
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

    languageChange();
    resize(QSize(420, 274).expandedTo(minimumSizeHint()));
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void vcategorybrowserdialog::languageChange()
{
    setWindowTitle(tr("Select Category"));
    if (QListWidgetItem* placeholder = itemView->count() ? itemView->item(0) : nullptr;
        placeholder && placeholder->data(Qt::UserRole).isNull())
        placeholder->setText(tr("New Item"));
    newCatButton->setText(tr("New Category"));
    categoryLabel->setText(tr("Category Path:"));
    buttonOk->setText(tr("&Ok"));
    buttonOk->setShortcut(QKeySequence(tr("Alt+O")));
    buttonCancel->setText(tr("&Cancel"));
}

CategoryBrowserDialog::CategoryBrowserDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : vcategorybrowserdialog(parent, name, modal, fl)
{
    catMenu = new QMenu(this);
    collection.reset(Collection::open(SaveItemDialog::favoritesPath(), false));
    catView->setup(QAbstractItemView::ExtendedSelection, true, false, true, {QStringLiteral("Name")});
    catView->setRootIsDecorated(true);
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

    connect(catView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        if (!filling)
            categoryClicked(row);
    });
    connect(newCatButton, &QPushButton::pressed, this, qOverload<>(&CategoryBrowserDialog::addNewCategory));
    connect(catView, &QWidget::customContextMenuRequested, this, &CategoryBrowserDialog::catContextMenu);
    connect(catView, &QTreeWidget::itemChanged, this, &CategoryBrowserDialog::CatRenamed);

    popCatView(QString());
    if (QTreeWidgetItem* top = catView->topLevelItem(0); top && top->childCount() > 0)
        selectRow(dynamic_cast<ListItem*>(top->child(0)));
}

CategoryBrowserDialog::~CategoryBrowserDialog() = default;

void CategoryBrowserDialog::selectRow(ListItem* row)
{
    if (!row)
        return;
    catView->scrollToItem(row);
    catView->setCurrentItem(row);
    row->setSelected(true);
    // The same row made current again reports no change: show it anyway.
    categoryClicked(row);
}

ListItem* CategoryBrowserDialog::findCatRow(const QString& name) const
{
    for (ListItem* r = catView->firstRow(); r; r = r->nextItem())
        if (r->text(0) == name)
            return r;
    return nullptr;
}

void CategoryBrowserDialog::setCat(const QString& name)
{
    if (ListItem* row = findCatRow(name))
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

void CategoryBrowserDialog::setName(const QString& text)
{
    catPathBox->setText(text);
}

void CategoryBrowserDialog::popCatView(const QString& select)
{
    filling = true;
    catView->clear();
    if (collection) {
        for (int id : collection->categoryList()) {
            ListItem* row = ListItem::update(catView, {id, 0}, {collection->catParent(id), 0});
            row->setValue(0, collection->catName(id));
            row->setFlags(row->flags() | Qt::ItemIsEditable);
        }
        catView->reparent();
        catView->expandAll();
    }
    filling = false;
    if (!select.isNull())
        if (ListItem* row = findCatRow(select))
            selectRow(row);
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
        auto* icon = new QListWidgetItem(item->name().left(kLabelLength), itemView);
        icon->setToolTip(item->name());
        icon->setData(Qt::UserRole, id);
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
    QString path = row->text(0);
    for (QTreeWidgetItem* up = row->parent(); up; up = up->parent())
        path = up->text(0) + QLatin1Char('/') + path;
    catPathBox->setText(path);
}

void CategoryBrowserDialog::catContextMenu(const QPoint& at)
{
    auto* row = dynamic_cast<ListItem*>(catView->itemAt(at));
    if (!row)
        return;
    const int id = row->id.a;
    catMenu->clear();
    catMenu->addAction(tr("New"), this, qOverload<>(&CategoryBrowserDialog::addNewCategory));
    if (id != 0)
        catMenu->addAction(tr("Delete"), this, [this, id] { delCategoryPrompt(id); });
    catMenu->addAction(tr("Rename"), this, [this, id] { renameCat(id); });
    catMenu->popup(catView->viewport()->mapToGlobal(at));
}

void CategoryBrowserDialog::addNewCategory()
{
    if (!collection)
        return;
    GetNameDialog ask(tr("Category Name"), true);
    if (ask.exec() != QDialog::Accepted)
        return;
    auto* row = dynamic_cast<ListItem*>(catView->currentItem());
    const QString name = ask.name_textbox->text();
    collection->addCategory(row ? row->id.a : 0, name);
    popCatView(name);
}

QString CategoryBrowserDialog::addNewCategory(const QString& proposal)
{
    if (!collection)
        return QString();
    GetNameDialog ask(tr("Category Name"), true);
    ask.name_textbox->setText(proposal);
    if (ask.exec() != QDialog::Accepted)
        return QString();
    QString name = ask.name_textbox->text();
    while (findCatRow(name)) {
        ask.setWindowTitle(tr("New Category Name"));
        const int answer = QelMessageBox::warning(this, tr("Category Exists!"), tr("The category already exists"),
                                                  tr("Retry"), tr("Cancel"), QString(), 0, 1);
        if (answer != 0 || ask.exec() != QDialog::Accepted)
            return QString();
        name = ask.name_textbox->text();
    }
    auto* row = dynamic_cast<ListItem*>(catView->currentItem());
    collection->addCategory(row ? row->id.a : 0, name);
    popCatView(name);
    return name;
}

void CategoryBrowserDialog::delCategoryPrompt(int id)
{
    if (!collection)
        return;
    ConfirmDialog ask(tr("<p align=\"center\">Are you sure you want to delete this category and all its contents?</p>"),
                      tr("Delete"), QString(), tr("Cancel"), this);
    ask.setWindowTitle(tr("Confirm Delete Category"));
    ask.exec();
    if (ask.result != ConfirmDialog::Ok)
        return;
    const QString parentName = collection->catName(collection->catParent(id));
    collection->deleteBranch(id);
    popCatView(parentName);
}

void CategoryBrowserDialog::renameCat(int)
{
    if (QTreeWidgetItem* row = catView->currentItem())
        catView->editItem(row, 0);
}

void CategoryBrowserDialog::CatRenamed(QTreeWidgetItem* item, int column)
{
    auto* row = dynamic_cast<ListItem*>(item);
    if (filling || !row || column != 0 || !collection)
        return;
    const QString name = row->text(0);
    if (name == row->value(0).toString())
        return;
    collection->setCatName(row->id.a, name);
    // Rebuilt once the editor that reported the change has let go of the row.
    QMetaObject::invokeMethod(this, [this, name] { popCatView(name); }, Qt::QueuedConnection);
}
