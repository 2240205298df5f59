#include "runeloom/protocol/GlyphProtocol.h"
#include "tests/common/Gate.h"
#include "tests/common/Wait.h"
#include "tests/common/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

using namespace Glyph;

TEST(GlyphEscape, PayloadsNeverHoldATokenAndComeBackIntact)
{
    const struct
    {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"GEOLOGY", "G%45OLOGY"},
        {"QEL_EOF", "Q%45L_%45OF"},
        {"a QEL_ABORT b", "a Q%45L_ABORT b"},
        {"EOL", "%45OL"},
        {"100% oak", "100%25 oak"},
        {"tab\there", "tab%09here"},
        {"line\nfeed\rcr", "line%0Afeed%0Dcr"},
        {"Bold Italic", "Bold Italic"},
        {"", ""},
        {"\xC3\x84rger \xE2\x82\xAC", "\xC3\x84rger \xE2\x82\xAC"}, // non-ASCII stays UTF-8
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QByteArray e = escape(text);
        EXPECT_EQ(e, QByteArray(c.escaped)) << c.text;
        EXPECT_EQ(unescape(e), text) << c.text;
        for (const char* token : {QEL_START, QEL_EOF, QEL_ABORT, QEL_RESTART, QEL_CMD_PREFIX, QEL_EOL})
            EXPECT_FALSE(e.contains(token)) << c.text << " holds " << token;
    }
    // What is not a well-formed escape stays as it is.
    EXPECT_EQ(unescape("50%"), QStringLiteral("50%"));
    EXPECT_EQ(unescape("%4"), QStringLiteral("%4"));
    EXPECT_EQ(unescape("%zz%41"), QStringLiteral("%zzA"));
    EXPECT_EQ(unescape("%e9"), QString::fromUtf8("\xEF\xBF\xBD")); // a lone byte that is not UTF-8
}

TEST(GlyphNumber, WritesWhatPrintfWritesInTheCLocale)
{
    const struct
    {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},           {-0.0, "-0"},        {0.5, "0.5"},       {-3, "-3"},
        {12.5, "12.5"},     {1.0 / 3, "0.333333"}, {100000, "100000"}, {123456.7, "123457"},
        {1234567, "1.23457e+06"}, {0.0001, "0.0001"}, {0.00001, "1e-05"}, {-17.0625, "-17.0625"},
        {9.234375, "9.23438"}, {1e21, "1e+21"},
    };
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "C");
    for (const auto& c : cases) {
        EXPECT_EQ(number(c.v), QByteArray(c.text)) << c.text;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", c.v);
        EXPECT_EQ(number(c.v), QByteArray(buf)) << c.text;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(GlyphFraming, LinesAndCommands)
{
    EXPECT_EQ(frame(QEL_START), QByteArray("QEL_STARTEOL\n"));
    EXPECT_EQ(frame(command("spacing", "  1 0 2 0")), QByteArray("QEL_CMD_PREFIX spacing  1 0 2 0EOL\n"));
    EXPECT_EQ(frame(command("underline", " ")), QByteArray("QEL_CMD_PREFIX underline EOL\n"));
}

TEST(GlyphLineReader, LinesEndAtTheMarkerNotAtTheLineFeed)
{
    // Each row: the pieces the writer delivers one read at a time, and
    // what each read hands out ("-" for no line yet).
    const struct
    {
        std::vector<std::string> reads;
        std::vector<const char*> lines;
    } cases[] = {
        {{"QEL_STARTEOL\n"}, {"QEL_START"}},
        // A read ending inside a token: the rest and the marker come later.
        {{"QEL_ST", "ARTEOL\n"}, {"-", "QEL_START"}},
        // A line feed alone ends nothing; the parts are joined.
        {{"QEL_ST\n", "ARTEOL\n"}, {"-", "QEL_START"}},
        // The marker may be split too.
        {{"49 1 2 E", "OL\n"}, {"-", "49 1 2 "}},
        // NULs are dropped.
        {{std::string("QEL_\0EOF", 8), "EOL\n"}, {"-", "QEL_EOF"}},
        // Every marker goes (one pass from the left), an empty line is a line.
        {{"aEOLbEOL\n"}, {"ab"}},
        {{"EOL\n"}, {""}},
    };
    for (const auto& c : cases) {
        GlyphLineReader r;
        ASSERT_EQ(c.reads.size(), c.lines.size());
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const std::string& piece = c.reads[i];
            QByteArray bytes(piece.data(), qsizetype(piece.size()));
            QByteArrayView view(bytes);
            QByteArray line;
            const auto res = r.feed(view, &line);
            if (!std::strcmp(c.lines[i], "-")) {
                EXPECT_EQ(res, GlyphLineReader::None) << piece;
            } else {
                ASSERT_EQ(res, GlyphLineReader::Line) << piece;
                EXPECT_EQ(line, QByteArray(c.lines[i])) << piece;
            }
        }
    }
}

TEST(GlyphLineReader, AnUnendingLineIsDroppedAtTheLimit)
{
    GlyphLineReader r(16);
    QByteArray bytes(40, 'x');
    bytes += "\nok EOL\n";
    QByteArrayView view(bytes);
    QByteArray line;
    EXPECT_EQ(r.feed(view, &line), GlyphLineReader::Overflow);
    // The rest of that line is then read as a partial line of its own.
    while (r.feed(view, &line) != GlyphLineReader::Line)
        ASSERT_FALSE(view.isEmpty());
    EXPECT_EQ(line, QByteArray("ok "));
}

TEST(GlyphLineReader, AFileReadWhileTheOtherSideAppends)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("replies.txt"));
    FILE* w = std::fopen(QFile::encodeName(path).constData(), "w");
    FILE* rf = std::fopen(QFile::encodeName(path).constData(), "r");
    ASSERT_TRUE(w && rf);
    GlyphLineReader r;
    QByteArray line;
    EXPECT_EQ(r.read(rf, &line), GlyphLineReader::None); // nothing yet
    std::fputs("55 G%45OLOGY", w);
    std::fflush(w);
    EXPECT_EQ(r.read(rf, &line), GlyphLineReader::None);
    std::fputs("EOL\n53 0 0 EOL\n", w);
    std::fflush(w);
    ASSERT_EQ(r.read(rf, &line), GlyphLineReader::Line);
    EXPECT_EQ(line, QByteArray("55 G%45OLOGY"));
    ASSERT_EQ(r.read(rf, &line), GlyphLineReader::Line);
    EXPECT_EQ(line, QByteArray("53 0 0 "));
    EXPECT_EQ(r.read(rf, &line), GlyphLineReader::None);
    std::fclose(rf);
    std::fclose(w);
}

TEST(GlyphFileWaiter, WakesOnAChangeAndTimesOutOtherwise)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("commands.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    GlyphFileWaiter waiter(path);
    EXPECT_FALSE(waiter.wait(30));
    // A change made before the wait is not lost.
    f.write("x");
    f.flush();
    EXPECT_TRUE(waiter.wait(testutil::patience));
    EXPECT_FALSE(waiter.wait(30));
    // A change from another thread as the wait begins wakes it (a wait
    // that ran to its limit would say false).
    testutil::Gate waiting;
    std::thread writer([&] {
        waiting.pass();
        QFile g(path);
        g.open(QIODevice::Append);
        g.write("y");
    });
    waiting.open();
    EXPECT_TRUE(waiter.wait(testutil::patience));
    writer.join();
}
