// links: model machine modifiers
// Renders one face of a board into a 16-bit grey image (0 the untouched
// surface, larger values deeper, 65535 cut through) and compiles the board
// into the machine's cut program, without a window. The board is a project
// file (--project) or the built-in demo board (dome and ring reliefs, a
// groove and drill holes) whose size and content are set by options.
//
//   boardrender [options] IMAGE.png [PROGRAM]
//     --project F     render and compile the board of project file F (".mpc")
//     --cells N       cells per inch (default 32)
//     --size L,W,T    length, width and thickness in inches (12,6,0.75)
//     --reliefs N     relief carvings (default 6)
//     --face F        face to write (0 top ... 5; default 0)
//     --no-outlines   leave out the groove and drill holes
//
// Prints the face size, the carved cell count, an MD5 of all the face maps
// and, with PROGRAM, the program size and its MD5 (up to its metadata).
// Exit code 0; 1 when the board cannot be built, the image not written or
// the program not compiled (the reason goes to standard error); 2 on bad
// usage.
#include "machine/program/Script.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/compile/DemoBoard.h"
#include "modifiers/common/ModifiersStartup.h"
#include "relief/bits/StandardBits.h"
#include <QGuiApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: boardrender [--project FILE.mpc] [--cells N] [--size L,W,T] [--reliefs N] [--face F] "
                         "[--no-outlines] IMAGE.png [PROGRAM]\n");
    return 2;
}

// Where a board comes from: a project file when one is named, else the demo.
std::unique_ptr<Board> openBoard(const QString& project, const DemoBoardOptions& options, QString* error)
{
    if (!project.isEmpty()) {
        std::unique_ptr<Board> board = ProjectFile::load(project, error);
        if (board && !board->hasMaps()) {
            *error = QStringLiteral("the board has no maps");
            return nullptr;
        }
        return board;
    }
    if (options.cellsPerInch < 1 || options.cellsPerInch > Board::maxUpm) {
        *error = QStringLiteral("cells per inch out of range");
        return nullptr;
    }
    const QString refused =
        Board::checkSize(options.cellsPerInch, int(options.lengthInches * options.cellsPerInch),
                         int(options.widthInches * options.cellsPerInch), int(options.thicknessInches * options.cellsPerInch));
    if (!refused.isNull()) {
        *error = refused;
        return nullptr;
    }
    auto board = buildDemoBoard(options);
    if (!board || !board->hasMaps()) {
        *error = QStringLiteral("the board has no maps");
        return nullptr;
    }
    return board;
}

QByteArray mapDigest(const Board& b)
{
    QCryptographicHash h(QCryptographicHash::Md5);
    for (int f = 0; f < faceCount; ++f) {
        const qsizetype n = qsizetype(b.faceWidth(f)) * b.faceHeight(f) * 2;
        h.addData(QByteArrayView(reinterpret_cast<const char*>(b.depthMap(Face(f))), n));
        h.addData(QByteArrayView(reinterpret_cast<const char*>(b.ownerMap(Face(f))), n));
    }
    return h.result().toHex();
}

// The warnings loading, rendering or compiling raised, on standard error.
void printNotices(Board& b)
{
    for (const Notice& n : b.takeNotices())
        std::fprintf(stderr, "boardrender: %s\n", qPrintable(noticeLine(n)));
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and images inside project records need the GUI module; no window
    // is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Projects may hold carving modifiers.
    initModifiers();
    QString project;
    QStringList args = app.arguments().mid(1);
    DemoBoardOptions options;
    int face = 0;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](bool* ok) -> QString {
            if (i + 1 >= args.size()) {
                *ok = false;
                return QString();
            }
            *ok = true;
            return args[++i];
        };
        bool ok = true;
        if (a == "--project") {
            project = value(&ok);
        } else if (a == "--cells") {
            options.cellsPerInch = value(&ok).toInt(&ok);
        } else if (a == "--reliefs") {
            options.reliefs = value(&ok).toInt(&ok);
            ok = ok && options.reliefs >= 0 && options.reliefs <= 1000;
        } else if (a == "--face") {
            face = value(&ok).toInt(&ok);
            ok = ok && face >= 0 && face < faceCount;
        } else if (a == "--size") {
            const QStringList parts = value(&ok).split(',');
            ok = ok && parts.size() == 3;
            if (ok) {
                bool a1, a2, a3;
                options.lengthInches = parts[0].toDouble(&a1);
                options.widthInches = parts[1].toDouble(&a2);
                options.thicknessInches = parts[2].toDouble(&a3);
                ok = a1 && a2 && a3 && options.lengthInches > 0 && options.widthInches > 0 && options.thicknessInches > 0;
            }
        } else if (a == "--no-outlines") {
            options.outlines = false;
        } else if (a.startsWith("--")) {
            ok = false;
        } else {
            files << a;
        }
        if (!ok)
            return usage();
    }
    if (files.isEmpty() || files.size() > 2)
        return usage();

    // A project's bits are matched with the standard bits, as in the program:
    // without them every bit read would be unknown and converted.
    initStandardBits();
    QString error;
    std::unique_ptr<Board> board = openBoard(project, options, &error);
    if (!board) {
        std::fprintf(stderr, "boardrender: %s\n", qPrintable(error));
        return 1;
    }
    board->synchronousRender = true;
    board->render();
    printNotices(*board);

    const int w = board->faceWidth(face), h = board->faceHeight(face);
    QImage image(w, h, QImage::Format_Grayscale16);
    long long carved = 0;
    for (int y = 0; y < h; ++y) {
        const int16_t* row = board->depthRow(Face(face), y);
        auto* line = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            line[x] = row[x] < 0 ? 65535 : quint16(row[x]);
            carved += row[x] != 0;
        }
    }
    if (!image.save(files[0], "PNG")) {
        std::fprintf(stderr, "boardrender: cannot write %s\n", qPrintable(files[0]));
        return 1;
    }
    std::printf("face %d: %dx%d cells, %lld carved, maps md5 %s\n", face, w, h, carved, mapDigest(*board).constData());

    if (files.size() == 2) {
        QByteArray program = board->compile(false, &error);
        printNotices(*board);
        if (program.isEmpty()) {
            std::fprintf(stderr, "boardrender: compile failed: %s\n", qPrintable(error));
            return 1;
        }
        QFile out(files[1]);
        if (!out.open(QIODevice::WriteOnly) || out.write(program) != program.size()) {
            std::fprintf(stderr, "boardrender: cannot write %s\n", qPrintable(files[1]));
            return 1;
        }
        const int meta = Script::getMetaDataOffset(program);
        const QByteArray body = meta > 0 ? program.left(meta) : program;
        std::printf("program: %lld bytes, md5 %s\n", (long long)program.size(),
                    QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().constData());
    }
    return 0;
}
