// A stand-in for the font outline helper, started by the font client's
// tests through the client itself. It speaks the protocol (version line,
// echoes, aborts, font queries) and answers a glyph job with made-up
// glyphs: every character of a text line is an open square of side 8 at
// x = 10 * index (its fourth side is left to the client's closing line).
// FAKE_RUNELOOM_MODE picks a misbehaviour:
//   version      prints another version
//   silent       prints no version and waits
//   exit         ends at once without a version
//   die          dies (killed) in the middle of its first glyph reply
//   hang         echoes the start of a job and then never answers
//   badcode      sends a record with an undefined code
//   fivepoints   sends a curve with one point too many
//   overflow     sends a line that never ends
//   slow         waits FAKE_RUNELOOM_DELAY ms (default 400) before a glyph
//                reply, taking an abort while it waits
// FAKE_RUNELOOM_FAMILY and FAKE_RUNELOOM_STYLE set what a font query
// resolves to (default: the family asked for, style 0).
#include "foundation/settings/Version.h"
#include "runeloom/protocol/GlyphProtocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace Glyph;

namespace {

QByteArray mode;
FILE* in = nullptr;
FILE* out = nullptr;
GlyphLineReader reader;

void put(const QByteArray& text, bool flush = true)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    if (flush)
        std::fflush(out);
}

bool nextLine(QByteArray* line, int waitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (reader.read(in, line) == GlyphLineReader::Line)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void waitFor(const char* token)
{
    QByteArray line;
    for (;;)
        if (nextLine(&line, 1000) && line.contains(token))
            return;
}

// Answers an abort already read: echo, wait for the restart, echo.
void aborted()
{
    put(frame(QEL_ABORT));
    waitFor(QEL_RESTART);
    put(frame(QEL_RESTART));
}

QByteArray glyphReply(const QStringList& lines)
{
    QByteArray r;
    for (const QString& line : lines) {
        r += frame("55 " + escape(line));
        r += "53 0 0 EOL\n";
        for (int i = 0; i < line.size(); ++i) {
            const QByteArray x0 = QByteArray::number(10 * i), x1 = QByteArray::number(10 * i + 8);
            r += "48 " + x0 + " 0 EOL\n";
            r += "49 " + x1 + " 0 EOL\n";
            r += "49 " + x1 + " 8 EOL\n";
            r += "49 " + x0 + " 8 EOL\n";
            r += "52 0 0 EOL\n";
        }
        r += "54 " + QByteArray::number(10 * line.size()) + " 0 EOL\n";
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 1;
    mode = qgetenv("FAKE_RUNELOOM_MODE");
    in = std::fopen(argv[1], "r");
    out = in ? std::fopen(argv[2], "w") : nullptr;
    if (!out)
        return 1;
    if (mode == "exit")
        return 3;
    if (mode == "silent") {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    std::printf("%s\n", mode == "version" ? "0.0.1" : Version::s_fullVersion);
    std::fflush(stdout);

    int jobs = 0;
    for (;;) {
        QByteArray line;
        if (!nextLine(&line, 100))
            continue;
        if (line.contains(QEL_ABORT)) {
            aborted();
            continue;
        }
        if (!line.contains(QEL_START))
            continue;
        put(frame(QEL_START));
        bool query = false, wasAborted = false;
        QString family;
        QStringList texts;
        for (;;) {
            nextLine(&line, 1 << 30);
            if (line.contains(QEL_ABORT)) {
                aborted();
                wasAborted = true;
                break;
            }
            if (line.contains(QEL_EOF))
                break;
            if (line.contains(QEL_CMD_PREFIX)) {
                if (line.contains("queryFont"))
                    query = true;
                const qsizetype f = line.indexOf("family");
                if (f >= 0)
                    family = unescape(line.mid(f + 7));
            } else if (!line.isEmpty()) {
                texts.append(unescape(line));
            }
        }
        if (wasAborted)
            continue;
        if (query) {
            const QByteArray resolved = qEnvironmentVariableIsSet("FAKE_RUNELOOM_FAMILY")
                                            ? qgetenv("FAKE_RUNELOOM_FAMILY")
                                            : escape(family);
            const QByteArray style = qEnvironmentVariableIsSet("FAKE_RUNELOOM_STYLE")
                                         ? qgetenv("FAKE_RUNELOOM_STYLE")
                                         : QByteArray("0");
            put(frame("family " + resolved + " ") + frame("fontStyle " + style + " ")
                + frame("AllStyles Book ") + frame(QEL_EOF));
            continue;
        }
        ++jobs;
        if (mode == "hang")
            std::this_thread::sleep_for(std::chrono::seconds(60));
        if (mode == "slow") {
            const int delay = qEnvironmentVariableIsSet("FAKE_RUNELOOM_DELAY")
                                  ? qEnvironmentVariableIntValue("FAKE_RUNELOOM_DELAY")
                                  : 400;
            if (nextLine(&line, delay) && line.contains(QEL_ABORT)) {
                aborted();
                continue;
            }
        }
        QByteArray reply = glyphReply(texts);
        if (mode == "die" && jobs == 1) {
            put(reply.left(reply.size() / 2));
            std::raise(SIGKILL);
        }
        if (mode == "badcode")
            reply = "53 0 0 EOL\n47 1 2 EOL\n" + reply;
        if (mode == "fivepoints")
            reply = "48 0 0 EOL\n50 1 1 EOL\n51 2 2 EOL\n51 3 3 EOL\n51 4 4 EOL\n49 5 5 EOL\n" + reply;
        if (mode == "overflow") {
            put(QByteArray(3 << 20, 'x'));
            std::this_thread::sleep_for(std::chrono::seconds(60));
        }
        put(reply + frame(QEL_EOF));
    }
}
