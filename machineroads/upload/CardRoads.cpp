/*
 * Runs the shared steps around a card command, with each decision handed to a CardQuestions
 * object. Mounting comes first, because the directory walks and the firmware check work on a
 * mounted card. The walks pass one address variable to flash_dir again and again, which moves it
 * from file to file. An emulated card can stand in for the programmer: it lives in two file-level
 * variables, is put in place through the transport factory, and is written back to its image on
 * unmount.
 */
#include "machineroads/upload/CardRoads.h"

#include "foundation/settings/QelSettings.h"
#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/Firmware.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>

bool mountCard(CardQuestions& q)
{
    // True while the progress window is hidden by this loop, so that a mount that works the first
    // time does not touch the window and one that works after a question brings it back.
    bool hidden = false;
    for (;;) {
        const int rc = flash_mount();
        if (rc == 0) {
            if (hidden)
                q.showProgress();
            return true;
        }
        q.hideProgress();
        hidden = true;
        const bool corrupted = rc == FLASH_ECORRUPT || rc == FLASH_EDAMAGED || rc == FLASH_EDATA;
        switch (q.mountFailed(corrupted)) {
        case CardQuestions::MountFormat:
            // Format is carried out just for a corrupted card; for any other failure the answer
            // acts as a retry. The result of the format is not looked at here, as the next turn of
            // the loop mounts again and asks again if that fails.
            if (corrupted) {
                q.showProgress();
                hidden = false;
                flash_format(nullptr);
            }
            break;
        case CardQuestions::MountRetry:
            break;
        case CardQuestions::MountCancel:
            return false;
        }
    }
}

QString cardWriteErrorText(int code)
{
    // The geometry is asked for only after flash_mounted() has confirmed a mounted card.
    if (code == FLASH_EIO && flash_mounted() && flash_geometry().freesec == 0)
        return QCoreApplication::translate("CardRoads",
                                           "The memory card is worn or damaged: it has no spare sector left "
                                           "to move its files into, so files that need one cannot be written. "
                                           "The connection to the card is working.");
    return QString::fromLatin1(flash_errstr(code));
}

std::vector<CardFile> cardFiles(int* end)
{
    std::vector<CardFile> files;
    int address = 0;
    int rc;
    // The loop ends on a nonzero code, either from the walk or from reading a record. Files
    // gathered before an error are still returned, so a caller must look at *end to tell a full
    // list from a partial one.
    for (;;) {
        rc = flash_dir(&address, 0);
        if (rc != 0)
            break;
        CardFile f;
        f.address = address;
        rc = flash_stat(address, &f.info);
        if (rc != 0)
            break;
        files.push_back(f);
    }
    if (end)
        *end = rc;
    return files;
}

QString cardDateText(quint32 t, qint64 now)
{
    if (t == 0)
        return QStringLiteral("Unknown");
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(t));
    if (!when.isValid())
        return QStringLiteral("<unknown>");
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = when.date();
    const char* month = months[d.month() - 1];
    // 25920000 seconds are 300 days of 86400. At exactly that age the row still reads like "5 Mar
    // 09:07"; one second later it reads like "5 Mar 2020". A stamp later than now gives a negative
    // difference and so shows the time too.
    if (now - qint64(t) <= 25920000)
        return QString::asprintf("%d %s %02d:%02d", d.day(), month, when.time().hour(), when.time().minute());
    return QString::asprintf("%d %s %d", d.day(), month, d.year());
}

void checkForTraceFiles(CardQuestions& q)
{
    // The user is asked once, at the first trace file; the answer then holds for the rest of the
    // walk.
    enum { Unasked, Delete, Send } choice = Unasked;
    QString notes;
    int address = 0;
    for (;;) {
        if (flash_dir(&address, 0) != 0)
            return;
        file_info info;
        if (flash_stat(address, &info) != 0)
            return;
        if (info.type != FLASH_TYPE_TRACE)
            continue;
        q.hideProgress();
        if (choice == Unasked) {
            switch (q.tracesFound()) {
            case CardQuestions::TracesIgnore:
                return;
            case CardQuestions::TracesDeleteAll:
                choice = Delete;
                break;
            case CardQuestions::TracesSend:
                if (!q.chooseTraces(&notes))
                    return;
                choice = Send;
                // The walk already stands on the first trace file, and going on from here would
                // pass it over unsent.
                address = 0; // from the start again
                continue;
            }
        }
        if (choice == Delete) {
            // The || order matters: a trace is deleted only after sendTrace reports success. A
            // failure to send or delete ends the walk and leaves the remaining files on the card.
            if (flash_delete(address) != 0)
                return;
        } else if (!q.sendTrace(address, info, notes) || flash_delete(address) != 0) {
            return;
        }
    }
}

