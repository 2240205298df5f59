#pragma once
// A small main window that stands in until the program's full main window
// (menus, toolbars, document windows) arrives. It does what start-up, the
// single-instance link and the help need of a main window and says plainly,
// in its window and its status bar, what it cannot do yet. The full main
// window replaces it by implementing ShellWindow.
#include "shell/window/ShellWindow.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QListWidget;

class StandInMainWindow : public QMainWindow, public ShellWindow
{
    Q_OBJECT
public:
    // noFiles: nothing was named to open, so the start wizard may show.
    explicit StandInMainWindow(bool noFiles, QWidget* parent = nullptr);
    ~StandInMainWindow() override;

    QMainWindow* window() override { return this; }
    bool fileOpen(const QString& path, bool maximize) override;
    void fileNew() override;
    void fileOpenWithNavigation() override;
    bool compile(const QString& path) override;
    void userNotify() override;
    void showStatus(const QString& text) override;
    void rescanPatternLibrary() override;
    void cleanup() override;
    bool showStartWizard() const override { return m_showStartWizard; }
    void setShowStartWizard(bool on) override { m_showStartWizard = on; }

    // The files handed to the window, in order.
    QStringList requestedFiles() const;
    QAction* automaticUpdateAction() const { return m_automaticUpdate; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void saveSettings();

    QListWidget* m_files;
    QLabel* m_note;
    QAction* m_automaticUpdate = nullptr;
    bool m_showStartWizard = true;
};
