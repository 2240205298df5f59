/*
 * Builds a dialog with two rows of size boxes on one tab page, a hidden message line under it and
 * a row of buttons. The constructor creates the widgets blank, places them in layouts and then has
 * languageChange write the texts. OK and Cancel lead to accept and reject; no size is checked or
 * converted here, so that falls to the code that uses the public members.
 */
#include "patterneditor/ui/dialogs/VCanvasSizeDialog.h"

#include "widgets/FractionEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

VCanvasSizeDialog::VCanvasSizeDialog(QWidget* parent, const char* name, bool modal) : QDialog(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VCanvasSizeDialog"));
    setModal(modal);
    setMinimumSize(300, 169);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("VCanvasSizeDialogLayout"));
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    pieceTab = new QWidget(tabWidget);
    pieceTab->setObjectName(QStringLiteral("pieceTab"));
    auto* grid = new QGridLayout(pieceTab);
    grid->setObjectName(QStringLiteral("pieceTabLayout"));
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    // Makes a blank label on the page and puts it in the grid; the object name serves lookup and
    // style sheets, while the visible text comes from languageChange.
    auto label = [&](const char* objectName, int row, int column) {
        auto* l = new QLabel(pieceTab);
        l->setObjectName(QString::fromLatin1(objectName));
        grid->addWidget(l, row, column);
        return l;
    };
    auto field = [&](const char* objectName, int row, int column) {
        auto* f = new FractionEdit(pieceTab, objectName);
        grid->addWidget(f, row, column);
        return f;
    };
    // Row 0 is the pattern, row 1 the canvas. The boxes named width stand beside the text "Length"
    // and those named height beside "Width", so go by the member when reading a value.
    widthLabel_2 = label("widthLabel_2", 0, 0);
    patWidthBox = field("patWidthBox", 0, 1);
    heightLabel_2 = label("heightLabel_2", 0, 2);
    patHeightBox = field("patHeightBox", 0, 3);
    widthLabel = label("widthLabel", 1, 0);
    widthBox = field("widthBox", 1, 1);
    heightLabel = label("heightLabel", 1, 2);
    heightBox = field("heightBox", 1, 3);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 4);
    tabWidget->addTab(pieceTab, QString());
    layout->addWidget(tabWidget);
    limitLabel = new QLabel(this);
    limitLabel->setObjectName(QStringLiteral("limitLabel"));
    limitLabel->setWordWrap(true);
    limitLabel->setStyleSheet(QStringLiteral("color: red"));
    // A hidden widget takes no room in the layout, so the line costs no space until it is shown.
    limitLabel->hide();
    layout->addWidget(limitLabel);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("Layout1"));
    buttons->addStretch(1);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    layout->addLayout(buttons);

    // Must follow the creation of the labels, the page and the buttons, whose pointers it uses.
    languageChange();
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(widthBox, heightBox);
    setTabOrder(heightBox, buttonOk);
    setTabOrder(buttonOk, buttonCancel);
    setTabOrder(buttonCancel, tabWidget);
}

void VCanvasSizeDialog::languageChange()
{
    setWindowTitle(tr("Canvas Size"));
    widthLabel_2->setText(tr("Pattern - Length:"));
    heightLabel_2->setText(tr("Width:"));
    widthLabel->setText(tr("Canvas - Length:"));
    heightLabel->setText(tr("Width:"));
    // Looks the tab up by its page, so the title still lands on the right tab if others are
    // inserted before it.
    tabWidget->setTabText(tabWidget->indexOf(pieceTab), tr("Size"));
    buttonOk->setText(tr("OK"));
    buttonCancel->setText(tr("Cancel"));
}
