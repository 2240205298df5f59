// The main window's commands that write side files or bring outside
// material in: the constraint dump, printing a view, the sample projects,
// a tracing image as a new board, a picture as a relief for the pattern
// library, and the check of the fonts a loaded text relief uses.
#include "dialogs/lists/CarvList.h"
#include "dialogs/lists/VCarvListDialog.h"
#include "dxf/convert/DXFPieceGen.h"
#include "dxf/ui/DXFWinDialog.h"
#include "foundation/runtime/QelMessageBox.h"
#include "foundation/runtime/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "model/exchange/ConstraintDump.h"
#include "model/board/Board.h"
#include "patterneditor/ui/imports/AImportDialog.h"
#include "patterneditor/ui/imports/ImportTextureDialog.h"
#include "shell/core/startup/SampleCopy.h"
#include "shell/mainwindow/MainForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>

void MainForm::dumpConstraints()
{
    if (!activeBoard(nullptr))
        return;
    const QString name
        = chooseFileToSave(this, tr("Save Constraints"), QString(), tr("Constraints (*.mcn)"));
    if (name.isNull())
        return;
    writeConstraintDump(name);
}

bool MainForm::writeConstraintDump(const QString& answer)
{
    if (answer.isEmpty()) {
        QelMessageBox::critical(this, tr("Save Error"), tr("You did not enter a file name to save."));
        return false;
    }
    const QString name = ConstraintDump::targetName(answer);
    if (QFileInfo::exists(name)
        && QelMessageBox::warning(this, tr("File Exists"),
               name + tr(" already exists.  Do you want to replace it?"), tr("Replace"), tr("Cancel"),
               QString(), 1, 1)
            != 0)
        return false;
    // Written whole or not at all: the earlier file stays on failure.
    QString error;
    if (!ConstraintDump::save(name, &error)) {
        QelMessageBox::critical(this, tr("Save Error"),
            name + QStringLiteral(": ") + (error.isEmpty() ? tr("unknown internal error") : error));
        return false;
    }
    return true;
}

void MainForm::filePrint()
{
    BoardWin* canvas = documentWin();
    if (!canvas)
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    printView(canvas, &printer);
}

bool MainForm::printView(BoardWin* canvas, QPagedPaintDevice* device)
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // The view drawn off screen at its own size, at the page's origin.
    painter.drawPixmap(0, 0, canvas->renderPixmap(canvas->width(), canvas->height()));
    return painter.end();
}

void MainForm::verifyFont(const QFont* font)
{
    if (!font)
        return;
    const QString family = font->family();
    // A text relief may load on a worker thread: the box would stay silent
    // there anyway, and the font list is read on the GUI thread only.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qDebug("verifyFont: %s checked off the GUI thread, not shown", qPrintable(family));
        return;
    }
    if (!QFontDatabase::families().contains(family)) {
        QelMessageBox::warning(instance(), tr("Font Not Found"),
            tr("A font used in this project [") + family + tr("] isn't installed on this computer.\n")
                + tr("A best guess substitution was made from the available fonts.\n"));
    } else if (!QFontDatabase::isSmoothlyScalable(family)) {
        QelMessageBox::warning(instance(), tr("Font Not Vector"),
            tr("A font used in this project [") + family + tr("] isn't a vector font.\n")
                + tr("A best guess substitution was made from the available fonts.\n"));
    }
}

void MainForm::helpSamples()
{
    samplesFileChoose(QStringLiteral("samples"));
}

bool MainForm::samplesFileChoose(const QString& subfolder)
{
    const QString target = QDir(QelSettings::libraryDir()).filePath(subfolder);
    const SampleCopy copy = copySamples(QDir::current().filePath(subfolder), target);
    for (const QString& error : copy.errors)
        QelMessageBox::critical(this, tr("Operation failed:Check your Samples directory"),
            tr("Operation failed due to the following error:\n") + error);
    showSamples(QDir(target));
    return true;
}

// A board made around a tracing picture is 96 cells thick.
static constexpr int kTracingBoardThickness = 96;

void MainForm::importTextureFile()
{
    hideStartWizard();
    ImportTextureDialog dialog(this, "Import", true);
    if (runDialog(dialog) != QDialog::Accepted || dialog.texture().isNull())
        return;
    QImage texture = dialog.texture();
    const int upi = int(dialog.resolution());
    const QString why = Board::checkSize(upi, texture.width(), texture.height(), kTracingBoardThickness);
    if (!why.isNull()) {
        QelMessageBox::critical(this, tr("Import Error"), why);
        return;
    }
    // A new, untitled document one cell per texture pixel: the picture
    // shows as its tracing image.
    createWin(std::make_unique<Board>(upi, texture.width(), texture.height(), kTracingBoardThickness, Inches,
                                      QString()),
              &texture);
}

void MainForm::importImageFile()
{
    importImage(false);
}

void MainForm::importImage(bool fromClipboard)
{
    runImageImport([fromClipboard](AImportDialog& wizard) {
        if (fromClipboard) {
            wizard.show();
            QApplication::processEvents();
            wizard.openClipboard();
        }
    });
}

bool MainForm::importDroppedImage(const QImage& image, Pattern* out)
{
    // The relief goes where the picture was dropped, not to the library.
    AImportDialog wizard(this, "Import", true);
    wizard.set2dImage(image);
    if (runDialog(wizard) != QDialog::Accepted)
        return false;
    const Pattern& relief = wizard.result();
    if (!relief.data || !relief.data->hasSamples())
        return false;
    *out = relief;
    return true;
}

void MainForm::runImageImport(const std::function<void(AImportDialog&)>& start)
{
    AImportDialog wizard(this, "Import", true);
    start(wizard);
    // Until the relief is saved, or the user gives up.
    for (;;) {
        if (runDialog(wizard) != QDialog::Accepted)
            return;
        const Pattern& relief = wizard.result();
        if (!relief.data || !relief.data->hasSamples())
            return;
        if (saveItem(false, relief, QString())) {
            rescanPatternLibrary();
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
    explicit BoardWindowSink(MainForm* window) : m_window(window) {}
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
    MainForm* m_window;
    QHash<Board*, BoardWin*> m_canvases;
};

} // namespace

void MainForm::importDXFFile()
{
    hideStartWizard();
    dxf::DXFWinDialog dialog(this, "ImportDXFDialog");
    dialog.setMainWindow(this);
    dialog.setConverter([this](const QString& file, dxf::DXFModel* model, int importedUnits, int previewUnits,
                               ProgressReporter* progress) {
        dxf::DXFPieceGen generator(importedUnits, previewUnits);
        BoardWindowSink sink(this);
        generator.convert(file, model, progress, &sink);
        if (!generator.degenerateCarvings().isEmpty()) {
            const int answer = QelMessageBox::warning(this, dxf::DXFPieceGen::degenerateCaption(),
                                                      generator.degenerateText(), QStringLiteral("Delete"),
                                                      QStringLiteral("Keep"), QString(), 1, 1);
            generator.resolveDegenerates(answer == 1, [this](CarvingNode* node) {
                if (m_carvList && m_carvList->list())
                    m_carvList->list()->refresh(node);
            });
            updateActions();
        }
        return true;
    });
    runDialog(dialog);
}
