// links: model modifiers
// Opens a project file (".mpc") and prints its board and carving tree: per
// face each node's kind, name and box (carvings also their type, mirror
// type and master). With --write OUT it writes the project again to OUT
// (through a temporary file renamed over it; never over the input) and says
// whether the bytes are the same as the input's. With --apply SETTINGS it
// selects every carving, applies the property settings ("depth=0.25;pierced=1",
// lengths in the board's unit) as one edit, taken back whole when any carving
// refuses it, and prints the properties read back from the selection.
// Exit code 0; 1 when the file cannot be read or written (the file and the
// reason go to standard error) or the edit is refused; 2 on bad usage.
//
//   projecttool FILE [--apply SETTINGS] [--write OUT]
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/ProjectFile.h"
#include "model/board/Startup.h"
#include "model/carving/Carving.h"
#include "modifiers/common/ModifiersStartup.h"
#include "model/document/DocumentController.h"
#include "model/property/CarvingInfo.h"
#include "model/property/CarvingInfoText.h"
#include "model/property/PropertyEdits.h"
#include "tools/common/Tool.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

const char* const helpText =
    "Opens a project file (.mpc) and prints its board and carving tree: per face\n"
    "each node's kind, name and box (carvings also their type, mirror type and\n"
    "master).\n"
    "  --apply SETTINGS  select every carving, apply the property settings\n"
    "                    (\"depth=0.25;pierced=1\", lengths in the board's unit) as\n"
    "                    one edit and print the properties read back\n"
    "  --write OUT       write the project again to OUT (never over FILE) and say\n"
    "                    whether the bytes are the same as FILE's\n"
    "Exit code 0; 1 when a file cannot be read or written or the edit is refused;\n"
    "2 on bad usage.\n";

const char* typeName(int t)
{
    static const char* const names[]
        = {"?", "relief", "outline", "circle", "rout", "drill", "path", "keyhole"};
    return t >= 1 && t <= 7 ? names[t] : names[0];
}

const char* faceName(int f)
{
    static const char* const names[]
        = {"top", "long edge 1", "end edge 1", "back", "long edge 2", "end edge 2"};
    return names[f];
}

void printNodes(const QList<CarvingNode*>& list, int depth)
{
    for (CarvingNode* n : list) {
        const QByteArray indent(2 * depth, ' ');
        const QByteArray name = n->name().toUtf8();
        if (n->isCarving()) {
            auto* c = static_cast<Carving*>(n);
            Dim x, y, w, h;
            Vertex::dimensions(c->vertices(), &x, &y, &w, &h);
            std::printf("%scarving %s \"%s\" box %g,%g %gx%g vertices %d", indent.constData(),
                typeName(c->type), name.constData(), x.value(), y.value(), w.value(), h.value(),
                int(c->vertices().size()));
            if (c->master)
                std::printf(" copy %d of \"%s\"", int(c->mirrorType), c->master->name().toUtf8().constData());
            if (c->sweepMate)
                std::printf(" rail \"%s\"", c->sweepMate->name().toUtf8().constData());
            std::printf("\n");
            continue;
        }
        auto* g = static_cast<CarvingGroup*>(n);
        const bool vector = dynamic_cast<CarvingVectorGroup*>(n) != nullptr;
        std::printf("%s%s \"%s\" children %d\n", indent.constData(), vector ? "vectorgroup" : "group",
            name.constData(), int(g->children().size()));
        printNodes(g->children(), depth + 1);
    }
}

int project(tool::Tool& tool, int argc, char** argv)
{
    const char* in = nullptr;
    const char* out = nullptr;
    const char* apply = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--apply") == 0) {
            if (++i >= argc)
                return tool.usage(QStringLiteral("--apply needs settings"));
            apply = argv[i];
        } else if (std::strcmp(argv[i], "--write") == 0) {
            if (++i >= argc)
                return tool.usage(QStringLiteral("--write needs a file"));
            out = argv[i];
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return tool.usage(QStringLiteral("unknown option \"%1\"").arg(QString::fromLocal8Bit(argv[i])));
        } else if (in) {
            return tool.usage(QStringLiteral("one project at a time"));
        } else {
            in = argv[i];
        }
    }
    if (!in)
        return tool.usage();
    // Settings that are not understood are refused before anything is read.
    if (apply) {
        Board plain;
        CarvingInfo probe;
        QString why;
        if (!CarvingInfoText::parse(QString::fromLocal8Bit(apply), plain, &probe, &why))
            return tool.usage(why);
    }

    const QString path = QString::fromLocal8Bit(in);
    tool.file = path;
    const QString target = out ? QString::fromLocal8Bit(out) : QString();
    if (out) {
        const QString refused = SafeFile::refusal(target, {path});
        if (!refused.isNull())
            return tool.fail(target, refused);
    }
    QString error;
    std::unique_ptr<Board> board = ProjectFile::load(path, &error);
    if (!board)
        return tool.fail(error);
    // What reading raised (an unknown bit converted, carvings too deep).
    for (const Notice& n : board->takeNotices())
        std::fprintf(stderr, "projecttool: %s\n", noticeLine(n).toUtf8().constData());
    const char* units = board->measureSystem == Centimeters ? "cm" : "in";
    std::printf("board \"%s\" %d x %d x %d cells, %d per %s\n", board->name.toUtf8().constData(),
        board->faceWidth(TopFace), board->faceHeight(TopFace), board->faceThickness(TopFace), board->upm,
        units);
    for (int f = 0; f < faceCount; ++f) {
        const QList<CarvingNode*>& nodes = board->nodes(Face(f));
        if (nodes.isEmpty())
            continue;
        std::printf("face %d (%s)\n", f, faceName(f));
        printNodes(nodes, 1);
    }
    bool refused = false;
    Board* current = board.get();
    std::unique_ptr<DocumentController> doc;
    if (apply) {
        CarvingInfo info;
        if (!CarvingInfoText::parse(QString::fromLocal8Bit(apply), *board, &info, &error))
            return tool.usage(error);
        for (int f = 0; f < faceCount; ++f) {
            CarvingIterator it(board->nodes(Face(f)));
            for (Carving* c = it.toFirst(); c; c = it.next())
                c->setSelected(true, false);
        }
        doc = std::make_unique<DocumentController>(std::move(board));
        current = doc->board();
        refused = !sendCarvingInfo(*doc, info);
        std::printf("apply: %s\n", refused ? "refused, nothing changed" : "done");
        for (const QString& line : CarvingInfoText::describe(carvingInfo(*doc), *current))
            std::printf("  %s\n", line.toUtf8().constData());
        if (refused)
            std::fprintf(stderr, "projecttool: a carving refused the settings; nothing was changed\n");
    }
    if (out) {
        tool.file = target;
        if (!ProjectFile::save(*current, target, &error))
            return tool.fail(error);
        QByteArray before, after;
        const bool same = tool::Tool::read(path, &before, &error) && tool::Tool::read(target, &after, &error)
            && before == after;
        std::printf("written: %s\n", same ? "same bytes" : "bytes differ");
    }
    return refused ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    tool::Tool tool("projecttool", "projecttool FILE [--apply SETTINGS] [--write OUT]", helpText);
    if (tool.help(argc, argv))
        return 0;
    tool::Tool::headless();
    QGuiApplication app(argc, argv);
    initModel();
    // Projects may hold carving modifiers.
    initModifiers();
    return tool.run([&] { return project(tool, argc, argv); });
}
