/*
 * Fills the plain forms with the caller's texts and gives their buttons meaning. The base
 * constructor builds the widgets and writes default texts, so captions, labels and messages are
 * set after it has run. In the confirm and replace dialogs a click stores a code in result and
 * closes the dialog; the caller reads result once exec() has returned.
 */
#include "library/ui/dialogs/SmallDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

GetNameDialog::GetNameDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : vgetnamedialog(parent, name, modal, fl)
{
}

GetNameDialog::GetNameDialog(const QString& caption, bool modal) : vgetnamedialog(nullptr, nullptr, modal)
{
    setWindowTitle(caption);
    name_textbox->setFocus();
}

ConfirmDialog::ConfirmDialog(const QString& text, const QString& okLabel, const QString& discardLabel,
                             const QString& cancelLabel, QWidget* parent, const char* name, bool modal)
    : vconfirmdialog(parent, name, modal)
{
    setFixedSize(size());
    m_text->setText(text);
    m_ok->setText(okLabel);
    m_cancel->setText(cancelLabel);
    m_cancel->setVisible(!cancelLabel.isEmpty());
    m_discard->setText(discardLabel);
    m_discard->setVisible(!discardLabel.isEmpty());
    // The form connected OK and Cancel to accept() and reject() earlier, and slots run in
    // connection order: the dialog closes first and result is set just after, still before exec()
    // returns. A slot on accepted() or finished() would still read -1 for these two buttons.
    connect(m_ok, &QPushButton::clicked, this, &ConfirmDialog::ok);
    connect(m_discard, &QPushButton::clicked, this, &ConfirmDialog::discard);
    connect(m_cancel, &QPushButton::clicked, this, &ConfirmDialog::cancel);
}

void ConfirmDialog::ok()
{
    result = Ok;
}

void ConfirmDialog::cancel()
{
    result = Cancel;
}

void ConfirmDialog::discard()
{
    result = Discard;
    // The form leaves Discard unconnected, so the dialog has to be closed here.
    accept();
}

ReplaceDialog::ReplaceDialog(const QString& itemName, const QString& categoryName, bool offerReplaceAll,
                             const QPixmap& oldPicture, const QPixmap& newPicture, QWidget* parent,
                             const char* name, bool modal)
    : vreplacedialog(parent, name, modal)
{
    // Names are the user's text, never markup.
    messageLabel->setText(tr("<p>There is already an item named <b>") + itemName.toHtmlEscaped()
                          + tr("</b> in category <b>") + categoryName.toHtmlEscaped()
                          + tr("</b>.</p>Would you like to replace the old item with the new item?"));
    oldPixmap->setPixmap(oldPicture);
    newPixmap->setPixmap(newPicture);
    replaceAllBtn->setVisible(offerReplaceAll);
    connect(replaceBtn, &QPushButton::clicked, this, &ReplaceDialog::replace);
    connect(replaceAllBtn, &QPushButton::clicked, this, &ReplaceDialog::replaceAll);
    connect(cancelBtn, &QPushButton::clicked, this, &ReplaceDialog::cancel);
}

void ReplaceDialog::replace()
{
    result = Replace;
    accept();
}

void ReplaceDialog::replaceAll()
{
    result = ReplaceAll;
    accept();
}

void ReplaceDialog::cancel()
{
    result = Cancel;
    // Accepts as well, so exec() returns Accepted for all three buttons and only result tells them
    // apart.
    accept();
}

TextEntryDialog::TextEntryDialog(QWidget* parent, const QRect& rect)
    : VTextEntryDialog(parent, nullptr, true, Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint)
{
    connect(lineEdit1, &QLineEdit::returnPressed, this, &QDialog::accept);
    // Screen coordinates, because the dialog is a window of its own; replaces the size chosen by
    // the form.
    setGeometry(rect);
}

void TextEntryDialog::setText(const QString& text)
{
    lineEdit1->setText(text);
    // With everything selected, the first typed character replaces the old text.
    lineEdit1->selectAll();
}
