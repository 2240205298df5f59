// links: machine
// Works on an emulated memory card kept in an image file, through the same
// programmer link and file system the program uses:
//   cardtool IMAGE format [TOTAL SECTOR]   new card (default 1048576 65536)
//   cardtool IMAGE ls | df
//   cardtool IMAGE put FILE [NAME [TYPE]] [--overwrite]
//                                          a file of that name and type is
//                                          replaced only with --overwrite
//   cardtool IMAGE get NAME OUT [TYPE]     an unfinished file is refused
//   cardtool IMAGE rm NAME [TYPE]
// Every command names a file by its name and type letter (9, a project,
// unless TYPE says otherwise); a name two files of the type share is
// refused, and ls lists both as damaged, unless one of them is part
// deleted (a delete cut off, as a replace cut off by the power leaves the
// old file): the name then means the other, and ls says which is which.
//   cardtool IMAGE burn FIRMWARE           (.duz or S-records)
// The image is written back (whole, through a temporary file) only by the
// commands that change the card, and only when they succeed. Exit code 0; 1
// when a file or the card fails (the file and the reason go to standard
// error); 2 on bad usage.
#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/Firmware.h"
#include "machine/card/FlashFs.h"
#include "tools/common/Tool.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const helpText =
    "Works on an emulated memory card kept in an image file, as the program\n"
    "works on a card:\n"
    "  format [TOTAL SECTOR]   a new card (default 1048576 bytes in sectors of\n"
    "                          65536); an existing file must be a card image\n"
    "  ls                      the files on the card: type, size, check sum, name;\n"
    "                          \"(damaged)\" after one that does not read whole,\n"
    "                          \"(part deleted)\" after one a delete was cut off in\n"
    "  df                      the free bytes\n"
    "  put FILE [NAME [TYPE]] [--overwrite]\n"
    "                          copy FILE onto the card; a file of that name and\n"
    "                          type is replaced only with --overwrite\n"
    "  get NAME OUT [TYPE]     copy a file of the card to OUT; an unfinished file\n"
    "                          is refused\n"
    "  rm NAME [TYPE]          delete a file of the card\n"
    "  burn FIRMWARE           burn a firmware image (.duz or S-records)\n"
    "Every command names a file by its name and its type letter: 9, a project,\n"
    "unless TYPE says otherwise (S a scan, l a trace). Where two files have one\n"
    "name and type (a damaged name), ls lists both as damaged and get, rm and\n"
    "put refuse the name; where all but one of them are part deleted (a\n"
    "replace cut off while it deleted the old file), the name means that one.\n"
    "The image is written back only by the commands that change the card.\n"
    "Exit code 0; 1 when a file or the card fails; 2 on bad usage.\n";

// The one lookup every command makes: a file by its name and type letter.
// *address is 0 when there is none; the card's code when it cannot say
// (12: two files of the name, which nothing tells apart).
int findByName(const QByteArray& name, char type, int* address)
{
    *address = 0;
    const int rc = flash_findname(name.constData(), std::uint8_t(type), address);
    return rc == FLASH_EOF ? 0 : rc;
}

// A file of the card read whole, its check word verified: 0, or the
// card's error code. ls and get judge a file by this one reading, so that
// ls never lists as sound a file get refuses.
int readWhole(int at, QByteArray* data)
{
    file_handle fh;
    // The size is checked against the card when the file opens, before the
    // buffer is sized by it.
    int r = flash_open(at, &fh);
    if (r != 0)
        return r;
    data->resize(qsizetype(fh.size));
    int len = int(data->size());
    r = flash_read(&fh, data->data(), &len);
    flash_close(&fh);
    return r;
}

// The number of words after IMAGE and the command, per command.
bool wordsFit(const QByteArray& cmd, int n)
{
    if (cmd == "format")
        return n <= 2;
    if (cmd == "ls" || cmd == "df")
        return n == 0;
    if (cmd == "put")
        return n >= 1 && n <= 3;
    if (cmd == "get")
        return n == 2 || n == 3;
    if (cmd == "rm")
        return n == 1 || n == 2;
    if (cmd == "burn")
        return n == 1;
    return false;
}

