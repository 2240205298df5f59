/*
 * Runs the card commands of the main window. Each command builds a WindowQuestions, which answers
 * the upload road's questions with boxes and dialogs on the main window and owns the progress
 * window; mountCard, uploadBoard and the firmware and trace checks call back into it. A dialog
 * that picks a card file yields an address, which is read into a ScanData while the card is still
 * mounted. Results leave as signals: a pattern, a new board, or word that a program was written.
 * Code here that mounts the card itself must unmount it on each later way out, after the last
 * read.
 */
#include "machineroads/ui/MachineRoads.h"

#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "foundation/ui/ProgressWindow.h"
#include "machine/card/CardLink.h"
#include "dialogs/board/VezozOvEridDialog.h"
#include "machineroads/ui/ChooseFirmwareDialog.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/SendTraceDialog.h"
#include "machineroads/upload/ScanData.h"
#include "model/board/Board.h"
#include "views/gl/GlApi.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QFileInfo>
#include <QMetaMethod>

#include <cmath>

namespace {

// Looks texts up in the MainForm context for the free code and WindowQuestions. Inside the methods
// of MachineRoads a plain tr is the QObject member instead, since a member hides a namespace
// function, so the same words there belong to another translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainForm", text);
}

// Stored untranslated; mountReading passes it through MachineRoads::tr when the box is shown, so
// it follows the language in use at that moment.
const char* const kNotInitialised = "The flash device could not be initialized.  Please ensure that\nthe flash writer "
                                    "is connected to your computer and a card is\nfirmly inserted.";

} // namespace

// The program's boxes and dialogs behind the card roads. The progress
// window shows only when the road says so, after its questions: it is
// window-modal, and shown over a question it would take the question's
// input (ProgressWindow).
class WindowQuestions : public UploadQuestions
{
public:
    // A range of 0 to 0 gives a busy indicator until setProgress supplies a real total. The
    // window's parent is the main window, but its life is that of this object, so leaving a
    // command also takes the progress window away.
    WindowQuestions(MachineRoads& roads, const QString& caption)
        : m_roads(roads), m_progress(QString(), QString(), 0, 0, roads.m_window)
    {
        m_progress.setObjectName(QStringLiteral("cardProgress"));
        m_progress.setWindowTitle(caption);
        m_progress.setWindowModality(Qt::WindowModal);
        // There is no way to cancel from this window; card work that uses it runs until it ends or
        // a question stops it.
        m_progress.setCancelButton(nullptr);
        // Without these two, reaching the maximum would reset and hide the window between two
        // steps of the same job. It goes away only through hideProgress or with this object.
        m_progress.setAutoReset(false);
        m_progress.setAutoClose(false);
    }

    // Mounts the card behind the progress window; a card that cannot be
    // read is said in an error box.
    bool mountReading()
    {
        // The label is set before the window is shown, so it never appears with the empty text it
        // was built with.
        setProgressLabel(MachineRoads::tr("Reading memory card... please wait"));
        showProgress();
        if (mountCard(*this))
            return true;
        // Hidden first because the window is modal and would hold back input from the error box.
        hideProgress();
        QelMessageBox::critical(m_roads.m_window, MachineRoads::tr("Flash Error"), MachineRoads::tr(kNotInitialised));
        return false;
    }

