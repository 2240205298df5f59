#pragma once
// Pieces the form classes build alike: named widgets, the dialog's outer
// layout, the row of Help, OK and Cancel buttons, the keyboard order, and the
// pages the two pattern forms (settings and diagnostics) share.
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <initializer_list>

class QFrame;
class QTabWidget;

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

// Makes dialog a fixed 420 x 510 (with a size grip) and gives it the
// vertical layout it returns, holding the tab widget "settingTabs" with its
// first page "settings".
QVBoxLayout* patternPages(QDialog* dialog, QTabWidget** tabs, QWidget** settings);

// Adds the page "histogram" holding the frame "canvasFrame" to tabs.
QWidget* addHistogramPage(QTabWidget* tabs, QFrame** frame);
// Help at the left, OK (the default) and Cancel at the right, wired to
// accept and reject.
QHBoxLayout* helpOkCancelRow(QDialog* dialog, QPushButton** help, QPushButton** ok, QPushButton** cancel);

} // namespace formparts
