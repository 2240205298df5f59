// links: machine
// Works on an emulated memory card kept in an image file, through the same
// programmer link and file system the program uses:
//   cardtool IMAGE format [TOTAL SECTOR]   new card (default 1048576 65536)
//   cardtool IMAGE ls | df
//   cardtool IMAGE put FILE [NAME [TYPE]] [--overwrite]
//                                          a file of that name and type is
//                                          replaced only with --overwrite
//   cardtool IMAGE get NAME OUT            an unfinished file is refused
//   cardtool IMAGE rm NAME
//   cardtool IMAGE burn FIRMWARE           (.duz or S-records)
#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/Firmware.h"
#include "machine/card/FlashFs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: cardtool IMAGE format [TOTAL SECTOR] | ls | df | put FILE [NAME [TYPE]] [--overwrite] | "
                         "get NAME OUT | rm NAME | burn FIRMWARE\n");
    return 2;
}

int fail(const char* what, int code)
{
    std::fprintf(stderr, "cardtool: %s: %s\n", what, flash_errstr(code));
    return 1;
}

int findByName(const QByteArray& name, int type = 0)
{
    int address = 0;
    return flash_findname(name.constData(), type, &address) == 0 ? address : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The one option: put replaces a file of the same name and type, as the
    // program's upload does once the user confirmed it.
    bool overwrite = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--overwrite") == 0) {
            overwrite = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    if (argc < 3)
        return usage();
    const QString image = QString::fromLocal8Bit(argv[1]);
    const QByteArray cmd = argv[2];
    std::unique_ptr<EmulatedCard> card;
    QString error;
    if (cmd == "format") {
        const int total = argc > 3 ? std::atoi(argv[3]) : 1 << 20;
        const int sector = argc > 4 ? std::atoi(argv[4]) : 64 << 10;
        if (total <= 0 || total > (64 << 20) || sector <= 0 || total % sector != 0) {
            std::fprintf(stderr, "cardtool: bad card geometry %d/%d\n", total, sector);
            return 1;
        }
        card = std::make_unique<EmulatedCard>(total, sector);
    } else {
        card = EmulatedCard::load(image, &error);
        if (!card) {
            std::fprintf(stderr, "cardtool: %s: %s\n", argv[1], qPrintable(error));
            return 1;
        }
    }
    FLS_setTransportFactory([&card] { return card->transport(); });

    int status = 0;
    if (cmd == "format") {
        const int rc = flash_format(nullptr);
        if (rc != 0)
            return fail("format", rc);
        std::printf("formatted %d bytes in sectors of %d\n", card->totalSize(), card->sectorSize());
    } else if (cmd == "burn") {
        if (argc < 4)
            return usage();
        FILE* f = std::fopen(argv[3], "rb");
        if (!f) {
            std::fprintf(stderr, "cardtool: %s: Open Failed\n", argv[3]);
            return 1;
        }
        std::vector<unsigned char> buffer(DUZ_IMAGE_AREA);
        const int n = firmware_readImage(f, buffer.data());
        std::fclose(f);
        if (n <= 0) {
            std::fprintf(stderr, "cardtool: %s: Not a valid machine image file (%d).\n", argv[3], n);
            return 1;
        }
        int rc = FLS_init(0);
        if (rc == 0)
            rc = firmware_burn(buffer.data(), n);
        duz_info info;
        const bool header = rc == 0 && duz_flash_info(&info) == 0;
        FLS_close();
        if (rc != 0) {
            std::fprintf(stderr, "cardtool: The flash operation failed with error code %d\n", rc);
            return 1;
        }
        std::printf("burned %d bytes, firmware %s\n", n, qPrintable(duz_versionLabel(header ? &info : nullptr)));
    } else {
        const int rc = flash_mount();
        if (rc != 0)
            return fail("mount", rc);
        if (cmd == "ls") {
            int address = 0;
            while (flash_dir(&address, 0) == 0) {
                file_info info;
                if (flash_stat(address, &info) != 0)
                    continue;
                std::printf("%c %10u %08x %.32s\n", info.type, info.size, info.cksum, info.name);
            }
        } else if (cmd == "df") {
            std::printf("%d bytes free\n", flash_freespace());
        } else if (cmd == "put" && argc >= 4) {
            QFile in(QString::fromLocal8Bit(argv[3]));
            if (!in.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cardtool: %s: %s\n", argv[3], qPrintable(in.errorString()));
                return 1;
            }
            const QByteArray data = in.readAll();
            const QByteArray name
                = (argc >= 5 ? QByteArray(argv[4]) : QFileInfo(in).fileName().toLatin1()).left(32);
            file_info info;
            std::memset(&info, 0, sizeof info);
            std::memcpy(info.name, name.constData(), size_t(name.size()));
            info.time = 0;
            info.type = argc >= 6 ? argv[5][0] : FLASH_TYPE_PROJECT;
            // A name already on the card is not given a second file.
            int r = 0;
            for (int old; r == 0 && (old = findByName(name, std::uint8_t(info.type))) != 0;) {
                if (!overwrite) {
                    std::fprintf(stderr, "cardtool: %s: a file of that name is already on the card "
                                         "(--overwrite replaces it)\n", name.constData());
                    flash_unmount();
                    return 1; // nothing changed: the image stays as it was
                }
                r = flash_delete(old);
            }
            file_handle fh;
            if (r == 0)
                r = flash_create(&info, &fh);
            // Whole pieces of 128 bytes, as the upload writes them.
            for (qsizetype done = 0; r == 0 && done < data.size(); done += 128)
                r = flash_write(&fh, data.constData() + done, int(std::min<qsizetype>(128, data.size() - done)));
            if (r == 0)
                r = flash_close(&fh);
            if (r != 0)
                status = fail("put", r);
            else
                std::printf("put %lld bytes as %s\n", (long long)data.size(), name.constData());
        } else if (cmd == "get" && argc >= 5) {
            const int at = findByName(argv[3]);
            file_info stat;
            const bool unfinished = at && flash_stat(at, &stat) == 0 && flash_unfinished(&stat);
            file_handle fh;
            // The size is checked against the card when the file opens,
            // before the buffer is sized by it.
            int r = at ? flash_open(at, &fh) : FLASH_EINVAL;
            QByteArray data;
            if (r == 0) {
                data.resize(qsizetype(fh.size));
                int len = int(data.size());
                r = flash_read(&fh, data.data(), &len);
                flash_close(&fh);
            }
            QFile out(QString::fromLocal8Bit(argv[4]));
            if (unfinished)
                status = (std::fprintf(stderr, "cardtool: %s: the file is unfinished (its writing was cut off)\n",
                                       argv[3]),
                          1);
            else if (r != 0)
                status = fail("get", r);
            else if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
                status = (std::fprintf(stderr, "cardtool: %s: %s\n", argv[4], qPrintable(out.errorString())), 1);
            else
                std::printf("got %lld bytes\n", (long long)data.size());
        } else if (cmd == "rm" && argc >= 4) {
            const int at = findByName(argv[3]);
            const int r = at ? flash_delete(at) : FLASH_EINVAL;
            if (r != 0)
                status = fail("rm", r);
        } else {
            flash_unmount();
            return usage();
        }
        flash_unmount();
    }
    if (!card->save(image, &error)) {
        std::fprintf(stderr, "cardtool: %s: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    return status;
}
