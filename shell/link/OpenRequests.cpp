/*
 * Carries out what another start of the program hands over: opening files, installing collections,
 * burning a firmware image or converting a pattern. The request handler picks the action from the
 * mode number and remembers the last file that opened, until the notification that follows shows
 * it. A burn passes through a question to the user, the mount of the card, then the installed
 * burner or the plain one, and the unmount. A separate hook makes the request queue refuse work
 * while the program is quitting.
 */
#include "shell/link/OpenRequests.h"
#include "foundation/messages/Notice.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "machine/card/Firmware.h"
#include "machine/card/FlashFs.h"
#include "relief/pattern/Pattern.h"
#include "shell/core/link/IpcProtocol.h"
#include "shell/core/startup/CollectionInstall.h"
#include "widgets/ProgressDialog.h"
#include "shell/window/ShellWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QtDebug>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

// Empty until setFirmwareBurner is called; an empty std::function tests false, and
// burnChosenFirmware then uses plainBurn.
FirmwareBurner g_burner;

QWidget* mainWindow()
{
    ShellWindow* w = ShellWindow::instance();
    return w ? w->window() : nullptr;
}

void plainBurn(QWidget* parent, const QString& path)
{
    if (path.isEmpty())
        return;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
        QelMessageBox::critical(parent, QObject::tr("Could Not Open File"), path + QObject::tr(": Open Failed"));
        return;
    }
    // firmware_readImage is not told the size of this buffer, so the two must agree on
    // DUZ_IMAGE_AREA. The unique_ptr frees it on the early return too.
    std::unique_ptr<unsigned char[]> image(new unsigned char[DUZ_IMAGE_AREA]);
    const int length = firmware_readImage(file, image.get());
    std::fclose(file);
    // Zero or a negative length means that no image was read; the number is shown in the box as
    // the reason. The file is closed by then on either path.
    if (length <= 0) {
        QelMessageBox::critical(parent, QObject::tr("Unrecognized Format"),
                                QObject::tr("%1: Not a valid machine image file (%2).").arg(path).arg(length));
        return;
    }
    ProgressDialog progress(parent, "burnProgress", true, true);
    progress.setCaption(QObject::tr("Burning Firmware"));
    progress.setTotal(length);
    progress.show();
    // The burn runs on this thread until it ends, so the window can only repaint because the
    // callback handles pending events after each count.
    const int result = firmware_burn(image.get(), length, [&](int done, int) {
        progress.setCount(done);
        QCoreApplication::processEvents();
    });
    progress.hide();
    if (result != 0)
        QelMessageBox::critical(parent, QObject::tr("Operation Failed"),
                                QObject::tr("The flash operation failed with error code %1.\nPlease verify the "
                                            "Programmer is plugged-in and the Memory Card is inserted")
                                    .arg(result));
}

void convertPattern(const QString& from, const QString& to)
{
    // The readers' questions (a vector pattern's unknown bit) are asked
    // before anything is written; a different answer reads it again.
    Pattern pattern;
    bool read = false;
    Answers answers;
    const Notices warnings = readAsking(mainWindow(), answers, [&](const Answers& given) {
        Notices met;
        // This may run more than once: pattern and notices start afresh each time, so that nothing
        // of an earlier reading stays, and `read` tells how the last one ended.
        pattern = Pattern();
        read = pattern.load(from, true, given, &met);
        return met;
    });
    for (const Notice& n : warnings)
        showNotice(n, mainWindow());
    if (!read) {
        QelMessageBox::critical(nullptr, QObject::tr("Failed"), QObject::tr("Read of %1 failed.").arg(from));
        return;
    }
    // Never over the input, and only onto a plain file.
    const QFileInfo in(from), out(to);
    // Canonical paths see through links, so an output that is a link to the input counts as the
    // same file. They are empty for a file that does not exist, hence the test for existence
    // first. The save below runs only when both checks pass.
    const bool sameFile = out.exists() && in.canonicalFilePath() == out.canonicalFilePath();
    if (sameFile || (out.exists() && !out.isFile()) || !pattern.save(to))
        QelMessageBox::critical(nullptr, QObject::tr("Failed"), QObject::tr("Save to %1 failed.").arg(to));
}

} // namespace

