/*
 * Funnels the box's and its editor's signals into changed(), so one user action can emit it more
 * than once.
 */
#include "text/ui/QelSpinBox.h"

QelSpinBox::QelSpinBox(QWidget* parent, const char* name)
    : QSpinBox(parent)
{
    if (name)
        setObjectName(QLatin1String(name));
    connect(this, &QSpinBox::valueChanged, this, &QelSpinBox::handleChanges);
    connect(lineEdit(), &QLineEdit::textChanged, this, &QelSpinBox::handleChanges);
    connect(lineEdit(), &QLineEdit::returnPressed, this, &QelSpinBox::handleChanges);
    // Connected after handleChanges(), and slots run in connection order, so Return emits
    // changed() before returnPressed().
    connect(lineEdit(), &QLineEdit::returnPressed, this, &QelSpinBox::returnPressed);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &QelSpinBox::handleChanges);
}

void QelSpinBox::handleChanges()
{
    emit changed();
}
