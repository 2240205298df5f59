/*
 * Builds the browser's widgets: a tab widget with favourites, browse and search pages, each around
 * a DragList. The constructor creates the widgets without visible texts and then calls
 * languageChange, which fills in the titles, labels and search locations. The search button and
 * Return in the terms field both lead to search.
 */
#include "library/ui/browser/ColWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

VColWidget::VColWidget(QWidget* parent, const char* name, Qt::WindowFlags fl) : QWidget(parent, fl)
{
    setObjectName(QString::fromLatin1(name ? name : "VColWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tabWidget->setTabShape(QTabWidget::Rounded);
    layout->addWidget(tabWidget);

    favoritesTab = new QWidget(tabWidget);
    favoritesTab->setObjectName(QStringLiteral("favoritesTab"));
    auto* favLayout = new QVBoxLayout(favoritesTab);
    favoritesList = new DragList(favoritesTab, "favoritesList");
    favoritesList->allowDrop(true);
    favLayout->addWidget(favoritesList);
    tabWidget->addTab(favoritesTab, QString());

    browseTab = new QWidget(tabWidget);
    browseTab->setObjectName(QStringLiteral("browseTab"));
    auto* browseLayout = new QVBoxLayout(browseTab);
    browseLayout->setContentsMargins(2, 2, 2, 2);
    browseLayout->setSpacing(2);
    itemList = new DragList(browseTab, "itemList");
    browseLayout->addWidget(itemList);
    scaleToFitCheckBox = new QCheckBox(browseTab);
    scaleToFitCheckBox->setObjectName(QStringLiteral("scaleToFitCheckBox"));
    scaleToFitCheckBox->setChecked(true);
    browseLayout->addWidget(scaleToFitCheckBox);
    tabWidget->addTab(browseTab, QString());

    searchTab = new QWidget(tabWidget);
    searchTab->setObjectName(QStringLiteral("searchTab"));
    auto* searchLayout = new QVBoxLayout(searchTab);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    searchLayout->setSpacing(2);
    locationCombo = new QComboBox(searchTab);
    locationCombo->setObjectName(QStringLiteral("locationCombo"));
    searchLayout->addWidget(locationCombo);
    auto* termsRow = new QHBoxLayout();
    termsEdit = new QLineEdit(searchTab);
    termsEdit->setObjectName(QStringLiteral("termsEdit"));
    termsRow->addWidget(termsEdit);
    searchButton = new QPushButton(searchTab);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setMaximumWidth(50);
    termsRow->addWidget(searchButton);
    searchLayout->addLayout(termsRow);
    matchList = new DragList(searchTab, "matchList");
    searchLayout->addWidget(matchList);
    tabWidget->addTab(searchTab, QString());

    // The widgets it writes to must exist by now. It runs before the resize so that the minimum
    // size hint already counts the texts.
    languageChange();
    // Width and height are widened separately: a hint of 200 by 100 gives 200 by 241.
    resize(QSize(184, 241).expandedTo(minimumSizeHint()));
    connect(searchButton, &QPushButton::clicked, this, &VColWidget::search);
    connect(termsEdit, &QLineEdit::returnPressed, this, &VColWidget::search);
}

void VColWidget::languageChange()
{
    setWindowTitle(tr("VColWidget"));
    // indexOf gives -1 once the favourites page has been taken out of the tab widget; its title is
    // then skipped.
    const int fav = tabWidget->indexOf(favoritesTab);
    if (fav >= 0)
        tabWidget->setTabText(fav, tr("Favorites"));
    tabWidget->setTabText(tabWidget->indexOf(browseTab), tr("Browse"));
    tabWidget->setTabText(tabWidget->indexOf(searchTab), tr("Search"));
    scaleToFitCheckBox->setText(tr("Scale to fit board"));
    // Without the clearing a second call would double the entries. It also drops the user's
    // choice, so the first entry is current again afterwards. The number stored with each entry
    // stays the same in every language, unlike its text.
    locationCombo->clear();
    locationCombo->addItem(tr("Favorites"), 0);
    locationCombo->addItem(tr("All Local Collections"), 1);
    locationCombo->addItem(tr("Local and Internet"), 2);
    searchButton->setText(tr("Search"));
}
