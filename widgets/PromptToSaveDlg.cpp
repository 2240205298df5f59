/*
 * Adds the third answer to the save prompt: the base form already wires Save and Cancel to accept
 * and reject, and here Don't Save ends the dialog with a result code of its own.
 */
#include "widgets/PromptToSaveDlg.h"

#include <QLabel>
#include <QPushButton>

PromptToSaveDlg::PromptToSaveDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : VPromptToSaveDlg(parent, name, modal, fl)
{
    connect(buttonNo, &QPushButton::clicked, this, &PromptToSaveDlg::doNotSave);
}

PromptToSaveDlg::PromptToSaveDlg(const QString& message, const QString& caption, QWidget* parent,
                                 const char* name, bool modal, Qt::WindowFlags fl)
    : PromptToSaveDlg(parent, name, modal, fl)
{
    save_label->setTextFormat(Qt::RichText);
    // The message goes in as markup, so a caller must escape a literal < or & in it.
    save_label->setText(QStringLiteral("<p align=\"center\">") + message + QStringLiteral("</p>"));
    setWindowTitle(caption);
}

void PromptToSaveDlg::doNotSave()
{
    done(DontSave);
}