// One run of the tool: the command line read, the card image opened (or a
// new one made), the command carried out, and the image written back when
// the command changed the card.
class CardCommand
{
public:
    explicit CardCommand(tool::Tool& tool) : tool(tool) { }
    int run(int argc, char** argv);

private:
    int parse(int argc, char** argv);
    int prepareFiles();
    int openCard();
    int format();
    int burn();
    int onMountedCard();
    void list();
    int put();
    int get();
    int remove();
    int cardError(const char* what, int code) const
    {
        return tool.fail(image, QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(flash_errstr(code))));
    }
    int notFound(const char* name) const
    {
        return tool.fail(image, QStringLiteral("no file named \"%1\" of type %2 on the card")
                                    .arg(QString::fromLocal8Bit(name), QChar::fromLatin1(type)));
    }
    // The lookup could not say which file the name means.
    int lookupFailed(const char* what, const char* name, int code) const
    {
        if (code != FLASH_ESAMENAME)
            return cardError(what, code);
        return tool.fail(image, QStringLiteral("%1: two files named \"%2\" of type %3 are on the card and nothing "
                                               "tells which is which (a damaged name); neither is touched")
                                    .arg(QLatin1String(what), QString::fromLocal8Bit(name), QChar::fromLatin1(type)));
    }

    // Returned by the steps that let the run go on.
    static constexpr int goOn = -1;

    tool::Tool& tool;
    bool overwrite = false;
    // The type letter the command names its file by.
    char type = FLASH_TYPE_PROJECT;
    QString image;
    QByteArray cmd;
    std::vector<const char*> words; // after IMAGE and the command
    bool changes = false;
    // The file the command reads besides the image, and what it writes.
    QString source, target;
    QByteArray input;
    QString error;
    std::unique_ptr<EmulatedCard> card;
    QByteArray report;
};

// The options, the image, the command and its words; goOn, or the usage
// status.
int CardCommand::parse(int argc, char** argv)
{
    // The one option: put replaces a file of the same name and type, as the
    // program's upload does once the user confirmed it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--overwrite") == 0) {
            overwrite = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] != 0)
            return tool.usage(QStringLiteral("unknown option \"%1\"").arg(QString::fromLocal8Bit(argv[i])));
    if (argc < 3)
        return tool.usage();
    image = QString::fromLocal8Bit(argv[1]);
    cmd = argv[2];
    words.assign(argv + 3, argv + argc);
    if (!wordsFit(cmd, int(words.size())))
        return cmd == "format" || cmd == "ls" || cmd == "df" || cmd == "put" || cmd == "get" || cmd == "rm"
                || cmd == "burn"
            ? tool.usage(QStringLiteral("wrong number of arguments for %1").arg(QString::fromLatin1(cmd)))
            : tool.usage(QStringLiteral("unknown command \"%1\"").arg(QString::fromLocal8Bit(cmd)));
    if (overwrite && cmd != "put")
        return tool.usage(QStringLiteral("--overwrite goes with put only"));
    // The type letter, the word after the name and what goes with it. An
    // empty one would name every type.
    const size_t typeWord = cmd == "rm" ? 1 : 2;
    if ((cmd == "put" || cmd == "get" || cmd == "rm") && words.size() > typeWord) {
        if (words[typeWord][0] == 0)
            return tool.usage(QStringLiteral("the type letter is empty"));
        type = words[typeWord][0];
    }
    changes = cmd == "format" || cmd == "put" || cmd == "rm" || cmd == "burn";
    return goOn;
}

