#pragma once
// What the application shell needs of the main window. The main window
// implements it (MainForm; tests use small fakes). Start-
// up, the single-instance link, the start wizard and the help commands reach
// the window only through this interface.
#include <QString>
#include <QStringList>
#include <functional>

class QMainWindow;

class ShellWindow
{
public:
    virtual ~ShellWindow() = default;

    virtual QMainWindow* window() = 0;

    // Opens a document (a project, pattern, artwork or collection); false
    // when it could not be opened (the window reports why itself).
    virtual bool fileOpen(const QString& path, bool maximize) = 0;
    virtual void fileNew() = 0;
    // Asks for a file to open.
    virtual void fileOpenWithNavigation() = 0;
    // Compiles a project into the cut program written beside it; true when
    // the program file was written.
    virtual bool compile(const QString& path) = 0;
    // Activates and raises the window.
    virtual void userNotify() = 0;
    // After a later start's file was opened and the window raised: the
    // window that shows the file comes to the front when it is not this
    // one (the pattern editor, for an artwork or a relief).
    virtual void showHandedOver(const QString& path) { (void)path; }
    virtual void showStatus(const QString& text) = 0;
    // The library browsers read their collections again.
    virtual void rescanPatternLibrary() = 0;
    // Ends what the window started outside itself (helper programs).
    virtual void cleanup() = 0;

    // Whether the start wizard is shown at start-up (a setting).
    virtual bool showStartWizard() const = 0;
    virtual void setShowStartWizard(bool on) = 0;

    // The window the program runs with; null while none exists.
    static ShellWindow* instance();
    static void setInstance(ShellWindow* window);

    // A quit under way: said by the window when it is asked to close
    // (true), and when the user cancels that or the close has gone through
    // (false): from then on the program ends only with its last window.
    // The listener (the single-instance link, which refuses hand-overs
    // meanwhile) hears each.
    using QuitListener = std::function<void(bool underWay)>;
    static void setQuitListener(QuitListener listener);
    static void quitUnderWay(bool underWay);
};
