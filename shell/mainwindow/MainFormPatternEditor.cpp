// The roads from the main window into the pattern editor: its command, the
// artwork and relief files the open routine recognises, the library's
// "Open in Pattern Editor" and a scan downloaded from the memory card.
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "patterneditor/ui/imports/AImportDialog.h"
#include "shell/help/ShellHelp.h"
#include "shell/mainwindow/ImportCommands.h"
#include "shell/mainwindow/MainForm.h"
#include "widgets/PromptToSaveDlg.h"

#include <QApplication>

void MainForm::installPatternEditorHooks()
{
    PatternEditor::Shell& s = PatternEditor::shell();
    // Each hook finds the main window when called, so none outlives it.
    auto window = [] { return dynamic_cast<MainForm*>(ShellWindow::instance()); };
    s.mainWindow = [window]() -> QWidget* { return window(); };
    s.downloadScan = [window] {
        if (MainForm* w = window())
            w->machineRoads()->fileDownload(true);
    };
    s.rescanLibrary = [window](const QString&) {
        if (MainForm* w = window())
            w->rescanPatternLibrary();
    };
    s.promptToSave = [](QWidget* parent, const QString& message, const QString& caption) {
        PromptToSaveDlg dialog(message, caption, parent, "promptToSave", true);
        MainForm* w = dynamic_cast<MainForm*>(ShellWindow::instance());
        return w ? w->runDialog(dialog) : dialog.exec();
    };
    s.runDialog = [window](QDialog& dialog) {
        MainForm* w = window();
        return w ? w->runDialog(dialog) : dialog.exec();
    };
    s.launchHelp = [](const QString& page) { ShellHelp::launchHelp(page); };
    s.about = [] { ShellHelp::helpAbout(); };
}

void MainForm::launchPatternEditor()
{
    PatternEditor::launch();
}

void MainForm::openInPatternEditor(const Pattern& pattern, bool modified)
{
    PatternEditor::launch(pattern, modified);
}

void MainForm::openReliefPattern(const Pattern& pattern)
{
    if (!pattern.isVector()) {
        PatternEditor::launch(pattern, false);
        return;
    }
    // The editor cannot edit an outline pattern: the image import turns it
    // into a relief for the library instead.
    m_imports->runImageImport([&pattern](AImportDialog& wizard) {
        wizard.show();
        QApplication::processEvents();
        wizard.openPattern(pattern);
    });
}