// The files besides the image checked (an output that is an input is
// refused) and the input read.
int CardCommand::prepareFiles()
{
    tool.file = image;
    source = cmd == "put" || cmd == "burn" ? QString::fromLocal8Bit(words[0]) : QString();
    target = cmd == "get" ? QString::fromLocal8Bit(words[1]) : QString();
    QString refused;
    if (changes && !(refused = SafeFile::refusal(image, source.isEmpty() ? QStringList() : QStringList {source})).isNull())
        return tool.fail(image, refused);
    if (!target.isEmpty() && !(refused = SafeFile::refusal(target, {image})).isNull())
        return tool.fail(target, refused);
    if (!source.isEmpty() && !tool.input(source, &input, 64 << 20))
        return 1;
    tool.file = image;
    return goOn;
}

// A new card for format (replacing only a card image), else the image's.
int CardCommand::openCard()
{
    if (cmd == "format") {
        const int total = words.size() > 0 ? std::atoi(words[0]) : 1 << 20;
        const int sector = words.size() > 1 ? std::atoi(words[1]) : 64 << 10;
        if (total <= 0 || total > (64 << 20) || sector <= 0 || total % sector != 0)
            return tool.fail(image, QStringLiteral("bad card geometry %1/%2").arg(total).arg(sector));
        // Formatting replaces a card image, never another kind of file.
        if (QFileInfo::exists(image) && !EmulatedCard::load(image, &error))
            return tool.fail(image, QStringLiteral("%1; format makes a new image or formats a card image").arg(error));
        card = std::make_unique<EmulatedCard>(total, sector);
    } else {
        if (QFileInfo(image).isDir())
            return tool.fail(image, QStringLiteral("it is a folder"));
        card = EmulatedCard::load(image, &error);
        if (!card)
            return tool.fail(image, error);
    }
    FLS_setTransportFactory([this] { return card->transport(); });
    return goOn;
}

int CardCommand::format()
{
    const int rc = flash_format(nullptr);
    if (rc != 0)
        return cardError("format", rc);
    report = QStringLiteral("formatted %1 bytes in sectors of %2\n").arg(card->totalSize()).arg(card->sectorSize()).toUtf8();
    return goOn;
}

int CardCommand::burn()
{
    if (input.isEmpty())
        return tool.fail(source, QStringLiteral("Not a valid machine image file (it is empty)."));
    FILE* f = fmemopen(input.data(), size_t(input.size()), "rb");
    if (!f)
        return tool.fail(source, QString::fromLocal8Bit(std::strerror(errno)));
    std::vector<unsigned char> buffer(DUZ_IMAGE_AREA);
    const int n = firmware_readImage(f, buffer.data());
    std::fclose(f);
    if (n <= 0)
        return tool.fail(source, QStringLiteral("Not a valid machine image file (%1).").arg(n));
    int rc = FLS_init(0);
    if (rc == 0)
        rc = firmware_burn(buffer.data(), n);
    duz_info info;
    const bool header = rc == 0 && duz_flash_info(&info) == 0;
    FLS_close();
    if (rc != 0)
        return tool.fail(image, QStringLiteral("The flash operation failed with error code %1").arg(rc));
    report = QStringLiteral("burned %1 bytes, firmware %2\n").arg(n).arg(duz_versionLabel(header ? &info : nullptr)).toUtf8();
    return goOn;
}

void CardCommand::list()
{
    int address = 0;
    while (flash_dir(&address, 0) == 0) {
        file_info info;
        if (flash_stat(address, &info) != 0)
            continue;
        // A file that does not read whole (its writing was cut off,
        // its size does not fit its blocks, its check word does not
        // hold, another file has its name and type) is listed, but as
        // damaged: get refuses it. One a delete was cut off in says so.
        QByteArray data;
        const bool damaged = readWhole(address, &data) != 0;
        bool part = false;
        if (damaged && flash_partdeleted(address, &part) != 0)
            part = false;
        char line[96];
        std::snprintf(line, sizeof line, "%c %10u %08x %.32s%s\n", info.type, info.size, info.cksum, info.name,
                      !damaged ? "" : part ? "  (part deleted)" : "  (damaged)");
        report += line;
    }
}

