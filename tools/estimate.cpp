// links: emulator
// Estimates how long the machine takes to carve a cut program: runs it
// through the emulated firmware at one or every quality and prints the
// result code, the error record, the counters, the seconds (decimal and as
// a hex float) and the emulator's warnings. Optionally writes the tick
// stream (x, y, z of every servo tick as big-endian 32-bit integers) when
// every run succeeds.
// Exit code 0 when every run succeeded, 1 when a run failed or a file could
// not be read or written (the file and the reason go to standard error), 2
// on bad usage.
#include "machine/emulator/Frame.h"
#include "machine/emulator/exec/Estimate.h"
#include "tools/common/Tool.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const helpText =
    "Runs a cut program through the emulated firmware and prints, per quality,\n"
    "the result code, the error record, the counters, the seconds and the\n"
    "emulator's warnings.\n"
    "  --quality Q   1 to 4, or all (the default)\n"
    "  --ticks FILE  write every servo tick (x, y, z as big-endian 32-bit\n"
    "                integers); with every quality, to FILE.q1 ... FILE.q4;\n"
    "                only when every run succeeds\n"
    "Exit code 0 when every run succeeded, 1 when a run failed or a file could\n"
    "not be read or written, 2 on bad usage.\n";

// The tick stream of one run, gathered in pieces and written through the
// output's temporary file.
struct Ticks
{
    SafeFile* out = nullptr;
    QByteArray pending;
    bool ok = true;

    void flush()
    {
        ok = ok && out->write(pending);
        pending.clear();
    }
};
Ticks g_ticks;

void writeTick(int x, int y, int z)
{
    if (!g_ticks.ok)
        return;
    const int v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        const unsigned u = static_cast<unsigned>(v[i]);
        const char b[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
        g_ticks.pending.append(b, 4);
    }
    if (g_ticks.pending.size() >= (1 << 16))
        g_ticks.flush();
}

int estimate(tool::Tool& tool, int argc, char** argv)
{
    const char* path = nullptr;
    QString quality = QStringLiteral("all");
    QString ticks;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--quality" || a == "--ticks") && i + 1 >= argc)
            return tool.usage(QStringLiteral("%1 needs a value").arg(QString::fromStdString(a)));
        if (a == "--quality")
            quality = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--ticks")
            ticks = QString::fromLocal8Bit(argv[++i]);
        else if (a.size() > 1 && a[0] == '-')
            return tool.usage(QStringLiteral("unknown option \"%1\"").arg(QString::fromStdString(a)));
        else if (path)
            return tool.usage(QStringLiteral("one program at a time"));
        else
            path = argv[i];
    }
    if (!path)
        return tool.usage();
    std::vector<int> qualities;
    if (quality == QLatin1String("all"))
        qualities = {1, 2, 3, 4};
    else if (quality.size() == 1 && quality[0] >= QLatin1Char('1') && quality[0] <= QLatin1Char('4'))
        qualities = {quality[0].unicode() - '0'};
    else
        return tool.usage(QStringLiteral("the quality is 1 to 4 or all, not \"%1\"").arg(quality));

    const QString input = QString::fromLocal8Bit(path);
    QByteArray bytes;
    if (!tool.input(input, &bytes))
        return 1;
    // The firmware runs an empty buffer as a program that does nothing; a
    // file of no bytes is rather the wrong file, or one cut short.
    if (bytes.isEmpty())
        return tool.fail(input, QStringLiteral("the file is empty, not a cut program"));

    // Every tick file is written before any replaces its target, so that a
    // failed one leaves none behind.
    std::vector<std::unique_ptr<SafeFile>> outputs;
    // The names of several streams are made from this one: it too must be
    // a place for a regular file, not a device whose folder takes them.
    if (const QString refused = SafeFile::refusal(ticks, {}); !ticks.isEmpty() && !refused.isNull())
        return tool.fail(ticks, refused);
    if (!ticks.isEmpty())
        for (const int q : qualities) {
            const QString name = qualities.size() > 1 ? ticks + QStringLiteral(".q%1").arg(q) : ticks;
            QStringList taken{input};
            for (const auto& o : outputs)
                taken << o->target();
            outputs.push_back(std::make_unique<SafeFile>(name, taken));
            if (!outputs.back()->open())
                return tool.fail(*outputs.back());
        }

    int failedQuality = 0, failedCode = 0;
    for (size_t k = 0; k < qualities.size(); ++k) {
        const int q = qualities[k];
        if (!outputs.empty()) {
            g_ticks = Ticks {outputs[k].get(), QByteArray(), true};
            emu::emulator_callback(emu::EM_CB_OUTPOINT, reinterpret_cast<emu::em_fn>(&writeTick));
        }
        const emu::EstimateReport r
            = emu::estimateProgram(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), q);
        if (!outputs.empty()) {
            emu::emulator_callback(emu::EM_CB_OUTPOINT, nullptr);
            g_ticks.flush();
            if (!g_ticks.ok || !outputs[k]->finish())
                return tool.fail(*outputs[k]);
        }
        std::printf(
            "q%d: code=%d error=%d line=%d raster=%d vector=%d bits=%d moves=%d sqrts=%d seconds=%.9g "
            "(%a)\n",
            q, r.code, r.errorCode, r.errorLine, r.rasterPoints, r.vectorPoints, r.bitChanges, r.moves,
            r.sqrts, static_cast<double>(r.seconds), static_cast<double>(r.seconds));
        for (const std::string& w : r.warnings)
            std::printf("warn: %s\n", w.c_str());
        if (r.code != 0 && !failedQuality) {
            failedQuality = q;
            failedCode = r.code;
        }
    }
    // A run that fails leaves no tick file, as any failing tool leaves no
    // output.
    if (failedQuality)
        return tool.fail(input, QStringLiteral("the program stops with code %1 at quality %2")
                                    .arg(failedCode)
                                    .arg(failedQuality));
    for (const auto& o : outputs)
        if (!o->commit())
            return tool.fail(*o);
    return 0;
}

QtMessageHandler g_qtMessages = nullptr;

// The emulator's warnings are part of the report on standard output; their
// copies for the debug log stay off standard error.
void logMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!text.startsWith(QLatin1String("EMULATOR: ")) && g_qtMessages)
        g_qtMessages(type, context, text);
}

} // namespace

int main(int argc, char** argv)
{
    tool::Tool tool("estimate", "estimate FILE.cut [--quality 1..4|all] [--ticks FILE]", helpText);
    if (tool.help(argc, argv))
        return 0;
    g_qtMessages = qInstallMessageHandler(logMessage);
    return tool.run([&] { return estimate(tool, argc, argv); });
}
