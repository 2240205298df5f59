// The form's actions, slots and hooks whose work is the machine roads', the
// import commands', the library commands' or the help's: each hands the
// command over.
#include "shell/help/ShellHelp.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "model/board/Board.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/DocumentCommands.h"
#include "shell/mainwindow/ImportCommands.h"
#include "shell/mainwindow/LibraryCommands.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/startup/StartWizard.h"
#include "stl/ui/wizard/StlImportWizard.h"

// ---------------------------------------------------------------- actions

void MainForm::connectCommandActions()
{
    // The lambdas copy these raw pointers and never read the members again, so the collaborators
    // must be made before this runs and must not be replaced while the actions can still fire.
    ImportCommands* imports = m_imports.get();
    connect(dumpConstraintsAction, &QAction::triggered, this, [imports] { imports->dumpConstraints(); });
    connect(filePrintAction, &QAction::triggered, this, [imports] { imports->filePrint(); });
    connect(helpSamplesAction, &QAction::triggered, this,
            [imports] { imports->samplesFileChoose(QStringLiteral("samples")); });
    connect(importTracingImageAction, &QAction::triggered, this, [imports] { imports->importTextureFile(); });
    // The menu passes false; editPaste calls the same importer with true for an image from the
    // clipboard.
    connect(importImageFileAction, &QAction::triggered, this, [imports] { imports->importImage(false); });
    connect(importDXFFileAction, &QAction::triggered, this, [imports] { imports->importDXFFile(); });
    // This action and the CO2 car one below share a wizard and differ only in the mode they pass.
    connect(importSTLFileAction, &QAction::triggered, this,
            [imports] { imports->runStlImportWizard(stl::StlImportWizard::StlMode); });
    connect(importCO2CarFileAction, &QAction::triggered, this,
            [imports] { imports->runStlImportWizard(stl::StlImportWizard::Co2CarMode); });
    connect(importVezozOvEridFileAction, &QAction::triggered, this, [imports] { imports->importVezozOvEridFile(); });
    DocumentCommands* documents = m_documents.get();
    // The dialog with the pattern library's preview pane beside the list.
    connect(fileOpenWithPreviewAction, &QAction::triggered, this, [documents] { documents->fileChoose(true, QString()); });
    connect(fileSaveAction, &QAction::triggered, this, [documents] { documents->fileSave(); });
    connect(fileSaveAsAction, &QAction::triggered, this, [documents] { documents->fileSaveAs(); });
    LibraryCommands* library = m_library.get();
    // Connected to toggled, not triggered, so the pattern window also follows the action when code
    // changes its checked state.
    connect(patternToolAction, &QAction::toggled, this, [library](bool on) { library->togglePatternWin(on); });
    // A downloaded scan opens over the window: the welcome page goes first,
    // as for every road that opens something.
    connect(fileDownloadAction, &QAction::triggered, this, [this] {
        hideStartWizard();
        machineRoads()->fileDownload(false);
    });
    connect(fileDownloadFromDiskAction, &QAction::triggered, this, [this] {
        hideStartWizard();
        machineRoads()->fileDownloadFromDisk();
    });
    // machineRoads() is called inside the lambda, so connecting the action does not create the
    // machine side; the first use does.
    connect(flashControlAction, &QAction::triggered, this, [this] { machineRoads()->flashControl(); });
    connect(fileFlashAction, &QAction::triggered, this, [this] { machineRoads()->fileFlashManager(); });
    connect(helpIndexAction, &QAction::triggered, this, [] { ShellHelp::helpContents(); });
    connect(helpAboutAction, &QAction::triggered, this, [] { ShellHelp::helpAbout(); });
    connect(helpStart_WizardAction, &QAction::triggered, this, [] { StartWizard::showOnMainWindow(); });
    connect(helpSoftwareManualAction, &QAction::triggered, this, [] { ShellHelp::helpSoftwareManual(); });
    connect(helpHardwareManualNewerAction, &QAction::triggered, this, [] { ShellHelp::helpHardwareManualNewer(); });
    connect(helpHardwareManualOlderAction, &QAction::triggered, this, [] { ShellHelp::helpHardwareManualOlder(); });
}