int CardCommand::put()
{
    const QByteArray name = (words.size() >= 2 ? QByteArray(words[1]) : QFileInfo(source).fileName().toLatin1()).left(32);
    file_info info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.name, name.constData(), size_t(name.size()));
    info.time = 0;
    info.type = type;
    // A name already on the card is not given a second file. Two of the
    // name stop the put before anything changes: replacing either could
    // delete another file's bytes.
    int r = 0;
    for (int old; r == 0;) {
        if (const int rc = findByName(name, type, &old); rc != 0)
            return lookupFailed("put", name.constData(), rc);
        if (old == 0)
            break;
        if (!overwrite) // nothing changed: the image stays as it was
            return tool.fail(QString::fromLatin1(name),
                             QStringLiteral("a file of that name is already on the card "
                                            "(--overwrite replaces it)"));
        r = flash_delete(old);
    }
    file_handle fh;
    if (r == 0)
        r = flash_create(&info, &fh);
    // Whole pieces of 128 bytes, as the upload writes them.
    for (qsizetype done = 0; r == 0 && done < input.size(); done += 128)
        r = flash_write(&fh, input.constData() + done, int(std::min<qsizetype>(128, input.size() - done)));
    if (r == 0)
        r = flash_close(&fh);
    if (r != 0)
        return cardError("put", r);
    report = "put " + QByteArray::number(input.size()) + " bytes as " + name + "\n";
    return goOn;
}

int CardCommand::get()
{
    int at = 0;
    if (const int rc = findByName(words[0], type, &at); rc != 0)
        return lookupFailed("get", words[0], rc);
    if (!at)
        return notFound(words[0]);
    file_info stat;
    if (flash_stat(at, &stat) == 0 && flash_unfinished(&stat))
        return tool.fail(QString::fromLocal8Bit(words[0]),
                         QStringLiteral("the file is unfinished (its writing was cut off)"));
    QByteArray data;
    if (const int r = readWhole(at, &data); r != 0)
        return cardError("get", r);
    if (!writeFileSafely(target, data, &error, {image}))
        return tool.fail(target, error);
    report = "got " + QByteArray::number(data.size()) + " bytes\n";
    return goOn;
}

int CardCommand::remove()
{
    int at = 0;
    if (const int rc = findByName(words[0], type, &at); rc != 0)
        return lookupFailed("rm", words[0], rc);
    if (!at)
        return notFound(words[0]);
    const int r = flash_delete(at);
    if (r != 0)
        return cardError("rm", r);
    return goOn;
}

// The commands that work on the card's file system, between its mount and
// its unmount.
int CardCommand::onMountedCard()
{
    const int rc = flash_mount();
    if (rc != 0)
        return cardError("mount", rc);
    // Unmounts however the command ends.
    struct Mounted
    {
        ~Mounted() { flash_unmount(); }
    } mounted;
    if (cmd == "ls")
        list();
    else if (cmd == "df")
        report = QByteArray::number(flash_freespace()) + " bytes free\n";
    else if (cmd == "put")
        return put();
    else if (cmd == "get")
        return get();
    else if (cmd == "rm")
        return remove();
    return goOn;
}

int CardCommand::run(int argc, char** argv)
{
    int status = parse(argc, argv);
    if (status == goOn)
        status = prepareFiles();
    if (status == goOn)
        status = openCard();
    if (status == goOn)
        status = cmd == "format" ? format() : cmd == "burn" ? burn() : onMountedCard();
    if (status != goOn)
        return status;
    if (changes && !card->save(image, &error))
        return tool.fail(image, error);
    std::fputs(report.constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    tool::Tool tool("cardtool",
                    "cardtool IMAGE format [TOTAL SECTOR] | ls | df | put FILE [NAME [TYPE]] [--overwrite] | "
                    "get NAME OUT [TYPE] | rm NAME [TYPE] | burn FIRMWARE",
                    helpText);
    if (tool.help(argc, argv))
        return 0;
    QCoreApplication app(argc, argv);
    return tool.run([&] { return CardCommand(tool).run(argc, argv); });
}
