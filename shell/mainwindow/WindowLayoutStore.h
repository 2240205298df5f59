#pragma once
// Where a main window and its toolbars were, kept in the settings: the
// window's geometry, icon size and labels, and per toolbar its dock, line,
// place in reading order, visibility and the actions the user put on it
// (under "/state/tb/<title without blanks>"). A toolbar stored torn off
// comes back docked at the top in a line of its own.
class QMainWindow;
class QToolBar;
class QelSettings;

class WindowLayoutStore
{
public:
    // Restores the toolbars as stored, each area filled in the stored order.
    static void getToolbarSettings(QMainWindow* window, QelSettings& settings);
    static void setToolbarSettings(QMainWindow* window, QelSettings& settings);
    // Puts a toolbar in the stored dock (1 torn off, 2 top, 3 bottom, 4
    // right, 5 left), after a line break when asked, shown or hidden.
    static void setToolbarState(QMainWindow* window, QToolBar* bar, int dock, bool newLine, int index,
                                int extraOffset, int x, int y, int width, int height, bool hidden);
    // Restores the icon size, labels and geometry; true when the window
    // was maximized (the caller shows it so).
    static bool getWindowSettings(QMainWindow* window, QelSettings& settings);
    static void setWindowSettings(QMainWindow* window, QelSettings& settings);
};