// ---------------------------------------------------------------- machine

// The machine: upload, scans, memory card, firmware.
MachineRoads* MainForm::machineRoads()
{
    // Made on first use. The connections sit inside this test so that they are made once; repeated
    // on each call, one download would open several editors.
    if (!m_roads) {
        m_roads = new MachineRoads(this);
        // A scan opens in the editor as unsaved work.
        connect(m_roads, &MachineRoads::patternDownloaded, this,
                [this](const Pattern& pattern, bool) { openInPatternEditor(pattern, true); });
        // The signal carries a bare pointer and this slot takes ownership of the board, so the
        // sender must give it up and no other slot may claim it.
        connect(m_roads, &MachineRoads::boardCreated, this,
                [this](Board* board) { createWin(std::unique_ptr<Board>(board), nullptr); });
        // A hook shared by the whole class, set only once the machine side has been made. It
        // captures nothing, so it does not depend on this form staying alive.
        FlashDialog::showHelpTopic = [](int topic) { Help::showTopic(topic); };
        // The upload says when its program is on the card.
        connect(m_roads, &MachineRoads::programWritten, this, [this](const QString& name, int seconds) {
            // Negative seconds mean that there is no estimate, while 0 still shows a time. Both
            // texts go into one arg call because chained calls would replace a "%2" inside the
            // program's name with the time.
            setStatus(seconds >= 0 ? tr("\"%1\" was written to the memory card (estimated carving time %2).")
                                         .arg(name, FlashDialog::timeText(seconds))
                                   : tr("\"%1\" was written to the memory card.").arg(name));
        });
    }
    return m_roads;
}

Board* MainForm::activeBoard(QString* path)
{
    // Asks documentWin(), not the activeWin() that the canvas commands use, so the two need not be
    // assumed to give the same window.
    BoardWin* canvas = documentWin();
    Board* board = canvas ? canvas->board() : nullptr;
    // A given path is written in either case: without a board it is cleared, so no older name
    // survives in the caller's string.
    if (path)
        *path = board ? canvas->fileName() : QString();
    return board;
}

void MainForm::fileUpload()
{
    QString path;
    // The same call fills path, so the name handed on belongs to the board being uploaded.
    if (Board* board = activeBoard(&path))
        fileUpload(board, path);
    else
        qInfo("fileUpload: no active board");
}

void MainForm::fileUpload(Board* board, const QString& path)
{
    // No lookup of the active window here: the board and path are the caller's, whichever window
    // is in front.
    machineRoads()->fileUpload(board, path);
}

// ---------------------------------------------------------------- imports

bool MainForm::importDroppedImage(const QImage& image, Pattern* out)
{
    return m_imports->importDroppedImage(image, out);
}

// ---------------------------------------------------------------- library

PatternTools* MainForm::patternTools() const
{
    // Null without a library, so callers must test the result.
    return m_library ? m_library->patternTools() : nullptr;
}

bool MainForm::savePatternToLibrary(const Pattern& pattern, const QString& name, const QString& category)
{
    // Needs m_library to exist, as does the rescan below; the queries around them answer null or
    // false without it.
    return m_library->savePatternToLibrary(pattern, name, category);
}

void MainForm::rescanPatternLibrary()
{
    m_library->rescanPatternLibrary();
}

bool MainForm::scaleToFitBoard() const
{
    // False stands both for the option being off and for no library.
    return m_library && m_library->scaleToFitBoard();
}

bool MainForm::selectedPattern(Pattern* out) const
{
    // Without a library the call stops at the first test and *out keeps what it held, so it should
    // be read only after true.
    return m_library && m_library->selectedPattern(out);
}

void MainForm::clearSelectedPattern()
{
    // With no library there is no selection to clear, so the call does nothing.
    if (m_library)
        m_library->clearSelectedPattern();
}
