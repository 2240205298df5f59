/*
 * Builds the bare dialogs in code: child widgets, layouts and default texts. Each constructor
 * calls languageChange() only after creating its widgets, because that method writes through the
 * member pointers. The widgets have the dialog, or a frame inside it, as parent, so Qt deletes
 * them along with it. The name and confirm forms connect OK and Cancel themselves; the replace
 * form connects no button, and the one-line form has none.
 */
#include "library/ui/dialogs/SmallForms.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// A null name is allowed and gives way to the fallback, for which the forms pass their own class
// name.
void nameIt(QWidget* w, const char* name, const char* fallback)
{
    w->setObjectName(QString::fromLatin1(name ? name : fallback));
}

// The default button answers Enter while no other auto-default button has the focus. All buttons
// made here are auto-default, so after tabbing to Cancel, Enter presses Cancel. Each form with
// buttons passes true for one of them only.
QPushButton* button(QWidget* parent, const char* name, bool isDefault)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(true);
    b->setDefault(isDefault);
    return b;
}

} // namespace

vgetnamedialog::vgetnamedialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    nameIt(this, name, "vgetnamedialog");
    setModal(modal);
    setSizeGripEnabled(false);
    setFixedSize(250, 120);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    // This spacer and its twin in row 2 expand alike, which keeps the name row centred in the
    // space above the buttons.
    grid->addItem(new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0, 1, 2);
    auto* row = new QHBoxLayout();
    textLabel1 = new QLabel(this);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    row->addWidget(textLabel1);
    name_textbox = new QLineEdit(this);
    name_textbox->setObjectName(QStringLiteral("name_textbox"));
    name_textbox->setFrame(true);
    row->addWidget(name_textbox);
    grid->addLayout(row, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttonOk = button(this, "buttonOk", true);
    buttonCancel = button(this, "buttonCancel", false);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // A virtual call from a constructor reaches this class's version, even if a subclass overrides
    // it; a subclass must set its own texts afterwards.
    languageChange();
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void vgetnamedialog::languageChange()
{
    setWindowTitle(tr("Input Name"));
    textLabel1->setText(tr("Name:"));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}

vconfirmdialog::vconfirmdialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    nameIt(this, name, "vconfirmdialog");
    setModal(modal);
    setSizeGripEnabled(false);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    // The layout holds the dialog at its size hint, so it follows the length of a text set later
    // and the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("m_text"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // The form's width of 371 less two side margins of 11 leaves 349 for the text. Without a
    // minimum, a word-wrapped label could settle for a narrower and taller shape.
    m_text->setMinimumWidth(371 - 22);
    grid->addWidget(m_text, 1, 0);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    auto* buttons = new QHBoxLayout();
    buttons->addItem(new QSpacerItem(80, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = button(this, "m_ok", true);
    m_discard = button(this, "m_discard", false);
    m_cancel = button(this, "m_cancel", false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_discard);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 3, 0);
    languageChange();
    resize(QSize(371, 238).expandedTo(minimumSizeHint()));
    // Discard gets no connection here; a subclass that offers it has to close the dialog itself.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void vconfirmdialog::languageChange()
{
    setWindowTitle(tr("Confirm Dialog"));
    // Placeholder until a subclass sets its question. Calling this method again later would
    // overwrite that question and the button labels.
    m_text->setText(tr("TextLabel1"));
    m_ok->setText(tr("OK"));
    m_discard->setText(tr("Discard"));
    m_cancel->setText(tr("Cancel"));
}

// The grid has one column per button, and the message and the picture frame span all three. A
// click closes nothing until a subclass connects the buttons.
vreplacedialog::vreplacedialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    nameIt(this, name, "vreplacedialog");
    setModal(modal);
    setSizeGripEnabled(false);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setWordWrap(true);
    messageLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    grid->addWidget(messageLabel, 0, 0, 1, 3);
    pixmapFrame = new QFrame(this);
    pixmapFrame->setObjectName(QStringLiteral("pixmapFrame"));
    pixmapFrame->setFrameShape(QFrame::StyledPanel);
    auto* frame = new QGridLayout(pixmapFrame);
    oldLabel = new QLabel(pixmapFrame);
    oldLabel->setObjectName(QStringLiteral("oldLabel"));
    oldLabel->setAlignment(Qt::AlignCenter);
    newLabel = new QLabel(pixmapFrame);
    newLabel->setObjectName(QStringLiteral("newLabel"));
    newLabel->setAlignment(Qt::AlignCenter);
    oldPixmap = new QLabel(pixmapFrame);
    oldPixmap->setObjectName(QStringLiteral("oldPixmap"));
    oldPixmap->setFixedSize(128, 128);
    // Stretches the picture to fill the square without keeping its proportions: one of 256 by 64
    // is halved in width and doubled in height.
    oldPixmap->setScaledContents(true);
    newPixmap = new QLabel(pixmapFrame);
    newPixmap->setObjectName(QStringLiteral("newPixmap"));
    newPixmap->setFixedSize(128, 128);
    newPixmap->setScaledContents(true);
    pixmapSeperator = new QFrame(pixmapFrame);
    pixmapSeperator->setObjectName(QStringLiteral("pixmapSeperator"));
    pixmapSeperator->setFrameShape(QFrame::VLine);
    pixmapSeperator->setFrameShadow(QFrame::Sunken);
    frame->addWidget(oldLabel, 0, 0);
    frame->addWidget(newLabel, 0, 2);
    frame->addWidget(oldPixmap, 1, 0);
    frame->addWidget(newPixmap, 1, 2);
    // Column 1 across both rows, so the line separates captions as well as pictures, old on the
    // left and new on the right.
    frame->addWidget(pixmapSeperator, 0, 1, 2, 1);
    grid->addWidget(pixmapFrame, 1, 0, 1, 3);
    replaceBtn = button(this, "replaceBtn", true);
    replaceAllBtn = button(this, "replaceAllBtn", false);
    cancelBtn = button(this, "cancelBtn", false);
    grid->addWidget(replaceBtn, 2, 0);
    grid->addWidget(replaceAllBtn, 2, 1);
    grid->addWidget(cancelBtn, 2, 2);
    languageChange();
    resize(QSize(317, 289).expandedTo(minimumSizeHint()));
}

void vreplacedialog::languageChange()
{
    setWindowTitle(tr("Confirm Overwrite Item"));
    messageLabel->setText(tr("<p>There is already a pattern \"xyz\" in category \"abc\".</p> <p>Would you like to "
                             "replace the old pattern with the new pattern?</p>"));
    oldLabel->setText(tr("Old Item:"));
    newLabel->setText(tr("New Item:"));
    oldPixmap->setToolTip(tr("Old pattern"));
    replaceBtn->setText(tr("Replace"));
    replaceBtn->setToolTip(tr("Replace the old pattern with the new one."));
    replaceAllBtn->setText(tr("Replace All"));
    replaceAllBtn->setToolTip(tr("Replace all old patterns with the new version, if ine exists."));
    cancelBtn->setText(tr("Cancel"));
    cancelBtn->setToolTip(tr("Cancel the Save operation here and return to the Wizard."));
}

VTextEntryDialog::VTextEntryDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    nameIt(this, name, "VTextEntryDialog");
    setModal(modal);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // Without margins or spacing the line edit fills the whole dialog, so a frameless window looks
    // like a bare edit field.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    lineEdit1 = new QLineEdit(this);
    lineEdit1->setObjectName(QStringLiteral("lineEdit1"));
    row->addWidget(lineEdit1);
    languageChange();
    // Each dimension is the larger of the two: a minimum hint of 60 by 24 would give 120 by 24.
    resize(QSize(120, 20).expandedTo(minimumSizeHint()));
}

void VTextEntryDialog::languageChange()
{
    setWindowTitle(tr("Text Entry"));
}
