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
// Both outputs are written in full before either replaces its file, and
// neither may name the project.
// Exit code 0; 1 when the board cannot be built, the program not compiled
// or an output not written (the file and the reason go to standard error);
// 2 on bad usage.
#include "machine/program/Script.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/board/Startup.h"
#include "model/compile/DemoBoard.h"
#include "modifiers/common/ModifiersStartup.h"
#include "tools/common/Tool.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace {

const char* const helpText =
    "Renders one face of a board into a 16-bit grey PNG image (0 the untouched\n"
    "surface, larger values deeper, 65535 cut through) and, with PROGRAM,\n"
    "compiles the board into the machine's cut program. Prints the face size,\n"
    "the carved cell count, an MD5 of all the face maps and the program's size\n"
    "and MD5 (up to its metadata).\n"
    "  --project F     the board of project file F (.mpc); else a demo board:\n"
    "  --cells N       cells per inch (default 32)\n"
    "  --size L,W,T    length, width and thickness in inches (12,6,0.75)\n"
    "  --reliefs N     relief carvings (default 6)\n"
    "  --no-outlines   leave out the groove and drill holes\n"
    "  --face F        face to write (0 top ... 5; default 0)\n"
    "Exit code 0; 1 when the board cannot be built, the program not compiled or\n"
    "an output not written; 2 on bad usage.\n";

// Where a board comes from: a project file when one is named, else the demo.
std::unique_ptr<Board> openBoard(const QString& project, const DemoBoardOptions& options, QString* error)
{
    if (!project.isEmpty()) {
        std::unique_ptr<Board> board = ProjectFile::load(project, error);
        if (board && !board->hasMaps()) {
            *error = QStringLiteral("Could not open \"%1\": the board has no maps").arg(project);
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

int render(tool::Tool& tool, const QStringList& args)
{
    QString project;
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
        } else if (a.startsWith("-") && a.size() > 1) {
            return tool.usage(QStringLiteral("unknown option \"%1\"").arg(a));
        } else {
            files << a;
        }
        if (!ok)
            return tool.usage(QStringLiteral("%1 needs a valid value").arg(a));
    }
    if (files.isEmpty() || files.size() > 2)
        return tool.usage();

    // Outputs never name the project, nor each other.
    const QStringList inputs = project.isEmpty() ? QStringList() : QStringList {project};
    for (const QString& file : files) {
        const QString refused = SafeFile::refusal(file, inputs);
        if (!refused.isNull())
            return tool.fail(file, refused);
    }
    if (files.size() == 2 && !SafeFile::refusal(files[1], {files[0]}).isNull())
        return tool.fail(files[1], QStringLiteral("the image and the program cannot be one file"));

    const QString source = project.isEmpty() ? QStringLiteral("demo board") : project;
    tool.file = source;
    QString error;
    std::unique_ptr<Board> board = openBoard(project, options, &error);
    if (!board)
        return project.isEmpty() ? tool.fail(source, error) : tool.fail(error);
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
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return tool.fail(files[0], QStringLiteral("the image could not be encoded"));
    QByteArray program;
    if (files.size() == 2) {
        program = board->compile(false, &error);
        printNotices(*board);
        if (program.isEmpty())
            return tool.fail(source, QStringLiteral("the board does not compile: %1").arg(error));
    }

    SafeFile imageFile(files[0], inputs);
    SafeFile programFile(files.size() == 2 ? files[1] : QString(), inputs);
    if (!imageFile.open() || !imageFile.write(png) || !imageFile.finish())
        return tool.fail(imageFile);
    if (files.size() == 2 && (!programFile.open() || !programFile.write(program) || !programFile.finish()))
        return tool.fail(programFile);
    if (!imageFile.commit())
        return tool.fail(imageFile);
    if (files.size() == 2 && !programFile.commit())
        return tool.fail(programFile);

    std::printf("face %d: %dx%d cells, %lld carved, maps md5 %s\n", face, w, h, carved, mapDigest(*board).constData());
    if (files.size() == 2) {
        const int meta = Script::getMetaDataOffset(program);
        const QByteArray body = meta > 0 ? program.left(meta) : program;
        std::printf("program: %lld bytes, md5 %s\n", (long long)program.size(),
                    QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().constData());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    tool::Tool tool("boardrender",
                    "boardrender [--project FILE.mpc] [--cells N] [--size L,W,T] [--reliefs N] [--face F] "
                    "[--no-outlines] IMAGE.png [PROGRAM]",
                    helpText);
    if (tool.help(argc, argv))
        return 0;
    tool::Tool::headless();
    QGuiApplication app(argc, argv);
    initModel();
    // Projects may hold carving modifiers.
    initModifiers();
    return tool.run([&] { return render(tool, app.arguments().mid(1)); });
}
