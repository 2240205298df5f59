/*
 * Drives the server inside the test process, with made-up fonts in place of installed ones. A
 * Session appends bytes to a real command file, lets the server drain it in the same thread, and
 * reads the reply file back, so each check sees a settled state without waiting. The first two
 * tests go through a Session and look at replies, state and the current job. The last one hands
 * single command lines straight to applyCommand and needs neither files nor a server.
 */
#include "runeloom/RuneloomServer.h"
#include "runeloom/FontGlyph.h"
#include "runeloom/tests/FakeOutlines.h"
#include "tests/common/Fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Glyphs are built over fake outlines and take only spacing, alignment and arc from the job. The
// font query answers fixed text apart from the family, which is escaped so that a name holding the
// end marker's letters cannot cut the reply short.
RuneloomServer::Services fakeServices()
{
    RuneloomServer::Services s;
    s.makeFont = [](const RuneloomJob& j) {
        return std::make_unique<FontGlyph>(j.spacing, j.alignment, j.arcDegrees,
                                           std::make_unique<FakeOutlines>());
    };
    s.queryFont = [](const RuneloomJob& j) {
        return "family " + Glyph::escape(j.family) + " EOL\nfontStyle 1 EOL\nAllStyles Book\tBold EOL\n";
    };
    return s;
}

// A server over two files of a scratch folder.
struct Session
{
    QTemporaryDir dir;
    QString commandPath = dir.filePath(QStringLiteral("guitoruneloom.txt"));
    QString replyPath = dir.filePath(QStringLiteral("runeloomtogui.txt"));
    // The command file has two handles, one for each side of the exchange: this one writes and the
    // next one reads.
    FILE* commands = nullptr;
    FILE* in = nullptr;
    FILE* out = nullptr;
    std::unique_ptr<RuneloomServer> server;

