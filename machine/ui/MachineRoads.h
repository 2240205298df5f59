#pragma once
// The main window's card commands: upload a board, the card manager, scan
// download from the card or from disk, and burning any firmware image. Each
// mounts the card itself, asks through the program's message boxes and
// unmounts before it returns.
#include "machine/upload/UploadRoad.h"
#include "relief/pattern/Pattern.h"

#include <QObject>
#include <QPointer>

class Board;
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
    // Called with each dialog right before it runs (tests take screenshots).
    void dialogShown(QWidget* dialog);

private:
    friend class WindowQuestions;
    QWidget* m_window;
    QPointer<FlashDialog> m_dialog;
};