    void showProgress() override
    {
        // The card work that follows runs on this same thread, so events are handled here to get
        // the window painted before it blocks.
        m_progress.show();
        QApplication::processEvents();
    }
    void hideProgress() override { m_progress.hide(); }
    void setProgressLabel(const QString& label) override
    {
        m_progress.setLabelText(label);
        QApplication::processEvents();
    }
    void setProgress(int done, int total) override
    {
        // The maximum goes first: a value above the old maximum would not be taken, and at the
        // start that maximum is 0.
        m_progress.setMaximum(total);
        m_progress.setValue(done);
        QApplication::processEvents();
    }
    MountAnswer mountFailed(bool corrupted) override
    {
        // A corrupted card gets a third choice, Format. The default button is number 1, Retry, so
        // that pressing Enter does not erase the card. An answer other than 0 or 1 counts as
        // Cancel.
        if (corrupted) {
            const int a = QelMessageBox::critical(
                m_roads.m_window, tr("Flash Error"),
                tr("The memory card is corrupted or could not be read.  You may\ntry removing and re-inserting the card "
                   "and clicking Retry, or\nclick Format to reformat the memory card.  Reformatting will\nerase all "
                   "projects from the card.\n\nIf this problem persists even after a format, please contact\n"
                   "Tessellan for further instructions or to receive a replacement\nmemory card."),
                tr("Format"), tr("Retry"), tr("Cancel"), 1, -1);
            return a == 0 ? MountFormat : (a == 1 ? MountRetry : MountCancel);
        }
        // Here the buttons are numbered differently: Retry is 0 and also the default, and whatever
        // else comes back is Cancel.
        const int a = QelMessageBox::critical(
            m_roads.m_window, tr("Flash Error"),
            tr("The flash device could not be initialized.  Please ensure that\nthe flash writer is connected to "
               "your computer and a card is\nfirmly inserted.  You can also try removing and re-inserting the\ncard "
               "before clicking Retry."),
            tr("Retry"), tr("Cancel"), QString(), 0, -1);
        return a == 0 ? MountRetry : MountCancel;
    }
    TraceAnswer tracesFound() override
    {
        // The default is button 0, View/Send, and Escape gives 2, Ignore. Nothing is deleted
        // unless Delete All is pressed, as that is the only way to get answer 1.
        const int a = QelMessageBox::information(
            m_roads.m_window, tr("Machine Error Trace"),
            tr("<p>The Tessellan machine has recorded some information about recent errors onto your memory card.  "
               "This debug information can either be sent to the Tessellan team for analysis or deleted to reclaim "
               "space on your memory card.  These errors are used by the development team.</p><p><b>Please contact "
               "Tessellan Support if you require assistance; Tessellan will NOT contact you automatically.</b></p>"),
            tr("View/Send Errors"), tr("Delete All"), tr("Ignore For Now"), 0, 2);
        return a == 0 ? TracesSend : (a == 1 ? TracesDeleteAll : TracesIgnore);
    }
    bool chooseTraces(QString* notes) override
    {
        FlashDialog dialog(0, m_roads.m_window);
        dialog.setWindowTitle(tr("Machine Errors"));
        dialog.setType('l');
        dialog.reloadFiles();
        // A QPointer, so it goes back to null by itself when this stack dialog is destroyed at the
        // end of the method.
        m_roads.m_dialog = &dialog;
        emit m_roads.dialogShown(&dialog);
        // The result is held while the notes are copied out, and they are copied on Cancel too;
        // the caller has to look at the return value.
        const bool ok = dialog.exec() == QDialog::Accepted;
        *notes = dialog.notes();
        return ok;
    }
    bool sendTrace(int address, const file_info& info, const QString& notes) override
    {
        SendTraceDialog dialog(m_roads.m_window);
        dialog.setFile(address, info);
        dialog.setNotes(notes);
        emit m_roads.dialogShown(&dialog);
        // Accepted alone is not enough: the sender must also report error 0 for the trace to count
        // as sent.
        return dialog.exec() == QDialog::Accepted && dialog.sender().error() == 0;
    }
    bool offerFirmware(const QString& card, const QString& mine) override
    {
        // Only button 0, Yes, gives true. It is the default, so Enter accepts the new firmware.
        return QelMessageBox::question(m_roads.m_window, tr("New Control Code"),
                                       tr("An updated version of the Tessellan machine's\ncontrol logic is available "
                                          "for upload.  Would\nyou like to apply it?\n\nYour current version is: "
                                          "%1\nThe new version is: %2\n")
                                           .arg(card, mine),
                                       tr("Yes"), tr("No"), QString(), 0, -1)
               == 0;
    }
    int burnFirmware(const QString& name, const QString& path) override { return m_roads.flashBurn(name, path); }
    bool message(Severity severity, const QString& caption, const QString& text, bool okCancel) override
    {
        // With okCancel false the button texts stay empty and the box has no Cancel to choose.
        // With it true, Enter gives OK (0) and Escape gives Cancel (1), so true means that OK was
        // chosen.
        const QString ok = okCancel ? tr("OK") : QString();
        const QString cancel = okCancel ? tr("Cancel") : QString();
        int a = 0;
        switch (severity) {
        case Information:
            a = QelMessageBox::information(m_roads.m_window, caption, text, ok, cancel, QString(), 0, okCancel ? 1 : -1);
            break;
        case Warning:
            a = QelMessageBox::warning(m_roads.m_window, caption, text, ok, cancel, QString(), 0, okCancel ? 1 : -1);
            break;
        case Critical:
            a = QelMessageBox::critical(m_roads.m_window, caption, text, ok, cancel, QString(), 0, okCancel ? 1 : -1);
            break;
        }
        return a == 0;
    }
    void checkFirmwareAndTraces() override
    {
        // Lets the label the caller has just set be drawn before the checks keep this thread busy.
        // The firmware is dealt with first, then the traces.
        QApplication::processEvents();
        checkFirmware(*this, ChooseFirmwareDialog::defaultImage());
        checkForTraceFiles(*this);
    }
    // Fills in the request from the upload dialog. On Cancel it returns false and leaves the
    // request and the two members below as they were.
    bool chooseUpload(UploadRequest& r) override
    {
        FlashDialog dialog(r.size, m_roads.m_window);
        dialog.nameBox->setText(r.name);
        dialog.setType('9');
        dialog.configDisplay(DisplayType::Upload);
        // The first index is the wood type and the second the quality, the order in which the
        // estimate is looked up below. All eight times must be in place before testTimes examines
        // them.
        for (int w = 0; w < 2; ++w)
            for (int q = 0; q < 4; ++q)
                dialog.setTime(w, q, int(r.times[w][q]));
        dialog.testTimes();
        dialog.reloadFiles();
        m_roads.m_dialog = &dialog;
        emit m_roads.dialogShown(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        r.chosenName = dialog.nameBox->text();
        r.quality = dialog.qualityBox->currentIndex();
        // A combo box without a selection gives -1, which becomes wood type 0. The quality is
        // passed on unclamped.
        r.wood = std::max(dialog.woodTypeBox->currentIndex(), 0);
        // The address of a card file the user agreed to overwrite, or 0. Nothing is deleted here;
        // that is for the caller once the new file is written.
        r.replaceAddress = dialog.replaceAddress();
        chosenName = r.chosenName;
        // Guards the table of 2 by 4 times. Wood 1 with quality 2 takes r.times[1][2]; a quality
        // of -1 leaves the estimate at -1, which programWritten passes on as none.
        if (r.wood >= 0 && r.wood < 2 && r.quality >= 0 && r.quality < 4)
            estimate = int(r.times[r.wood][r.quality]);
        return true;
    }

    // What the user chose in the upload dialog, for the word that it was
    // written.
    QString chosenName;
    // In seconds; -1 means that there is no estimate.
    int estimate = -1;

private:
    MachineRoads& m_roads;
    ProgressWindow m_progress;
};

MachineRoads::MachineRoads(QWidget* window) : QObject(window), m_window(window)
{
}

// Wraps the board for the upload road and hands it to the overload below. The wrapper lives on the
// stack, which is enough because the upload has ended when that call returns.
void MachineRoads::fileUpload(Board* board, const QString& path)
{
    if (!board)
        return;
    ModelUploadBoard source(*board, path);
    fileUpload(source);
}

void MachineRoads::fileUpload(UploadBoard& board)
{
    WindowQuestions q(*this, tr("Upload Project"));
    // chosenName and estimate were filled in by chooseUpload during this call, so they are read
    // only after it, and only when the program was really written.
    if (uploadBoard(board, q) == UploadOutcome::Written)
        emit programWritten(q.chosenName, q.estimate);
}

void MachineRoads::fileFlashManager()
{
    WindowQuestions q(*this, tr("Flash Manager"));
    q.setProgressLabel(tr("Accessing memory card... please wait"));
    q.showProgress();
    // Nothing was mounted, so there is nothing to unmount; the progress window goes with q.
    if (!mountCard(q))
        return;
    q.setProgressLabel(tr("Checking firmware... please wait"));
    q.checkFirmwareAndTraces();
    q.hideProgress();
    {
        // The dialog has a block of its own so that it is destroyed before the card is unmounted,
        // as it needs the card while it lives.
        FlashDialog dialog(0, m_window);
        dialog.reloadFiles();
        dialog.setType('9');
        dialog.configDisplay(DisplayType::Manage);
        // The manager stays open during a scan download, so the card is still mounted when
        // scanDownload reads from it.
        connect(&dialog, &FlashDialog::scanDownloadRequested, this, [this](int a) { scanDownload(a, false); });
        m_dialog = &dialog;
        emit dialogShown(&dialog);
        dialog.exec();
    }
    unmountCard();
}

void MachineRoads::fileDownload(bool editor)
{
    WindowQuestions q(*this, tr("Accessing Flash Card"));
    if (!q.mountReading())
        return;
    q.setProgressLabel(tr("Checking firmware... please wait"));
    q.checkFirmwareAndTraces();
    q.hideProgress();
    {
        FlashDialog dialog(0, m_window);
        dialog.setType('S');
        dialog.configDisplay(DisplayType::Download);
        dialog.reloadFiles();
        m_dialog = &dialog;
        emit dialogShown(&dialog);
        // The scan is read inside the block, before unmountCard, because the address means
        // something only while the card is mounted.
        if (dialog.exec() == QDialog::Accepted)
            scanDownload(dialog.selectedFile(), editor);
    }
    unmountCard();
}

// Reads the scan at this address and emits it as a pattern. The card must already be mounted, and
// it is left mounted for the caller. Address 0 stands for no file and returns false without a box.
bool MachineRoads::scanDownload(int address, bool editor)
{
    if (address == 0)
        return false;
    ProgressWindow progress(QStringLiteral("Reading memory card... please wait"), QString(), 0, 0, m_window);
    progress.setObjectName(QStringLiteral("scanProgress"));
    progress.setWindowTitle(QStringLiteral("Accessing Flash Card"));
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    QApplication::processEvents();
    ScanData scan;
    const bool ok = scan.read(address, true);
    // Hidden before the outcome is known, so that neither the error box nor whatever the signal
    // opens has to compete with a modal window.
    progress.hide();
    if (!ok) {
        QelMessageBox::critical(m_window, QStringLiteral("Read Error"),
                                QStringLiteral("The scan data could not be read from the memory card, or is "
                                               "corrupted or in an unrecognized format."));
        return false;
    }
    emit patternDownloaded(Pattern(scan.pattern), editor);
    return true;
}

void MachineRoads::fileDownloadFromDisk()
{
    const QString path = chooseFileToOpen(m_window, tr("Download Scan"),
                                          QelSettings().getLastDir(QelSettings::FileArtwork), tr("All Files (*.*);;"));
    // An empty path means that the file choice was cancelled.
    if (!path.isEmpty())
        scanDownload(path);
}

// The same for a scan in a disk file. No card is involved, and the pattern editor is never forced.
bool MachineRoads::scanDownload(const QString& path)
{
    ScanData scan;
    if (!scan.read(path, true)) {
        QelMessageBox::critical(m_window, QStringLiteral("Read Error"),
                                QStringLiteral("The scan data is corrupted or in an unrecognized format."));
        return false;
    }
    emit patternDownloaded(Pattern(scan.pattern), false);
    return true;
}

int MachineRoads::flashBurn(const QString& name, const QString& path)
{
    // Returns 0 when the burn succeeded, which is what flashControl tests for.
    return ChooseFirmwareDialog::flashBurn(m_window, name, path, false);
}

void MachineRoads::flashControl()
{
    // Opens the device directly rather than through mountCard. After a failure here there is
    // nothing to close.
    if (FLS_init(0) != 0) {
        QelMessageBox::critical(m_window, tr("Flash Error"), tr("The flash device could not be initialized."));
        return;
    }
    QString path = chooseFileToOpen(m_window, tr("Select Control Image"), QString(), tr("DUZ File (*.duz *.s19)"));
    if (!path.isEmpty()) {
        // The extension is added only to a name that has none and does not exist as typed:
        // "control" becomes "control.duz", while "control.s19" and an existing file without an
        // extension are left alone.
        if (!QFileInfo::exists(path) && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".duz");
        // The second test turns away a directory, which can be readable too.
        if (!QFileInfo(path).isReadable() || !QFileInfo(path).isFile()) {
            QelMessageBox::critical(m_window, tr("Could Not Open File"), path + tr(": Open Failed"));
        } else if (flashBurn(path, path) == 0) {
            QelMessageBox::information(m_window, tr("Operation Succeeded"), tr("The flash operation succeeded!"));
        }
    }
    // Reached after a cancelled choice, an unreadable file and a burn of either outcome, so the
    // device opened above is closed each time.
    FLS_close();
    saveEmulatedCard();
}

bool MachineRoads::turnedScan(const ScanData& scan, Pattern* out, QString* error)
{
    const int rows = scan.rows, perRow = scan.perRow;
    // Inches to cells at 128 per inch, with the fraction cut off: an extent of 10.5 gives 1344
    // cells. importVezozOvEridFile sizes its board with the same expressions, so relief and board
    // agree.
    const int length = int(128.0f * scan.xExtent), width = int(128.0f * scan.yExtent);
    // The scan's sizes come from the card: a board that size must be one
    // the program can make (and hold in memory).
    const QString refused = Board::checkSize(128, length, width, 128);
    // A null string from checkSize means that the size is accepted. The depth passed to it was a
    // fixed 128 cells; the depth the user picks is checked later by importVezozOvEridFile.
    if (!scan.pattern.data || !scan.pattern.data->hasSamples() || !refused.isNull() || length <= 0 || width <= 0) {
        *error = refused.isNull() ? QStringLiteral("The scan holds no readings.") : refused;
        return false;
    }
    std::vector<uint16_t> turned(size_t(rows) * size_t(perRow));
    const uint16_t* from = scan.pattern.data->heights.get();
    // A quarter turn clockwise: the scan's rows become columns, the last row first. With rows 2
    // and perRow 3, the readings a b c / d e f become d a / e b / f c.
    for (int j = 0; j < perRow; ++j)
        for (int i = 0; i < rows; ++i)
            turned[size_t(j) * size_t(rows) + size_t(i)] = from[size_t(rows - 1 - i) * size_t(perRow) + size_t(j)];
    // The turned grid is rows wide and perRow high, so the two counts change places here against
    // the scan's own layout.
    Pattern p(QStringLiteral("scan"), rows, perRow, turned.data());
    *out = p.scaleToSize(length, width);
    // p was built from the heights alone, so the rise is carried over by hand; the importer takes
    // its first depth from it.
    if (out->data)
        out->data->rise = scan.pattern.data->rise;
    return bool(out->data);
}

void MachineRoads::importVezozOvEridFile()
{
    WindowQuestions q(*this, tr("Accessing Flash Card"));
    if (!q.mountReading())
        return;
    QApplication::processEvents();
    q.hideProgress();
    // Stays 0 when the dialog is cancelled or no file is selected; both end in the early unmount
    // below.
    int address = 0;
    {
        FlashDialog dialog(0, m_window);
        dialog.setType('S');
        dialog.configDisplay(DisplayType::Download);
        dialog.reloadFiles();
        m_dialog = &dialog;
        emit dialogShown(&dialog);
        if (dialog.exec() == QDialog::Accepted)
            address = dialog.selectedFile();
    }
    if (address == 0) {
        unmountCard();
        return;
    }
    // Kept while the boxes and the dialog below ask: it shows only here.
    ProgressWindow progress(QStringLiteral("Reading memory card... please wait"), tr("Cancel"), 0, 100, m_window);
    progress.setObjectName(QStringLiteral("scanProgress"));
    progress.setWindowTitle(QStringLiteral("Accessing Flash Card"));
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    QApplication::processEvents();
    ScanData scan;
    // The callback runs during the read. Handling events in it keeps the Cancel button working,
    // and returning false asks the read to stop.
    const bool ok = scan.read(address, true, [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.hide();
    QApplication::processEvents();
    // The card is not needed from here on: the scan is in memory. Unmounting now covers all the
    // returns below.
    unmountCard();
    // Tested before ok, so that a read the user stopped is not reported as a read error.
    if (scan.cancelled)
        return;
    if (!ok) {
        QelMessageBox::critical(m_window, QStringLiteral("Read Error"),
                                QStringLiteral("The scan data could not be read from the memory card, or is "
                                               "corrupted or in an unrecognized format."));
        return;
    }
    // Only all three being 0 counts as a missing reference; a single coordinate may be 0.
    if (scan.refX == 0 && scan.refY == 0 && scan.refZ == 0) {
        QelMessageBox::critical(m_window, QStringLiteral("Error"),
                                QStringLiteral("The scan data does not contain a valid Reference Point"));
        return;
    }
    Pattern relief;
    QString error;
    if (!turnedScan(scan, &relief, &error)) {
        QelMessageBox::critical(m_window, QStringLiteral("Error"), error);
        return;
    }
    VezozOvEridDialog dialog(m_window, relief, glApi ? glApi() : std::unique_ptr<GlApi>());
    dialog.setWidthLabel(scan.xExtent);
    dialog.setHeightLabel(scan.yExtent);
    // The depth starts at the scan's rise rounded to the nearest 1/128 inch: 0.3 is 38.4 steps, so
    // it becomes 38/128, or 0.296875.
    dialog.setDepth(std::round(double(relief.data->rise) * 128.0) / 128.0);
    emit dialogShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double depth = dialog.depth();
    // Checked again because the depth is now the user's. It is rounded to whole cells, 0.75 giving
    // 96, while the extents are cut off as in turnedScan.
    const QString refused
        = Board::checkSize(128, int(128.0f * scan.xExtent), int(128.0f * scan.yExtent), int(128.0 * depth + 0.5));
    if (!refused.isNull()) {
        QelMessageBox::critical(m_window, QStringLiteral("Error"), refused);
        return;
    }
    auto* board = new Board(128, int(128.0f * scan.xExtent), int(128.0f * scan.yExtent), int(128.0 * depth + 0.5),
                            MeasureSystem(0), QString());
    board->scanBoard = true;
    board->scanReference[0] = scan.refX;
    board->scanReference[1] = scan.refY;
    board->scanReference[2] = scan.refZ;
    board->scanFilterSteps = dialog.filterSteps();
    board->conformToScan = dialog.conform();
    // The board keeps both the unsmoothed relief and the dialog's smoothed one, next to the filter
    // steps chosen there.
    board->scanSource = relief;
    board->scanPattern = dialog.smoothedPattern;
    // The receiver of boardCreated takes the board over. With nobody connected it would have no
    // owner, so it is deleted here.
    if (!isSignalConnected(QMetaMethod::fromSignal(&MachineRoads::boardCreated))) {
        delete board;
        return;
    }
    emit boardCreated(board);
}
