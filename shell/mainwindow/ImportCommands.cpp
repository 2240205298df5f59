#include "dxf/convert/DXFPieceGen.h"
#include "dxf/ui/DXFWinDialog.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "model/exchange/ConstraintDump.h"
#include "model/board/Board.h"
#include "patterneditor/ui/imports/AImportDialog.h"
#include "patterneditor/ui/imports/ImportTextureDialog.h"
#include "shell/core/startup/SampleCopy.h"
#include "shell/mainwindow/ImportCommands.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/undo/Undo.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "shell/mainwindow/LibraryCommands.h"
#include "shell/mainwindow/CommandWindow.h"
#include "shell/mainwindow/VMainForm.h"
#include "views/board/BoardWin.h"
#include "stl/ui/wizard/StlImportWizard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

ImportCommands::ImportCommands(CommandWindow& window, LibraryCommands& library)
    : w(window), f(window.form()), m_library(library)
{
}

void ImportCommands::dumpConstraints()
{
    if (!w.activeBoard(nullptr))
        return;
    const QString name
        = chooseFileToSave(&f, tr("Save Constraints"), QString(), tr("Constraints (*.mcn)"));
    if (name.isNull())
        return;
    writeConstraintDump(name);
}

bool ImportCommands::writeConstraintDump(const QString& answer)
{
    if (answer.isEmpty()) {
        QelMessageBox::critical(&f, tr("Save Error"), tr("You did not enter a file name to save."));
        return false;
    }
    const QString name = ConstraintDump::targetName(answer);
    if (QFileInfo::exists(name)
        && QelMessageBox::warning(&f, tr("File Exists"),
               name + tr(" already exists.  Do you want to replace it?"), tr("Replace"), tr("Cancel"),
               QString(), 1, 1)
            != 0)
        return false;
    // Written whole or not at all: the earlier file stays on failure.
    QString error;
    if (!ConstraintDump::save(name, &error)) {
        QelMessageBox::critical(&f, tr("Save Error"),
            name + QStringLiteral(": ") + (error.isEmpty() ? tr("unknown internal error") : error));
        return false;
    }
    return true;
}

void ImportCommands::filePrint()
{
    BoardWin* canvas = w.documentWin();
    if (!canvas)
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, &f);
    if (w.runDialog(dialog) != QDialog::Accepted)
        return;
    printView(canvas, &printer);
}

bool ImportCommands::printView(BoardWin* canvas, QPagedPaintDevice* device)
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // The view drawn off screen at its own size, at the page's origin.
    painter.drawPixmap(0, 0, canvas->renderPixmap(canvas->width(), canvas->height()));
    return painter.end();
}

bool ImportCommands::samplesFileChoose(const QString& subfolder)
{
    const QString target = QDir(QelSettings::libraryDir()).filePath(subfolder);
    const SampleCopy copy = copySamples(QDir::current().filePath(subfolder), target);
    for (const QString& error : copy.errors)
        QelMessageBox::critical(&f, tr("Operation failed:Check your Samples directory"),
            tr("Operation failed due to the following error:\n") + error);
    w.showSamples(QDir(target));
    return true;
}

// A board made around a tracing picture is 96 cells thick.
static constexpr int kTracingBoardThickness = 96;

void ImportCommands::importTextureFile()
{
    w.hideStartWizard();
    ImportTextureDialog dialog(&f, "Import", true);
    if (w.runDialog(dialog) != QDialog::Accepted || dialog.texture().isNull())
        return;
    QImage texture = dialog.texture();
    const int upi = int(dialog.resolution());
    const QString why = Board::checkSize(upi, texture.width(), texture.height(), kTracingBoardThickness);
    if (!why.isNull()) {
        QelMessageBox::critical(&f, tr("Import Error"), why);
        return;
    }
    // A new, untitled document one cell per texture pixel: the picture
    // shows as its tracing image.
    w.createWin(std::make_unique<Board>(upi, texture.width(), texture.height(), kTracingBoardThickness, Inches,
                                      QString()),
              &texture);
}

void ImportCommands::importImage(bool fromClipboard)
{
    runImageImport([fromClipboard](AImportDialog& wizard) {
        if (fromClipboard) {
            wizard.show();
            QApplication::processEvents();
            wizard.openClipboard();
        }
    });
}

