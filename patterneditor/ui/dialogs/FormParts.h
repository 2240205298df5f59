#pragma once
// Pieces the two pattern forms (settings and diagnostics) share: their
// size and pages, the Histogram page with its sunken 350 x 350 frame, and
// the Help, OK and Cancel row below the pages.
class QDialog;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace formparts {

// Makes dialog a fixed 420 x 510 (with a size grip) and gives it the
// vertical layout it returns, holding the tab widget "settingTabs" with its
// first page "settings".
QVBoxLayout* patternPages(QDialog* dialog, QTabWidget** tabs, QWidget** settings);

// Adds the page "histogram" holding the frame "canvasFrame" to tabs.
QWidget* addHistogramPage(QTabWidget* tabs, QFrame** frame);
// Help at the left, OK (the default) and Cancel at the right.
QHBoxLayout* helpOkCancelRow(QDialog* dialog, QPushButton** help, QPushButton** ok, QPushButton** cancel);

} // namespace formparts
