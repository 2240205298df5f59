// The form's slots and hooks whose work is the machine roads', the import
// commands' or the library commands': each hands the command over.
#include "shell/help/ShellHelp.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "model/board/Board.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/ImportCommands.h"
#include "shell/mainwindow/LibraryCommands.h"
#include "shell/mainwindow/MainForm.h"
#include "stl/ui/wizard/StlImportWizard.h"

// ---------------------------------------------------------------- machine

// The machine: upload, scans, memory card, firmware.
MachineRoads* MainForm::machineRoads()
{
    if (!m_roads) {
        m_roads = new MachineRoads(this);
        // A scan opens in the editor as unsaved work.
        connect(m_roads, &MachineRoads::patternDownloaded, this,
                [this](const Pattern& pattern, bool) { openInPatternEditor(pattern, true); });
        connect(m_roads, &MachineRoads::boardCreated, this,
                [this](Board* board) { createWin(std::unique_ptr<Board>(board), nullptr); });
        FlashDialog::showHelpTopic = [](int topic) { Help::showTopic(topic); };
        // The upload says when its program is on the card.
        connect(m_roads, &MachineRoads::programWritten, this, [this](const QString& name, int seconds) {
            setStatus(seconds >= 0 ? tr("\"%1\" was written to the memory card (estimated carving time %2).")
                                         .arg(name, FlashDialog::timeText(seconds))
                                   : tr("\"%1\" was written to the memory card.").arg(name));
        });
    }
    return m_roads;
}

Board* MainForm::activeBoard(QString* path)
{
    BoardWin* canvas = documentWin();
    Board* board = canvas ? canvas->board() : nullptr;
    if (path)
        *path = board ? canvas->fileName() : QString();
    return board;
}

void MainForm::fileUpload()
{
    QString path;
    if (Board* board = activeBoard(&path))
        fileUpload(board, path);
    else
        qInfo("fileUpload: no active board");
}

void MainForm::fileUpload(Board* board, const QString& path)
{
    machineRoads()->fileUpload(board, path);
}

void MainForm::fileDownload()
{
    // A downloaded scan opens over the window: the welcome page goes first,
    // as for every road that opens something.
    hideStartWizard();
    machineRoads()->fileDownload(false);
}

void MainForm::fileDownloadFromDisk()
{
    hideStartWizard();
    machineRoads()->fileDownloadFromDisk();
}

void MainForm::flashControl()
{
    machineRoads()->flashControl();
}

void MainForm::fileFlashAction_activated()
{
    machineRoads()->fileFlashManager();
}

// ---------------------------------------------------------------- imports

void MainForm::dumpConstraints()
{
    m_imports->dumpConstraints();
}

bool MainForm::writeConstraintDump(const QString& name)
{
    return m_imports->writeConstraintDump(name);
}

void MainForm::filePrint()
{
    m_imports->filePrint();
}

bool MainForm::printView(BoardWin* canvas, QPagedPaintDevice* device)
{
    return ImportCommands::printView(canvas, device);
}

void MainForm::verifyFont(const QFont* font)
{
    ImportCommands::verifyFont(font, instance());
}

void MainForm::helpSamples()
{
    m_imports->samplesFileChoose(QStringLiteral("samples"));
}

void MainForm::importTextureFile()
{
    m_imports->importTextureFile();
}

void MainForm::importImageFile()
{
    m_imports->importImage(false);
}

void MainForm::importImage(bool fromClipboard)
{
    m_imports->importImage(fromClipboard);
}

bool MainForm::importDroppedImage(const QImage& image, Pattern* out)
{
    return m_imports->importDroppedImage(image, out);
}

void MainForm::importDXFFile()
{
    m_imports->importDXFFile();
}

void MainForm::importSTLFile()
{
    m_imports->runStlImportWizard(stl::StlImportWizard::StlMode);
}

void MainForm::importCO2CarFile()
{
    m_imports->runStlImportWizard(stl::StlImportWizard::Co2CarMode);
}

void MainForm::importVezozOvEridFile()
{
    m_imports->importVezozOvEridFile();
}

// ---------------------------------------------------------------- library

PatternTools* MainForm::patternTools() const
{
    return m_library ? m_library->patternTools() : nullptr;
}

bool MainForm::savePatternToLibrary(const Pattern& pattern, const QString& name, const QString& category)
{
    return m_library->savePatternToLibrary(pattern, name, category);
}

void MainForm::togglePatternWin(bool on)
{
    if (m_library)
        m_library->togglePatternWin(on);
}

void MainForm::rescanPatternLibrary()
{
    m_library->rescanPatternLibrary();
}

bool MainForm::scaleToFitBoard() const
{
    return m_library && m_library->scaleToFitBoard();
}

bool MainForm::selectedPattern(Pattern* out) const
{
    return m_library && m_library->selectedPattern(out);
}

void MainForm::clearSelectedPattern()
{
    if (m_library)
        m_library->clearSelectedPattern();
}
