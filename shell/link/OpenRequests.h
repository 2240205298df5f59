#pragma once
// What the running instance does with a request handed over by a later
// start (and what start-up's one-shot modes share with it): open files,
// install collections, burn firmware, convert a pattern.
#include "shell/core/link/IpcRequestQueue.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Carries out requests through the main window (ShellWindow::instance()).
class ShellRequestHandler : public IpcRequestHandler
{
public:
    void processIpcOpenRequest(unsigned mode, const QStringList& files) override;
    // Raises the window, then the one showing the last file an open
    // request opened.
    void userNotify() override;

private:
    QString m_lastOpened;
};

// Has `queue` refuse hand-overs while the main window's quit is under way
// (ShellWindow::quitUnderWay) and once the application's last window has
// closed (the program is ending); null stops that.
void refuseHandOversWhileQuitting(IpcRequestQueue* queue);

// Installs a collection into the library folder; false only when the file
// is no collection. A failed copy is shown ("Import Failed").
bool importCollection(const QString& path);

// Burns a firmware image file onto the mounted memory card. The memory-card
// dialogs install their own burner (which can also make the image the
// default); until then a plain burn with a progress window serves.
using FirmwareBurner = std::function<void(QWidget* parent, const QString& path)>;
void setFirmwareBurner(FirmwareBurner burner);
void burnChosenFirmware(QWidget* parent, const QString& path);
// Mounts the card, burns the image (an empty path burns nothing) and
// unmounts; "Flash Error" when the card cannot be reached.
void burnFirmwareOnCard(const QString& path);
