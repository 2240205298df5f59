/*
 * Reads firmware image headers to label two versions and carries out the burn, either from the
 * dialog's buttons or through static calls that need no dialog. The constructor builds the widgets
 * and then fills both version labels, so the card has to be mounted before the dialog is created.
 * The buttons lead to flashBurn(), directly for the default image and through burnChosenFirmware()
 * for a picked file. What counts as the default image is shared by the whole program through one
 * static path, and burnChosenFirmware() may replace the file at that path, putting the old one
 * back if the burn fails.
 */
#include "machineroads/ui/ChooseFirmwareDialog.h"

#include "machine/card/Firmware.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/ui/FileChoice.h"
#include "foundation/ui/ProgressWindow.h"
#include "foundation/runtime/Util.h"
#include "machineroads/upload/CardRoads.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

// Overrides the default image path for the whole process; while it is empty, defaultImage() falls
// back to defaultFirmwarePath().
QString s_default;

// Reads an image file's header: false when it is not an image.
bool imageInfo(const QString& path, duz_info* info)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return false;
    // The buffer and the read limit are the same constant, so a longer file cannot run past the
    // end.
    std::vector<unsigned char> buffer(DUZ_IMAGE_AREA);
    const int n = duz_read(f, buffer.data(), DUZ_IMAGE_AREA);
    std::fclose(f);
    // An empty or unreadable file fails on n before its bytes are parsed. Callers may use info
    // only when this returns true, because it is left unset on the early return.
    return n > 0 && duz_buf_info(buffer.data(), n, info) == 0;
}

} // namespace

QString ChooseFirmwareDialog::defaultImage()
{
    return s_default.isEmpty() ? defaultFirmwarePath() : s_default;
}

void ChooseFirmwareDialog::setDefaultImage(const QString& path)
{
    s_default = path;
}

ChooseFirmwareDialog::ChooseFirmwareDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Choose Firmware Dialog"));
    setSizeGripEnabled(true);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Choose Firmware"), this);
    auto* inner = new QVBoxLayout(group);
    auto* text = new QLabel(tr("Please choose if you would like to flash your memory card with the latest firmware, "
                               "or if you want to choose the version to use."),
                            group);
    QFont arial(QStringLiteral("Arial"), 10);
    text->setFont(arial);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    inner->addWidget(text);
    auto* versions = new QHBoxLayout;
    versions->addSpacing(40);
    auto* defaultLabel = new QLabel(tr("Default Firmware Version"), group);
    releaseVersionLabel = new QLabel(QStringLiteral("x.xxx.xxxxx"), group);
    auto* installedLabel = new QLabel(tr("Installed Firmware Version"), group);
    currentFlashVersionLabel = new QLabel(QStringLiteral("x.xxx.xxxxx"), group);
    // The x.xxx.xxxxx texts are placeholders, replaced at the end of the constructor before the
    // dialog can be seen.
    for (QLabel* l : {releaseVersionLabel, currentFlashVersionLabel}) {
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        l->setAlignment(Qt::AlignCenter);
    }
    versions->addWidget(defaultLabel);
    versions->addWidget(releaseVersionLabel);
    versions->addStretch();
    versions->addWidget(installedLabel);
    versions->addWidget(currentFlashVersionLabel);
    versions->addSpacing(40);
    inner->addLayout(versions);
    auto* buttons = new QHBoxLayout;
    latestBtn = new QPushButton(tr("Latest Firmware"), group);
    chooseBtn = new QPushButton(tr("Choose"), group);
    cancelBtn = new QPushButton(tr("&Cancel"), group);
    chooseBtn->setDefault(true);
    buttons->addWidget(latestBtn);
    buttons->addWidget(chooseBtn);
    buttons->addWidget(cancelBtn);
    inner->addLayout(buttons);
    top->addWidget(group);
    resize(QSize(523, 150).expandedTo(minimumSizeHint()));
    connect(latestBtn, &QPushButton::clicked, this, &ChooseFirmwareDialog::burnLatestFirmware);
    connect(chooseBtn, &QPushButton::clicked, this, &ChooseFirmwareDialog::chooseFirmware);
    connect(cancelBtn, &QPushButton::clicked, this, &ChooseFirmwareDialog::cancel);
    // Both calls write to labels created above, so they have to stay after the layout code.
    getReleaseVersion();
    getCurrentFlashVersion();
}

void ChooseFirmwareDialog::getReleaseVersion()
{
    duz_info info;
    // A null info makes the label show the text for an unknown version, here when the default
    // image is absent or is no image.
    releaseVersionLabel->setText(duz_versionLabel(imageInfo(defaultImage(), &info) ? &info : nullptr));
}

void ChooseFirmwareDialog::getCurrentFlashVersion()
{
    duz_info info;
    // The header is read first because it supplies the checksum to compare with; && skips the
    // checksum pass when that fails. Firmware whose contents do not match its header is labelled
    // like unknown firmware, not with the version it claims.
    const bool ok = duz_flash_info(&info) == 0 && duz_flash_cksum(&info) == info.cksum;
    currentFlashVersionLabel->setText(duz_versionLabel(ok ? &info : nullptr));
}