    Session()
    {
        // Opened for writing first, because that creates the file; opening a missing file for
        // reading would fail.
        commands = std::fopen(QFile::encodeName(commandPath).constData(), "w");
        in = std::fopen(QFile::encodeName(commandPath).constData(), "r");
        out = std::fopen(QFile::encodeName(replyPath).constData(), "w");
        server = std::make_unique<RuneloomServer>(in, out, fakeServices(), QString(), 0);
    }
    ~Session()
    {
        // The server works on in and out, so it goes before they are closed. Left to the member's
        // own destruction, it would go after them.
        server.reset();
        std::fclose(commands);
        std::fclose(in);
        std::fclose(out);
    }
    // The flush has to come before drain, since the server reads through another handle and would
    // not see bytes still in this one's buffer. The bytes may stop in the middle of a token.
    void send(const QByteArray& bytes)
    {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), commands);
        std::fflush(commands);
        server->drain();
    }
    // Reads the file from its start, so each call returns all replies of the session and not just
    // the latest.
    QByteArray replies()
    {
        std::fflush(out);
        QFile f(replyPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

} // namespace

TEST(RuneloomServer, AnExchangeByteForByte)
{
    // Ignored restart, a glyph job ("GEOL" holds the end marker's letters,
    // sent escaped), a job without text, an abort with a start and a second
    // abort ignored while aborting, and a font query.
    Session s;
    // The whole exchange arrives in one piece, so a single drain has to work through all of its
    // jobs.
    s.send(fixture::read(QStringLiteral("runeloom"), QStringLiteral("exchange-commands.txt")));
    EXPECT_TRUE(fixture::sameBytes(fixture::read(QStringLiteral("runeloom"), QStringLiteral("exchange-reply.txt")),
                                   s.replies()));
    EXPECT_EQ(s.server->state(), RuneloomServer::Idle);
}

TEST(RuneloomServer, StatesFollowTheTokens)
{
    Session s;
    s.send("QEL_START");
    EXPECT_EQ(s.server->state(), RuneloomServer::Idle); // no marker yet
    // Completes the token begun by the send before, so the server has to keep unfinished bytes
    // between drains.
    s.send("EOL\n");
    EXPECT_EQ(s.server->state(), RuneloomServer::Commands);
    // The first text line may be a command; once text began, commands are text.
    s.send("QEL_CMD_PREFIX pointSize 20EOL\nfirstEOL\nQEL_CMD_PREFIX pointSize 30EOL\nEOL\n");
    EXPECT_EQ(s.server->state(), RuneloomServer::Text);
    // The size stays 20 because the line asking for 30 came after "first" and was kept as text.
    // The lone end marker adds an empty line, and the newlines after the markers belong to no
    // line.
    EXPECT_EQ(s.server->job().pointSize, 20u);
    EXPECT_EQ(s.server->job().lines,
              (QStringList{QStringLiteral("first"), QStringLiteral("QEL_CMD_PREFIX pointSize 30"), QString()}));
    // A text line holding the end token (sent raw) ends the job there.
    s.send("xx QEL_EOF xxEOL\n");
    EXPECT_EQ(s.server->state(), RuneloomServer::Idle);
    // The finished job has been cleared. Courier is also what the "colour red" case below finds in
    // a job that no command has changed.
    EXPECT_EQ(s.server->job().family, QStringLiteral("Courier"));
    EXPECT_TRUE(s.server->job().lines.isEmpty());
    // An abort while idle, then a restart.
    s.send("QEL_ABORTEOL\n");
    EXPECT_EQ(s.server->state(), RuneloomServer::Aborting);
    s.send("QEL_RESTARTEOL\n");
    EXPECT_EQ(s.server->state(), RuneloomServer::Idle);
    // Only the end is compared, as the replies to the job above come before it.
    EXPECT_TRUE(s.replies().endsWith("QEL_ABORTEOL\nQEL_RESTARTEOL\n"));
}

// Each case gives a command line without its end marker, the field to look at, and that field's
// value as text. Spacing numbers pair up into points, so "1 2 3" gives 1,2 and 3,0 with the
// missing y as 0. The family keeps all its words, while the style keeps only the first. For
// underline the blank after the word decides: with it the flag is 1, without it 0.
TEST(RuneloomServer, CommandLines)
{
    const struct
    {
        const char* line;
        const char* what;
        QString value;
    } cases[] = {
        {"QEL_CMD_PREFIX spacing  1 2 3 4", "spacing", QStringLiteral("1,2 3,4")},
        {"QEL_CMD_PREFIX spacing  1 2 3", "spacing", QStringLiteral("1,2 3,0")},
        {"QEL_CMD_PREFIX spacing ", "spacing", QStringLiteral("0,0")},
        {"QEL_CMD_PREFIX spacing", "spacing", QString()},
        {"QEL_CMD_PREFIX spacing  x 2", "spacing", QStringLiteral("0,2")},
        {"QEL_CMD_PREFIX family DejaVu Sans Mono", "family", QStringLiteral("DejaVu Sans Mono")},
        {"QEL_CMD_PREFIX family G%45OLOGY Sans", "family", QStringLiteral("GEOLOGY Sans")},
        {"QEL_CMD_PREFIX fontStyle Bold Italic", "style", QStringLiteral("Bold")},
        {"QEL_CMD_PREFIX fontStyle ", "style", QString()},
        {"QEL_CMD_PREFIX pointSize 20", "pointSize", QStringLiteral("20")},
        {"QEL_CMD_PREFIX pointSize", "pointSize", QStringLiteral("96")},
        {"QEL_CMD_PREFIX pointSize -5", "pointSize", QStringLiteral("0")},
        {"QEL_CMD_PREFIX fontWeight 75", "weight", QStringLiteral("75")},
        {"QEL_CMD_PREFIX alignment 49", "alignment", QStringLiteral("49")},
        {"QEL_CMD_PREFIX alignment abc", "alignment", QStringLiteral("0")},
        {"QEL_CMD_PREFIX arcDegrees -30", "arc", QStringLiteral("-30")},
        {"QEL_CMD_PREFIX underline ", "underline", QStringLiteral("1")},
        {"QEL_CMD_PREFIX underline", "underline", QStringLiteral("0")},
        {"QEL_CMD_PREFIX strikeout ", "strikeout", QStringLiteral("1")},
        {"QEL_CMD_PREFIX queryFont ", "query", QStringLiteral("1")},
        {"QEL_CMD_PREFIX colour red", "family", QStringLiteral("Courier")},
    };
    for (const auto& c : cases) {
        // A fresh job for each case, so that no value carries over from the one before.
        RuneloomJob j;
        RuneloomServer::applyCommand(j, QLatin1String(c.line));
        const QString what = QLatin1String(c.what);
        // Stays empty when no branch below knows the field, so a new kind of field needs its own
        // branch.
        QString got;
        if (what == QLatin1String("spacing")) {
            QStringList parts;
            for (const QPoint& p : j.spacing)
                parts << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
            got = parts.join(QLatin1Char(' '));
            if (parts.isEmpty())
                got = QString();
        } else if (what == QLatin1String("family")) {
            got = j.family;
        } else if (what == QLatin1String("style")) {
            got = j.style;
        } else if (what == QLatin1String("pointSize")) {
            got = QString::number(j.pointSize);
        } else if (what == QLatin1String("weight")) {
            got = QString::number(j.weight);
        } else if (what == QLatin1String("alignment")) {
            got = QString::number(j.alignment);
        } else if (what == QLatin1String("arc")) {
            got = QString::number(j.arcDegrees);
        } else if (what == QLatin1String("underline")) {
            got = QString::number(j.underline);
        } else if (what == QLatin1String("strikeout")) {
            got = QString::number(j.strikeOut);
        } else if (what == QLatin1String("query")) {
            got = QString::number(j.queryFont);
        }
        EXPECT_EQ(got, c.value) << c.line;
    }
}
