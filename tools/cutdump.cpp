// links: machine
// Prints the blocks of a machine cut program: every command with its
// fields, the metadata block, the footer and every data block, after
// checking every check word. Exit code 0 when the program reads, 1 when it
// does not (the file and the reason go to standard error), 2 on bad usage.
//
//   cutdump [--samples] [--points] FILE.cut
#include "machine/program/ProgramReader.h"
#include "tools/common/Tool.h"

#include <QByteArray>
#include <cstdio>
#include <cstring>

using namespace cutprogram;

namespace {

// Turns one cut program into a text listing on standard output. main answers a help request first,
// then runs dump inside Tool::run, which reports escaping exceptions and checks the output. dump
// parses the arguments, loads the file and has readProgram fill a Program; nothing is listed until
// that succeeds. The listing is grouped by kind of block, not sorted by position, so the @ offsets
// show where each block lies.
void printCommand(const Command& c)
{
    std::printf("@%lld %s", static_cast<long long>(c.offset), kindName(c.kind));
    // An empty name that is not null still prints, as name="".
    if (!c.name.isNull())
        std::printf(" name=\"%s\"", c.name.constData());
    for (const Field& f : c.fields) {
        // These fields print in hex, the others in decimal: 10 shows as flags=0xa, but as 10 under
        // a name not listed here.
        const bool hex = !std::strcmp(f.name, "flags") || !std::strcmp(f.name, "code")
            || !std::strcmp(f.name, "face") || !std::strcmp(f.name, "tabs") || !std::strcmp(f.name, "kind");
        if (hex)
            std::printf(" %s=0x%llx", f.name, static_cast<unsigned long long>(f.value));
        else
            std::printf(" %s=%lld", f.name, static_cast<long long>(f.value));
    }
    std::printf("\n");
}

// Tool::help adds no line break after this text, so the last line needs its own.
const char* const helpText =
    "Prints the blocks of a machine cut program: every command with its fields,\n"
    "the metadata block, the footer and every data block, after checking every\n"
    "check word.\n"
    "  --samples   also print the samples of every raster line\n"
    "  --points    also print the points of every vector block\n"
    "Exit code 0 when the program reads, 1 when it does not, 2 on bad usage.\n";

int dump(tool::Tool& tool, int argc, char** argv)
{
    bool samples = false, points = false;
    const char* file = nullptr;
    // Options may stand before or after the file. A lone "-" is taken as a file name, not as an
    // option.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--samples"))
            samples = true;
        else if (!std::strcmp(argv[i], "--points"))
            points = true;
        else if (argv[i][0] == '-' && argv[i][1] != 0)
            return tool.usage(QStringLiteral("unknown option \"%1\"").arg(QString::fromLocal8Bit(argv[i])));
        else if (file)
            return tool.usage(QStringLiteral("one program at a time"));
        else
            file = argv[i];
    }
    if (!file)
        return tool.usage();
    const QString path = QString::fromLocal8Bit(file);
    QByteArray bytes;
    // input has already printed the error, and it records the path that a later exception is
    // reported against.
    if (!tool.input(path, &bytes))
        return 1;
    Program p;
    QString reason;
    if (!readProgram(bytes, &p, &reason))
        return tool.fail(path, QStringLiteral("not a readable cut program (%1 bytes): %2").arg(bytes.size()).arg(reason));
    std::printf(
        "program of %lld bytes, %zu commands\n", static_cast<long long>(bytes.size()), p.commands.size());
    for (const Command& c : p.commands)
        printCommand(c);

    const Metadata& m = p.metadata;
    std::printf("@%lld Metadata length=%d", static_cast<long long>(m.offset), m.length);
    for (int i = 0; i < 4; ++i)
        std::printf(" slot%d=%d time%d=%u", i, m.slotNumbers[i], i, m.times[i]);
    // The version is shown as hex bytes, so a zero byte cannot end the text early: bytes 1 and 10
    // print as "01 0a".
    std::printf(" version=\"%s\" boardKind=%d\n", m.version.toHex(' ').constData(), m.boardKind);

    for (const RasterBlock& b : p.rasters) {
        std::printf("@%lld RasterData length=%lld samplesPerLine=%d lines=%d level=%d\n",
            static_cast<long long>(b.offset), static_cast<long long>(b.length), b.samplesPerLine, b.lines,
            b.levelWord);
        if (!samples)
            continue;
        for (int l = 0; l < b.lines; ++l) {
            std::printf("  line %d:", l);
            for (int s = 0; s < b.samplesPerLine; ++s)
                std::printf(" %u", b.samples[size_t(l) * size_t(b.samplesPerLine) + size_t(s)]);
            std::printf("\n");
        }
    }
    for (const VectorBlock& b : p.vectors) {
        std::printf("@%lld VectorData length=%lld form=%s points=%zu\n", static_cast<long long>(b.offset),
            static_cast<long long>(b.length), b.carving ? "carving" : "cutting", b.points.size());
        if (!points)
            continue;
        // Control entries are tested first, so they print alike in both forms; the points= count
        // above includes them.
        for (const VectorPoint& v : b.points) {
            if (v.control)
                std::printf("  control x16=%d y16=%d\n", v.x, v.y);
            else if (b.carving)
                std::printf("  point x=%d y=%d below=%d surface=%d\n", v.x, v.y, v.below, v.surface);
            else
                std::printf("  point x=%d y=%d\n", v.x, v.y);
        }
    }
    std::printf("footer length=%d\n", p.footerLength);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    tool::Tool tool("cutdump", "cutdump [--samples] [--points] FILE.cut", helpText);
    // Help wins wherever it stands, even beside a bad option, because dump has not parsed anything
    // yet.
    if (tool.help(argc, argv))
        return 0;
    // A status of 0 from dump still becomes 1 if standard output failed.
    return tool.run([&] { return dump(tool, argc, argv); });
}