int ChooseFirmwareDialog::flashBurn(QWidget* parent, const QString& name, const QString& path, bool longFailure)
{
    // The buffer covers the whole image area and starts as zeros, while only the first n bytes are
    // handed to the burn.
    std::vector<unsigned char> image(DUZ_IMAGE_AREA, 0);
    // Stays -1 when the file cannot be opened, so that case shares the message and the return
    // value of a file that is no image.
    int n = -1;
    if (FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb")) {
        n = firmware_readImage(f, image.data());
        std::fclose(f);
    }
    if (n <= 0) {
        QelMessageBox::critical(parent, tr("Unrecognized Format"),
                              tr("%1: Not a valid machine image file (%2).").arg(name).arg(n));
        return -1;
    }
    // Alive while the failure box below asks: it shows only here.
    ProgressWindow progress(tr("Flashing Machine Control Logic..."), QString(), 0, n, parent);
    progress.setObjectName(QStringLiteral("burnProgress"));
    progress.setWindowTitle(tr("Flashing Machine Control Logic..."));
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    QApplication::processEvents();
    // The burn runs on this thread, so the callback has to process events itself or the progress
    // window would not repaint. It ignores the total it is given because the window's range is
    // already 0 to n.
    const int rc = firmware_burn(image.data(), n, [&](int done, int) {
        progress.setValue(done);
        QApplication::processEvents();
    });
    // Hidden before the result is looked at, so the failure box does not appear beside a running
    // progress bar.
    progress.hide();
    if (rc != 0) {
        QString text = tr("The flash operation failed with error code %1").arg(rc);
        if (longFailure)
            text += tr(".\nPlease verify the Programmer is plugged-in and the Memory Card is inserted");
        QelMessageBox::critical(parent, tr("Operation Failed"), text);
    }
    QApplication::processEvents();
    return rc;
}

// If either header cannot be read the answer is false, so burnChosenFirmware() skips its question
// and goes straight to the burn.
bool ChooseFirmwareDialog::checkFirmwareVersion(const QString& path)
{
    duz_info chosen, installed;
    if (!imageInfo(path, &chosen) || !imageInfo(defaultImage(), &installed))
        return false;
    return FirmwareVersion::fromWords(chosen.major, chosen.minor)
        .newerThan(FirmwareVersion::fromWords(installed.major, installed.minor));
}

void ChooseFirmwareDialog::burnChosenFirmware(QWidget* parent, const QString& path)
{
    if (path.isEmpty())
        return;
    if (checkFirmwareVersion(path)) {
        // The buttons count from 0: 0 burns without changing the default, 1 also installs the file
        // as the default, and 2 or a negative answer gives up before anything is touched.
        const int answer = QelMessageBox::question(
            parent, tr("Firmware Update"),
            tr("You have chosen \"%1\".  Would you like to make this your default firmware?").arg(path),
            tr("No, thank you"), tr("Yes, make it the default"), tr("Cancel"), 0, 2);
        if (answer == 2 || answer < 0)
            return;
        if (answer == 1) {
            const QString def = defaultImage();
            const QString old = def + QStringLiteral(".old");
            // QFile::rename() does not overwrite an existing file, so a backup left from an
            // earlier run has to go first.
            QFile::remove(old);
            if (!QFile::rename(def, old)) {
                QelMessageBox::critical(parent, tr("Firmware update failed"), tr("Failed to update default firmware"));
                return;
            }
            // fileCopy() returns a null string on success and an error text otherwise.
            const bool copied = fileCopy(path, def).isNull();
            // The burn reads the new default, not the picked file, and is skipped when the copy
            // failed. The backup is dropped only after the card has taken the image.
            if (copied && flashBurn(parent, QStringLiteral("control.duz"), def) == 0) {
                QFile::remove(old);
            } else {
                // Rolls back: the new file has to be removed first, or the rename of the backup
                // onto its name would fail.
                QFile::remove(def);
                QFile::rename(old, def);
            }
            return;
        }
    }
    // Reached for an image that is not newer, or after the answer "No, thank you"; the default
    // file stays as it was. The path doubles as the name in the error text.
    flashBurn(parent, path, path);
}

void ChooseFirmwareDialog::burnLatestFirmware()
{
    if (QFileInfo::exists(defaultImage()))
        flashBurn(this, QStringLiteral("control.duz"), defaultImage());
    accept();
}

void ChooseFirmwareDialog::chooseFirmware()
{
    // A cancelled file choice gives an empty path, which burnChosenFirmware() ignores.
    const QString path = chooseFileToOpen(nullptr, QString(), QStringLiteral("."), QStringLiteral("*.duz"));
    burnChosenFirmware(this, path);
    accept();
}

void ChooseFirmwareDialog::cancel()
{
    reject();
}
