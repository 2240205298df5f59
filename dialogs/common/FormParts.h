#pragma once
// Pieces every form class of this library builds alike: named widgets, the
// dialog's outer layout, the row of Help, OK and Cancel buttons, and the
// keyboard order.
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <initializer_list>

namespace formparts {

// A widget of the given kind with its object name.
template <typename W> W* make(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Names the dialog (its form's class name when no name is given), sets its
// modality and size grip, and gives it its outer vertical layout.
QVBoxLayout* setUp(QDialog* dialog, const char* name, const char* formName, bool modal, bool sizeGrip);

// The row of buttons at the bottom of a dialog: Help (when asked for), a
// stretch, then OK (the default button) and Cancel (when asked for), each
// auto-default and named buttonHelp, buttonOk and buttonCancel.
QHBoxLayout* buttonRow(QDialog* dialog, QPushButton** help, QPushButton** ok, QPushButton** cancel);

// The keyboard order: each widget after the one before it.
void tabOrder(std::initializer_list<QWidget*> widgets);

} // namespace formparts