QString defaultFirmwarePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("control.duz"));
}

void checkFirmware(CardQuestions& q, const QString& defaultImage)
{
    FILE* file = std::fopen(QFile::encodeName(defaultImage).constData(), "rb");
    if (!file)
        return;
    std::vector<unsigned char> buffer(DUZ_IMAGE_AREA);
    const int length = duz_read(file, buffer.data(), DUZ_IMAGE_AREA);
    std::fclose(file);
    duz_info def;
    if (length <= 0 || duz_buf_info(buffer.data(), length, &def) != 0)
        return;
    duz_info card;
    const bool headerOk = duz_flash_info(&card) == 0;
    // The check word is worked out only when the card's header could be read; otherwise 0 is
    // passed along with headerOk false.
    const std::uint32_t check = headerOk ? duz_flash_cksum(&card) : 0;
    bool burn = false;
    switch (firmware_decide(def, headerOk, card, check)) {
    case FirmwareAction::Nothing:
        break;
    case FirmwareAction::Burn:
        burn = true;
        break;
    case FirmwareAction::Ask: {
        q.hideProgress();
        const QString mine = FirmwareVersion::fromWords(card.major, card.minor).text(true);
        const QString theirs = FirmwareVersion::fromWords(def.major, def.minor).text(true);
        burn = q.offerFirmware(mine, theirs);
        break;
    }
    }
    // The window is hidden before burning, which shows its own messages, and is shown again
    // afterwards even when nothing was burned. The early returns above leave it as it was.
    q.hideProgress();
    if (burn)
        q.burnFirmware(QStringLiteral("control.duz"), defaultImage);
    q.showProgress();
}

namespace {

// Owns the emulated card; the transport factory merely borrows it. Saving needs both this and the
// path below to be set.
std::unique_ptr<EmulatedCard> s_card;
QString s_cardPath;

} // namespace

QString emulatedCardImagePath()
{
    // The environment variable wins over the setting; an empty one counts as not set.
    const QByteArray env = qgetenv("QEL_CARD_IMAGE");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    return QelSettings().readEntry(QStringLiteral("/state/machine/cardImage"));
}

bool useEmulatedCardIfConfigured()
{
    const QString path = emulatedCardImagePath();
    if (path.isEmpty())
        return false;
    if (QFile::exists(path)) {
        QString error;
        s_card = EmulatedCard::load(path, &error);
        if (!s_card) {
            qWarning("card image %s: %s", qPrintable(path), qPrintable(error));
            return false;
        }
    } else {
        // A new card of the size the machine takes, formatted on first use.
        s_card = std::make_unique<EmulatedCard>(4 << 20, 64 << 10);
    }
    s_cardPath = path;
    EmulatedCard* card = s_card.get();
    FLS_setTransportFactory([card] { return card->transport(); });
    // Formatting goes through the transport, so it has to follow the setting of the factory. The
    // save then creates the image file, which the next call loads instead of formatting again.
    if (!QFile::exists(path)) {
        flash_format(nullptr);
        card->save(path);
    }
    return true;
}

int unmountCard()
{
    // Saving after the unmount lets the image include whatever the unmount itself changes. The
    // image is saved even if the unmount fails, and the code returned is the unmount's; a failed
    // save is only logged.
    const int rc = flash_unmount();
    saveEmulatedCard();
    return rc;
}

void saveEmulatedCard()
{
    if (s_card && !s_cardPath.isEmpty()) {
        QString error;
        if (!s_card->save(s_cardPath, &error))
            qWarning("card image %s: %s", qPrintable(s_cardPath), qPrintable(error));
    }
}

void forgetEmulatedCard()
{
    // Nothing is saved here: changes since the last save are dropped unless saveEmulatedCard() is
    // called first.
    s_card.reset();
    s_cardPath.clear();
}
