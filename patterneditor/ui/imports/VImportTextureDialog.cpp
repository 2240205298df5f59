/*
 * Builds the widget tree of a dialog in one pass and leaves its behaviour to whoever uses the
 * form. The constructor creates the widgets and nests their layouts, connects OK and Cancel, then
 * calls languageChange() for the texts and picks a starting size. That order matters:
 * languageChange() dereferences the widgets, and the size hint depends on the texts. Widgets
 * belong to their Qt parents, so the public pointers own nothing and are valid as long as the
 * dialog lives.
 */
#include "patterneditor/ui/imports/VImportTextureDialog.h"

#include "patterneditor/ui/crop/ImageEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The Tab key follows creation order here, as no tab order is set: source buttons, scale, width,
// height, crop view, then Help, OK and Cancel. Moving a block of code therefore moves its place in
// the focus chain.
VImportTextureDialog::VImportTextureDialog(QWidget* parent, const char* name, bool modal)
    : QDialog(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("vimporttexturedialog"));
    setModal(modal);
    setFocusPolicy(Qt::StrongFocus);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("vimporttexturedialogLayout"));
    layout->setContentsMargins(11, 11, 11, 11);
    // The nested rows, middle and buttons, set no spacing and inherit this 6; the layouts inside
    // the group boxes take theirs from the style.
    layout->setSpacing(6);
    msgTextLabel = new QLabel(this);
    msgTextLabel->setObjectName(QStringLiteral("msgTextLabel"));
    msgTextLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    msgTextLabel->setAutoFillBackground(true);
    layout->addWidget(msgTextLabel);
    layout->addSpacing(20);

    // Has no parent until addLayout() below hands it to the outer layout, which then owns it.
    auto* middle = new QHBoxLayout();
    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    groupBox1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* source = new QVBoxLayout(groupBox1);
    filePushButton = new QPushButton(groupBox1);
    filePushButton->setObjectName(QStringLiteral("filePushButton"));
    // Push buttons in a dialog are auto-default unless told otherwise. Turned off, Return pressed
    // here goes to OK instead of opening a picture source.
    filePushButton->setAutoDefault(false);
    clipboardPushButton = new QPushButton(groupBox1);
    clipboardPushButton->setObjectName(QStringLiteral("clipboardPushButton"));
    clipboardPushButton->setAutoDefault(false);
    source->addWidget(filePushButton);
    source->addWidget(clipboardPushButton);
    // Takes the spare height, keeping the source buttons at the top and the scale and size groups
    // at the bottom.
    source->addStretch(1);
    // A child of groupBox1, like the size group, so hiding or disabling groupBox1 affects the
    // fields too.
    buttonGroup2 = new QGroupBox(groupBox1);
    buttonGroup2->setObjectName(QStringLiteral("buttonGroup2"));
    buttonGroup2->setMinimumWidth(150);
    auto* scaleLayout = new QVBoxLayout(buttonGroup2);
    scaleEdit = new QLineEdit(buttonGroup2);
    scaleEdit->setObjectName(QStringLiteral("scaleEdit"));
    scaleLayout->addWidget(scaleEdit);
    source->addWidget(buttonGroup2);
    buttonGroup2_2 = new QGroupBox(groupBox1);
    buttonGroup2_2->setObjectName(QStringLiteral("buttonGroup2_2"));
    buttonGroup2_2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    buttonGroup2_2->setMinimumWidth(150);
    auto* sizeGrid = new QGridLayout(buttonGroup2_2);
    widthTextLabel = new QLabel(buttonGroup2_2);
    widthTextLabel->setObjectName(QStringLiteral("widthTextLabel"));
    widthTextLabel->setAlignment(Qt::AlignCenter);
    heightTextLabel = new QLabel(buttonGroup2_2);
    heightTextLabel->setObjectName(QStringLiteral("heightTextLabel"));
    heightTextLabel->setAlignment(Qt::AlignCenter);
    widthEdit = new QLineEdit(buttonGroup2_2);
    widthEdit->setObjectName(QStringLiteral("widthEdit"));
    widthEdit->setMinimumWidth(60);
    // Limits the characters, not the value: no validator is set, so the reader of the field must
    // parse and range-check the text.
    widthEdit->setMaxLength(20);
    heightEdit = new QLineEdit(buttonGroup2_2);
    heightEdit->setObjectName(QStringLiteral("heightEdit"));
    heightEdit->setMinimumWidth(60);
    heightEdit->setMaxLength(20);
    // Narrow fields: the crop view takes the room.
    for (QLineEdit* e : {widthEdit, heightEdit})
        e->setMaximumWidth(80);
    scaleEdit->setMaximumWidth(166);
    sizeGrid->addWidget(widthTextLabel, 0, 0);
    sizeGrid->addWidget(heightTextLabel, 0, 1);
    sizeGrid->addWidget(widthEdit, 1, 0);
    sizeGrid->addWidget(heightEdit, 1, 1);
    source->addWidget(buttonGroup2_2);
    middle->addWidget(groupBox1);
    _2dva = new ImageEdit(this, "_2dva");
    _2dva->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _2dva->setMinimumSize(32, 32);
    _2dva->setFocusPolicy(Qt::StrongFocus);
    // The stretch of 1 against the source column's 0 gives extra width to the crop view.
    middle->addWidget(_2dva, 1);
    layout->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout();
    buttonHelp = new QPushButton(this);
    buttonHelp->setObjectName(QStringLiteral("buttonHelp"));
    buttonHelp->setAutoDefault(true);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    buttons->addWidget(buttonHelp);
    buttons->addStretch(1);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    layout->addLayout(buttons);

    // accept() and reject() are virtual, so a subclass's override runs on the click.
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Called from a constructor, this runs this class's version even if a subclass overrides it; a
    // subclass must apply its own texts afterwards.
    languageChange();
    // Takes the larger of each dimension: a hint of 720 x 400 opens at 720 x 587.
    resize(minimumSizeHint().expandedTo(QSize(696, 587)));
}

// Can be called again to retranslate; it leaves what is typed in the fields alone.
void VImportTextureDialog::languageChange()
{
    setWindowTitle(tr("Import Tracing Image"));
    msgTextLabel->setText(
        tr("Please select a file to import and drag yellow selection grid to choose the desired area."));
    groupBox1->setTitle(tr("Source"));
    filePushButton->setText(tr("From File"));
    clipboardPushButton->setText(tr("From Clipboard"));
    buttonGroup2->setTitle(tr("Scale"));
    buttonGroup2_2->setTitle(tr("Size"));
    // Both captions are emptied on each call, so text put there by the form's user must be set
    // again afterwards.
    widthTextLabel->setText(QString());
    heightTextLabel->setText(QString());
    widthEdit->setToolTip(tr("Adjust pattern width"));
    widthEdit->setWhatsThis(tr("Use this control to enter the desired pattern width in inches."));
    heightEdit->setToolTip(tr("Adjust pattern height"));
    heightEdit->setWhatsThis(tr("Use this control to enter the desired pattern height in inches."));
    buttonHelp->setText(tr("&Help"));
    // Must follow setText(), which resets the shortcut to the mnemonic, Alt+H for "&Help". A later
    // change of the text would drop F1 again.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
