#pragma once
// Pieces the two pattern forms (settings and diagnostics) share: the
// Histogram page with its sunken 350 x 350 frame, and the Help, OK and
// Cancel row below the pages.
class QDialog;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QWidget;

namespace formparts {

// Adds the page "histogram" holding the frame "canvasFrame" to tabs.
QWidget* addHistogramPage(QTabWidget* tabs, QFrame** frame);
// Help at the left, OK (the default) and Cancel at the right.
QHBoxLayout* helpOkCancelRow(QDialog* dialog, QPushButton** help, QPushButton** ok, QPushButton** cancel);

} // namespace formparts
