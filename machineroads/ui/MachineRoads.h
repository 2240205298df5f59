#pragma once
// The main window's card commands: upload a board, the card manager, scan
// download from the card or from disk, and burning any firmware image. Each
// mounts the card itself, asks through the program's message boxes and
// unmounts before it returns.
#include "machineroads/upload/UploadRoad.h"
#include "relief/pattern/Pattern.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class Board;
class GlApi;
class ScanData;
class QWidget;
class FlashDialog;

class MachineRoads : public QObject
{
    Q_OBJECT
public:
    explicit MachineRoads(QWidget* window);

    // The upload road for a board and its project file's path (null when
    // never saved).
    void fileUpload(Board* board, const QString& path);
    void fileUpload(UploadBoard& board);
    // The card manager.
    void fileFlashManager();
    // Picks a scan on the card and opens it; editor forces the pattern editor.
    void fileDownload(bool editor = false);
    bool scanDownload(int address, bool editor);
    void fileDownloadFromDisk();
    bool scanDownload(const QString& path);
    // Makes a carve-on-scan board from a scan on the card.
    void importVezozOvEridFile();
    // The carve-on-scan preview's drawing interface (tests); unset, the
    // real one.
    std::function<std::unique_ptr<GlApi>()> glApi;
    // The relief of a scan turned by a quarter and scaled to 128 cells per
    // inch; false with the reason when its size is not a board's.
    static bool turnedScan(const ScanData& scan, Pattern* out, QString* error);

    // Burns an image file of the user's choice with the programmer opened
    // for this alone.
    void flashControl();
    // Burns an image with the main window's failure text.
    int flashBurn(const QString& name, const QString& path);

    // The dialog currently open (tests).
    FlashDialog* openDialog() const { return m_dialog; }

signals:
    // A scan read as a relief: the main window opens it (the pattern editor
    // when `editor`, else its usual place for patterns).
    void patternDownloaded(const Pattern& pattern, bool editor);
    // A carve-on-scan board made from a scan; the receiver takes it over.
    void boardCreated(Board* board);
    // Called with each dialog right before it runs (tests take screenshots).
    void dialogShown(QWidget* dialog);
    // An upload wrote its program to the card under `name`; `seconds` is
    // the estimate for the quality chosen (-1: none).
    void programWritten(const QString& name, int seconds);

private:
    friend class WindowQuestions;
    QWidget* m_window;
    QPointer<FlashDialog> m_dialog;
};
