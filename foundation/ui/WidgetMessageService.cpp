/*
 * Shows a modal box and answers with the number, 0 to 2, of the button clicked. An empty text adds
 * no button but keeps its number, so the answer and the default and escape numbers all refer to
 * the caller's argument positions.
 */
#include "foundation/ui/WidgetMessageService.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

int WidgetMessageService::show(Kind kind, QWidget* parent, const QString& caption, const QString& text,
                               const QString& button0Text, const QString& button1Text,
                               const QString& button2Text, int defaultButtonNumber, int escapeButtonNumber)
{
    // Indexed by kind, so the order has to follow the enumerators of Kind.
    static const QMessageBox::Icon icons[] = {QMessageBox::Critical, QMessageBox::Question,
                                              QMessageBox::Information, QMessageBox::Warning};
    QMessageBox box(icons[kind], caption, text, QMessageBox::NoButton, parent);
    // Button 0 falls back to OK, so the box has at least one button.
    const QString texts[3] = {button0Text.isEmpty() ? QMessageBox::tr("OK") : button0Text, button1Text,
                              button2Text};
    QPushButton* buttons[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i)
        if (!texts[i].isEmpty())
            buttons[i] = box.addButton(texts[i], QMessageBox::ActionRole);
    // A number outside 0 to 2, or one whose text was empty, is ignored.
    if (defaultButtonNumber >= 0 && defaultButtonNumber < 3 && buttons[defaultButtonNumber])
        box.setDefaultButton(buttons[defaultButtonNumber]);
    if (escapeButtonNumber >= 0 && escapeButtonNumber < 3 && buttons[escapeButtonNumber])
        box.setEscapeButton(buttons[escapeButtonNumber]);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < 3; ++i)
        if (clicked && clicked == buttons[i])
            return i;
    // Without a click on one of the three, the escape button's number is the answer, or -1 when
    // there is no such button.
    return escapeButtonNumber >= 0 && escapeButtonNumber < 3 && buttons[escapeButtonNumber]
               ? escapeButtonNumber
               : -1;
}

void WidgetMessageService::installDefault()
{
    // Static, because the installed pointer is used after this call returns.
    static WidgetMessageService service;
    MessageService::install(&service);
}
