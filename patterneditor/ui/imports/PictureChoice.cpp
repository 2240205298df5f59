/*
 * Asks for a picture file, reads it and hands back the image, or a null one when the user cancels
 * or the file cannot be read.
 */
#include "patterneditor/ui/imports/PictureChoice.h"

#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "patterneditor/imports/ImageRelief.h"

#include <QCoreApplication>
#include <QFileInfo>

QImage choosePicture(QWidget* parent, QString* path)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("PictureChoice", text); };
    QelSettings settings;
    const QString chosen = chooseFileToOpen(parent, tr("Import Image"), settings.getLastDir(QelSettings::FileImage),
        tr("Images (*.bmp *.jpg *.jpeg *.png *.mng *.gif *.xpm);;All Files (*)"));
    // Set before the checks below, so the caller gets an empty path after a cancel, and the file's
    // path even when reading it fails.
    if (path)
        *path = chosen;
    if (chosen.isEmpty())
        return QImage();
    QString why;
    const QImage image = ImageRelief::readPicture(chosen, &why);
    if (image.isNull()) {
        QelMessageBox::warning(parent, tr("Format Error"), why);
        return QImage();
    }
    // Reached only after a good read, so a failed choice does not change the remembered folder.
    settings.setLastFile(QFileInfo(chosen), QelSettings::FileImage);
    return image;
}