bool ImportCommands::importDroppedImage(const QImage& image, Pattern* out)
{
    // The relief goes where the picture was dropped, not to the library.
    AImportDialog wizard(&f, "Import", true);
    wizard.set2dImage(image);
    if (w.runDialog(wizard) != QDialog::Accepted)
        return false;
    const Pattern& relief = wizard.result();
    if (!relief.data || !relief.data->hasSamples())
        return false;
    *out = relief;
    return true;
}

void ImportCommands::runImageImport(const std::function<void(AImportDialog&)>& start)
{
    AImportDialog wizard(&f, "Import", true);
    start(wizard);
    // Until the relief is saved, or the user gives up.
    for (;;) {
        if (w.runDialog(wizard) != QDialog::Accepted)
            return;
        const Pattern& relief = wizard.result();
        if (!relief.data || !relief.data->hasSamples())
            return;
        if (m_library.saveItem(false, relief, QString())) {
            m_library.rescanPatternLibrary();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// The drawing import: the import window, whose Finish turns every workspace
// board into a project board in a board window of its own.

namespace {

// Opens a board window for each new board before it is filled and shows it
// afterwards.
class BoardWindowSink : public dxf::DXFBoardSink
{
public:
    explicit BoardWindowSink(BoardWindows* window) : m_window(window) {}
    void startBoard(Board* board, const QString& filePath) override
    {
        m_canvases[board] = m_window->startCreateBoardWin(board, filePath);
    }
    void finishBoard(Board* board) override
    {
        if (BoardWin* canvas = m_canvases.value(board))
            m_window->finishCreateBoardWin(canvas);
    }

private:
    BoardWindows* m_window;
    QHash<Board*, BoardWin*> m_canvases;
};

} // namespace

void ImportCommands::importDXFFile()
{
    w.hideStartWizard();
    dxf::DXFWinDialog dialog(&f, "ImportDXFDialog");
    dialog.setMainWindow(&f);
    dialog.setConverter([this](const QString& file, dxf::DXFModel* model, int importedUnits, int previewUnits,
                               ProgressReporter* progress) {
        dxf::DXFPieceGen generator(importedUnits, previewUnits);
        BoardWindowSink sink(&w);
        generator.convert(file, model, progress, &sink);
        if (!generator.degenerateCarvings().isEmpty()) {
            // The work is done: the question is asked without the progress
            // window behind it.
            if (progress)
                progress->hide();
            const int answer = QelMessageBox::warning(&f, dxf::DXFPieceGen::degenerateCaption(),
                                                      generator.degenerateText(), QStringLiteral("Delete"),
                                                      QStringLiteral("Keep"), QString(), 1, 1);
            generator.resolveDegenerates(answer == 1, [this](CarvingNode* node) {
                w.refreshCarvingRow(node);
            });
            w.updateActions();
        }
        return true;
    });
    w.runDialog(dialog);
}

// The STL import: the wizard runs in the window's place; its patterns go to
// the library, a rotary project becomes a board window of its own. The car
// import runs the same wizard on a racing car body and sends its board to
// the machine.
void ImportCommands::runStlImportWizard(int mode)
{
    stl::StlImportWizard wizard(mode, nullptr);
    wizard.rotaryBoardReady = [this](std::unique_ptr<Board> board) {
        Board* shown = board.get();
        w.createWin(std::move(board), nullptr);
        // A new project that was never saved.
        if (Undo* undo = shown->undoStack())
            undo->setState(undo->canUndoFlag(), undo->canRedoFlag(), true);
        w.updateActions();
    };
    // The car board is sent as a project that was never saved.
    wizard.carUpload = [this](Board& board) { w.fileUpload(&board, QString()); };
    if (w.runDialog(wizard) == QDialog::Accepted && mode != stl::StlImportWizard::Co2CarMode)
        m_library.rescanPatternLibrary();
}

void ImportCommands::importVezozOvEridFile()
{
    w.hideStartWizard();
    w.machineRoads()->importVezozOvEridFile();
}

QString ImportCommands::tr(const char* text)
{
    return QCoreApplication::translate("MainForm", text);
}