void ShellRequestHandler::processIpcOpenRequest(unsigned mode, const QStringList& files)
{
    qDebug("processIpcOpenRequest: called with mode: %u", mode);
    ShellWindow* w = ShellWindow::instance();
    // The number comes from outside and may match no mode; such a value ends in the default
    // branch.
    switch (IpcMode(mode)) {
    // Only a file that did open is remembered: if the first of two opens and the second fails,
    // userNotify shows the first.
    case IpcMode::Open:
        if (w)
            for (const QString& f : files)
                if (w->fileOpen(f, false))
                    m_lastOpened = f;
        break;
    case IpcMode::Install:
        // The result is not needed: a file that is no collection is skipped, and the rest are
        // still tried.
        for (const QString& f : files)
            importCollection(f);
        break;
    case IpcMode::Firmware: {
        // Another start asks for this; the user says whether it happens.
        const QString image = files.value(0);
        const int answer = QelMessageBox::question(
            mainWindow(), QObject::tr("Burn Firmware"),
            QObject::tr("Another start of the program asks to burn the firmware image\n%1\nonto the memory "
                        "card. Burn it now?")
                .arg(image.isEmpty() ? QObject::tr("(none named)") : image),
            QObject::tr("Burn"), QObject::tr("Cancel"), QString(), 1, 1);
        // Button 0 is "Burn"; any other answer counts as declined.
        if (answer == 0)
            burnFirmwareOnCard(image);
        else
            qDebug("processIpcOpenRequest: firmware burning declined.");
        break;
    }
    case IpcMode::ConvertPattern:
        if (files.size() == 2)
            convertPattern(files[0], files[1]);
        break;
    case IpcMode::Compile:
        // Starts of this build never send it (they refuse a compile while
        // an instance runs, and say so themselves); an older start may.
        qDebug("processIpcOpenRequest: a compile request (-t) from another start is not carried out.");
        break;
    default:
        qDebug("processIpcOpenRequest: invalid mode.");
        break;
    }
}

void ShellRequestHandler::userNotify()
{
    // Taken and cleared before the window is looked for, so a path is shown at most once and never
    // by a later, unrelated notification.
    const QString opened = std::exchange(m_lastOpened, QString());
    ShellWindow* w = ShellWindow::instance();
    if (!w)
        return;
    w->userNotify();
    if (!opened.isEmpty())
        w->showHandedOver(opened);
}

bool importCollection(const QString& path)
{
    const CollectionInstall r = installCollection(path, QelSettings::libraryDir());
    if (!r.isCollection)
        return false;
    // True is returned even when the copy failed, because the file was recognised as a collection
    // and the user has been told. Only a null error means success.
    if (!r.error.isNull()) {
        QelMessageBox::critical(mainWindow(), QObject::tr("Import Failed"),
                                QObject::tr("The collection import failed due to the following error:\n") + r.error);
        return true;
    }
    qDebug("importCollection: installed %s as %s", qPrintable(path), qPrintable(r.target));
    if (ShellWindow* w = ShellWindow::instance())
        w->rescanPatternLibrary();
    return true;
}

void setFirmwareBurner(FirmwareBurner burner)
{
    g_burner = std::move(burner);
}

void burnChosenFirmware(QWidget* parent, const QString& path)
{
    if (g_burner)
        g_burner(parent, path);
    else
        plainBurn(parent, path);
}

void burnFirmwareOnCard(const QString& path)
{
    // A failed mount returns without the unmount, which belongs to a successful mount only.
    if (flash_mount() != 0) {
        QelMessageBox::critical(nullptr, QObject::tr("Flash Error"),
                                QObject::tr("Please verify that the flash programmer is connected\nand the memory "
                                            "card is inserted\n"));
        return;
    }
    burnChosenFirmware(nullptr, path);
    flash_unmount();
}

void refuseHandOversWhileQuitting(IpcRequestQueue* queue)
{
    // Kept between calls so that a new call replaces the earlier connection; disconnecting it
    // while still empty does nothing.
    static QMetaObject::Connection ending;
    QObject::disconnect(ending);
    if (!queue) {
        ShellWindow::setQuitListener(nullptr);
        return;
    }
    // The listener holds a bare pointer, so this function must be called with null before the
    // queue is destroyed. When `underWay` is false, the queue takes requests again. The connection
    // below has the queue as its context object, and Qt drops it together with the queue.
    ShellWindow::setQuitListener([queue](bool underWay) { queue->setRefusing(underWay); });
    // The last window closed (by the main window's close or any other): the
    // event loop ends, and a request taken now would open into nothing.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        ending = QObject::connect(app, &QGuiApplication::lastWindowClosed, queue,
                                  [queue] { queue->setRefusing(true); });
}
