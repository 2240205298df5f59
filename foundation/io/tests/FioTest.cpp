/*
 * Pins down the binary stream format of Fio and how it behaves when input or use is wrong. Many
 * cases write values through a helper that returns the bytes, compare these with hand-written hex,
 * then read them back through a Reader, whose member f is the Fio under test. Fio keeps one error
 * text: the first failure sets it, later ones leave it alone, and rewind clears it. So the order
 * of calls matters, and a case that expects a new text rewinds first or starts a new Fio. Files,
 * folder times and logged warnings are covered as well.
 */
#include "foundation/io/Fio.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <QBuffer>
#include <cfloat>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/time.h>

using testutil::hex;
using testutil::toHex;

using testutil::Reader;
using testutil::written;

TEST(Fio, StringsKeepNullAndEmptyApart)
{
    QByteArray bytes = written([](Fio& f) {
        f.writeString(QString());
        f.writeString(QLatin1String(""));
        f.writeString(QStringLiteral("h\u00e9"));
    });
    // Null is stored as length FF FF and empty as 00 00. The length counts UTF-8 bytes, not
    // characters: the two characters of the last text take three bytes, 68 C3 A9.
    EXPECT_EQ(toHex(bytes), toHex(hex("FF FF 00 00 00 03 68 C3 A9")));

    Reader r(bytes);
    QString a = QStringLiteral("x"), b, c;
    ASSERT_TRUE(r.f.readString(a));
    ASSERT_TRUE(r.f.readString(b));
    ASSERT_TRUE(r.f.readString(c));
    EXPECT_TRUE(a.isNull());
    EXPECT_FALSE(b.isNull());
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(c, QStringLiteral("h\u00e9"));
}

TEST(Fio, StringLengthLimitsAndReservedLengths)
{
    QByteArray bytes = written([](Fio& f) { EXPECT_TRUE(f.writeString(QString(65530, QLatin1Char('a')))); });
    // Two length bytes plus 65530 (FF FA) bytes of text, the longest accepted. One more would need
    // the length FF FB, which the reader refuses below, so the writer fails before it puts out a
    // byte.
    EXPECT_EQ(bytes.size(), 65532);

    QByteArray none = written([](Fio& f) {
        EXPECT_FALSE(f.writeString(QString(65531, QLatin1Char('a'))));
        EXPECT_EQ(f.errorText(), QStringLiteral("String too long"));
    });
    EXPECT_TRUE(none.isEmpty());

    // A character U+0000 ends the stored text.
    EXPECT_EQ(toHex(written([](Fio& f) { f.writeString(QString::fromUtf16(u"ab\0c", 4)); })),
              toHex(hex("00 02 61 62")));

    // So a stored text holding a zero byte was never written by us: it is
    // refused rather than read and saved shorter.
    for (const char* text : {"00 01 00", "00 04 61 62 00 63", "00 02 31 00"}) {
        // A valid text, z, follows the bad one, so the refusal cannot come from running out of
        // input.
        Reader r(hex(text) + hex("00 01 7A"));
        QString s = QStringLiteral("kept");
        double d = 7;
        EXPECT_FALSE(r.f.readString(s)) << text;
        EXPECT_EQ(s, QStringLiteral("kept")) << text;
        EXPECT_EQ(r.f.errorText(), QString::fromLatin1(badMagic) + QStringLiteral(" (text holding a zero character)"))
            << text;
        Reader real(hex(text));
        // Reals are stored as such texts too, so the same refusal applies: 31 00 is not taken as
        // the number 1.
        EXPECT_FALSE(real.f.readFloat(d)) << text;
        EXPECT_EQ(d, 7) << text;
    }

    // These lengths lie between the longest text, FF FA, and the null mark, FF FF. They are
    // refused with the bad version text and not read as sizes.
    for (const char* len : {"FF FB", "FF FC", "FF FE"}) {
        Reader r(hex(len));
        QString s;
        EXPECT_FALSE(r.f.readString(s)) << len;
        EXPECT_EQ(r.f.errorText(), QString::fromLatin1(badVersion)) << len;
    }
}

TEST(Fio, RealsAreTenDigitDecimalText)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {1.0 / 3.0, "0.3333333333"}, {1e20, "1e+20"}, {2.5, "2.5"}, {-0.001, "-0.001"},
        {0.0, "0"}, {123456789012.0, "1.23456789e+11"},
    };
    for (const Case& c : cases) {
        QByteArray text(c.text);
        // Builds the length prefix from the text: 0.3333333333 has 12 characters, which gives 000c
        // and so the bytes 00 0C.
        QByteArray expected = hex(QByteArray::number(text.size(), 16).rightJustified(4, '0').constData()) + text;
        EXPECT_EQ(toHex(written([&](Fio& f) { f.writeFloat(c.value); })), toHex(expected)) << c.text;
        Reader r(expected);
        double back = 0;
        ASSERT_TRUE(r.f.readFloat(back));
        // Compared with the parsed text and not with c.value, because ten digits do not hold 1.0 /
        // 3.0 exactly.
        EXPECT_DOUBLE_EQ(back, QByteArray(c.text).toDouble());
    }

    // The text abc, an empty text and a null text: none parses as a number, and the target keeps
    // its 7.
    for (const char* bad : {"00 03 61 62 63", "00 00", "FF FF"}) {
        Reader r(hex(bad));
        double v = 7;
        EXPECT_FALSE(r.f.readFloat(v)) << bad;
        EXPECT_EQ(v, 7);
        EXPECT_EQ(r.f.errorText(), QString::fromLatin1(badMagic) + QStringLiteral(" (float conversion)"));
    }
}

TEST(Fio, IntegersAreBigEndianAndReadIntoEachWidth)
{
    EXPECT_EQ(toHex(written([](Fio& f) {
                  f.writeByte(0xAB);
                  f.writeShort(-2);
                  f.writeInt(0x01020304);
              })),
              toHex(hex("AB FF FE 01 02 03 04")));

    // The first two pairs hold the same bytes. Read into an int, FF FE is sign-extended to -2;
    // read into an unsigned int it gives 65534.
    Reader r(hex("FF FE FF FE 80 00 00 01 02 00"));
    int si = 0;
    unsigned int ui = 0;
    ASSERT_TRUE(r.f.readShort(si));
    ASSERT_TRUE(r.f.readShort(ui));
    EXPECT_EQ(si, -2);
    EXPECT_EQ(ui, 65534u);
    int i = 0;
    ASSERT_TRUE(r.f.readInt(i));
    EXPECT_EQ(i, int(0x80000001u));
    // Each starts with the opposite of the value expected, so a read that stored nothing would
    // show. The byte 02 must read as true, not only 01.
    bool b = false, z = true;
    ASSERT_TRUE(r.f.readByte(b));
    ASSERT_TRUE(r.f.readByte(z));
    EXPECT_TRUE(b);
    EXPECT_FALSE(z);
    EXPECT_TRUE(r.f.assertEOF());
}

TEST(Fio, ReadVerifyMagicAcceptsOlderRefusesNewer)
{
    // The result is the version found, and 0 stands for failure. With 18 as the newest accepted
    // version, 00 12 passes as 18 and 00 13, which is 19, is refused.
    struct Case { const char* bytes; unsigned short result; const char* error; };
    const Case cases[] = {
        {"1E 58 00 05", 5, nullptr},
        {"1E 58 00 12", 18, nullptr},
        {"1E 58 00 13", 0, badVersion},
        {"1E 59 00 01", 0, badMagic},
        {"1E 58 00 00", 0, badMagic}, // versions start at 1
        {"1E", 0, "Premature end-of-file"},
    };
    for (const Case& c : cases) {
        Reader r(hex(c.bytes));
        EXPECT_EQ(r.f.readVerifyMagic(0x1E58, 18), c.result) << c.bytes;
        EXPECT_EQ(r.f.errorText(), c.error ? QString::fromLatin1(c.error) : QString()) << c.bytes;
    }
}

TEST(Fio, FirstErrorWins)
{
    Reader r(hex("22"));
    unsigned short m, v;
    EXPECT_FALSE(r.f.readMagic(m, v));
    EXPECT_EQ(r.f.errorText(), QStringLiteral("Premature end-of-file"));
    // Fails with the same text as the read before, so this alone cannot show which failure was
    // kept; the second Reader below uses two different ones.
    EXPECT_EQ(r.f.readVerifyMagic(0x1234, 1), 0);
    EXPECT_EQ(r.f.errorText(), QStringLiteral("Premature end-of-file"));
    // rewind clears the held text
    EXPECT_TRUE(r.f.rewind());
    EXPECT_FALSE(r.f.hasError());

    // Two failures with different texts: the first one stays.
    Reader two(hex("12 35 00 01"));
    EXPECT_EQ(two.f.readVerifyMagic(0x1234, 1), 0);
    EXPECT_EQ(two.f.errorText(), QString::fromLatin1(badMagic));
    QString s;
    EXPECT_FALSE(two.f.readString(s));
    EXPECT_EQ(two.f.errorText(), QString::fromLatin1(badMagic));
    two.f.setError(QStringLiteral("later"));
    EXPECT_EQ(two.f.errorText(), QString::fromLatin1(badMagic));
}

TEST(Fio, SharedObjectIsWrittenOnceAndReadBackAsOnePointer)
{
    int object = 42;
    QByteArray bytes = written([&](Fio& f) {
        for (int i = 0; i < 2; ++i) {
            bool already = true;
            ASSERT_TRUE(f.writeMagic(0x22E4, 1));
            ASSERT_TRUE(f.writeTag(0x22E4, &object, already));
            // The first pass hands out id 0 and the caller writes the body. The second finds the
            // same pointer, repeats id 0 and leaves the body out, so 99 appears once in the bytes.
            EXPECT_EQ(already, i == 1);
            if (!already)
                f.writeByte(0x99);
        }
    });
    EXPECT_EQ(toHex(bytes), toHex(hex("22 E4 00 01 00 00 00 00 99 22 E4 00 01 00 00 00 00")));

    Reader r(bytes);
    int readObject = 0;
    void* first = nullptr;
    void* second = nullptr;
    for (void** slot : {&first, &second}) {
        ASSERT_EQ(r.f.readVerifyMagic(0x22E4, 1), 1);
        // A junk pointer that is never followed: readTag must overwrite it, with null for an id
        // not yet bound.
        void* obj = reinterpret_cast<void*>(1);
        ASSERT_TRUE(r.f.readTag(0x22E4, obj));
        if (!obj) {
            int id = -1;
            // A null from readTag means the caller has to make the object and bind it. It is bound
            // before the body is read, and the id handed back is the 0 just read.
            ASSERT_TRUE(r.f.setTag(0x22E4, &readObject, id));
            EXPECT_EQ(id, 0);
            unsigned char body;
            ASSERT_TRUE(r.f.readByte(body));
            EXPECT_EQ(body, 0x99);
            obj = &readObject;
        }
        *slot = obj;
    }
    EXPECT_EQ(first, &readObject);
    EXPECT_EQ(second, &readObject);
    EXPECT_TRUE(r.f.findTag(0x22E4, &readObject));
    EXPECT_FALSE(r.f.findTag(0x3038, &readObject));
}

TEST(Fio, TagErrors)
{
    {
        QByteArray bytes;
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Write);
        bool already;
        EXPECT_FALSE(f.writeTag(0x22E4, nullptr, already));
        EXPECT_EQ(f.errorText(), QStringLiteral("interal error: getRef null ref"));
    }
    int a = 1, b = 2;
    {
        // an id beyond the next one
        Reader r(hex("00 00 00 05"));
        void* obj;
        // No id has been bound yet, so the next new one would be 0; 5 skips ahead.
        EXPECT_FALSE(r.f.readTag(0x22E4, obj));
        EXPECT_EQ(r.f.errorText(), QString::fromLatin1(badMagic));
    }
    {
        // an id registered under another magic
        Reader r(hex("00 00 00 00 00 00 00 00"));
        void* obj;
        int id;
        ASSERT_TRUE(r.f.readTag(0x3038, obj));
        ASSERT_TRUE(r.f.setTag(0x3038, &a, id));
        // Id 0 was bound under 0x3038, so asking for it under 0x22E4 must fail rather than return
        // an object of another kind.
        EXPECT_FALSE(r.f.readTag(0x22E4, obj));
        EXPECT_EQ(r.f.errorText(), QStringLiteral("internal error: missing reference"));
    }
    {
        // rebinding an id to an equivalent shared object
        Reader r(hex("00 00 00 00 00 00 00 00"));
        void* obj;
        int id;
        ASSERT_TRUE(r.f.readTag(0x15B2, obj));
        ASSERT_TRUE(r.f.setTag(0x15B2, &a, id));
        // This overload takes the id first and replaces the pointer held for it, so the second 00
        // 00 00 00 yields b and no longer a.
        ASSERT_TRUE(r.f.setTag(id, 0x15B2, &b));
        ASSERT_TRUE(r.f.readTag(0x15B2, obj));
        EXPECT_EQ(obj, &b);
        EXPECT_FALSE(r.f.setTag(id, 0x15B2, nullptr));
        EXPECT_EQ(r.f.errorText(), QStringLiteral("internal error: setTag null ref"));
    }
    {
        Reader r{QByteArray()};
        EXPECT_FALSE(r.f.setTag(3, 0x15B2, &a));
        EXPECT_EQ(r.f.errorText(), QStringLiteral("internal error: setTag invalid id"));
    }
}

namespace {

// Has to be global because Qt calls the handler below as a plain function, which cannot carry
// state of its own. It is cleared before each case.
QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

} // namespace

TEST(Fio, RefusedHeadsAndTagsLogAWarning)
{
    struct Case { const char* bytes; bool tag; const char* warning; };
    const Case cases[] = {
        {"1E 59 00 01", false, "FIO readVerify: bad magic 1e59 / 1e58"},
        {"1E 58 00 13", false, "FIO readVerify: bad version 19 / 18"},
        {"00 00 00 05", true, "FIO readTag: bad id 5 / 0"},
    };
    for (const Case& c : cases) {
        g_warnings.clear();
        QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        Reader r(hex(c.bytes));
        void* obj = nullptr;
        if (c.tag)
            EXPECT_FALSE(r.f.readTag(0x1E58, obj));
        else
            EXPECT_EQ(r.f.readVerifyMagic(0x1E58, 18), 0);
        // The checks above are EXPECT, which do not leave the function, so the earlier handler is
        // put back even when one fails.
        qInstallMessageHandler(previous);
        // Compares the whole list, so a second warning would fail too. Each text gives the value
        // found and then the one it was held against: 00 13 is logged as 19 / 18.
        EXPECT_EQ(g_warnings, QStringList(QString::fromLatin1(c.warning))) << c.bytes;
    }
}

TEST(Fio, StreamStateErrors)
{
    QByteArray one = hex("01 02");
    QBuffer buf(&one);
    Fio f(&buf, Fio::Read);
    unsigned char b;
    ASSERT_TRUE(f.readByte(b));
    EXPECT_FALSE(f.assertEOF());
    EXPECT_EQ(f.errorText(), QStringLiteral("Extra data at end-of-file"));

    QByteArray other;
    QBuffer buf2(&other);
    EXPECT_FALSE(f.open(&buf2, Fio::Write));
    EXPECT_TRUE(f.rewind()); // clears the text
    EXPECT_TRUE(f.readByte(b)); // the first medium is still attached
    EXPECT_EQ(b, 0x01);

    char dummy[2];
    EXPECT_FALSE(f.readData(dummy, -1));
    EXPECT_EQ(f.errorText(), QStringLiteral("Negative read"));
    EXPECT_TRUE(f.close());

    Fio closed;
    EXPECT_FALSE(closed.close());
    EXPECT_EQ(closed.errorText(), QStringLiteral("File not open"));
    // The expected text is the same as for close, so a fresh object is needed to show that
    // writeByte sets it.
    Fio closed2;
    EXPECT_FALSE(closed2.writeByte(1));
    EXPECT_EQ(closed2.errorText(), QStringLiteral("File not open"));

    QByteArray empty;
    QBuffer buf3(&empty);
    Fio w(&buf3, Fio::Write);
    EXPECT_FALSE(w.writeData(dummy, -3));
    EXPECT_EQ(w.errorText(), QStringLiteral("Negative write"));
}

TEST(Fio, AlreadyOpenKeepsTheFirstMedium)
{
    QByteArray first, second;
    QBuffer b1(&first), b2(&second);
    Fio f(&b1, Fio::Write);
    EXPECT_FALSE(f.open(&b2, Fio::Write));
    EXPECT_EQ(f.errorText(), QStringLiteral("Already open"));
    f.writeByte(7);
    f.close();
    EXPECT_EQ(first.size(), 1);
    EXPECT_TRUE(second.isEmpty());
}

TEST(Fio, ImagesArePngWithCheckedLength)
{
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(qRgba(10, 20, 30, 255));
    img.setPixel(1, 1, qRgba(200, 100, 50, 128));
    QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(f.writeImage(img)); });
    ASSERT_GT(bytes.size(), 12);
    // A four-byte length comes first, so the PNG signature starts at offset 4.
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("\x89PNG", 4));
    Reader r(bytes);
    QImage back;
    ASSERT_TRUE(r.f.readImage(back));
    // Decoding may yield another pixel format, so the result is brought to the format of the
    // source before comparing.
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), img);

    struct Case { const char* bytes; QString error; };
    const Case cases[] = {
        {"FF FF FF FF", QStringLiteral("Negative read")},
        {"7F FF FF FF 89 50", QString::fromLatin1(badMagic)}, // more than the stream holds
        {"00 00 00 02 01 02", QStringLiteral("Image decode failure")},
    };
    for (const Case& c : cases) {
        Reader bad(hex(c.bytes));
        QImage out;
        EXPECT_FALSE(bad.f.readImage(out)) << c.bytes;
        EXPECT_EQ(bad.f.errorText(), c.error) << c.bytes;
    }

    QByteArray none = written([](Fio& f) {
        EXPECT_FALSE(f.writeImage(QImage()));
        EXPECT_EQ(f.errorText(), QStringLiteral("Image encoding failure"));
    });
    // The failure comes before the length is written, so no stray prefix is left.
    EXPECT_TRUE(none.isEmpty());
}

TEST(Fio, FontsRoundTripAndOlderDescriptionsLoad)
{
    QFont font(QStringLiteral("DejaVu Sans"), 14);
    font.setItalic(true);
    QByteArray bytes = written([&](Fio& f) { f.writeFont(font); });
    Reader r(bytes);
    QFont back;
    ASSERT_TRUE(r.f.readFont(back));
    EXPECT_EQ(back.family(), font.family());
    EXPECT_EQ(back.pointSize(), 14);
    EXPECT_TRUE(back.italic());

    // A ten-field description from older files, with the old bold weight 75.
    QByteArray old = written([](Fio& f) { f.writeString(QStringLiteral("DejaVu Serif,12,-1,5,75,0,0,0,0,0")); });
    Reader r2(old);
    ASSERT_TRUE(r2.f.readFont(back));
    EXPECT_EQ(back.family(), QStringLiteral("DejaVu Serif"));
    // The weight 75 must be converted from the old scale; on the scale the writer uses, where
    // normal is 400, it would not count as bold.
    EXPECT_TRUE(back.bold());

    Reader r3(hex("00 00"));
    EXPECT_FALSE(r3.f.readFont(back));
    EXPECT_EQ(r3.f.errorText(), QStringLiteral("Unknown font: "));
}

// What the writer writes, the reader reads, and reading it again gives the
// same text: fonts without a family, with a U+0000 or commas in a name.
TEST(Fio, EveryFontWrittenReadsBack)
{
    auto font = [](const QString& family, const QString& style = QString()) {
        QFont f;
        f.setFamily(family);
        f.setPointSize(12);
        if (!style.isNull())
            f.setStyleName(style);
        return f;
    };
    const struct
    {
        QFont font;
        const char* text; // as stored
        const char* family; // as read back
    } cases[] = {
        {font(QString()), ",12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", ""},
        {font(QString::fromUtf16(u"Ab\0c", 4)), "Abc,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", "Abc"},
        {font(QStringLiteral("Sans"), QStringLiteral("a,b")), "Sans,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1,ab", "Sans"},
        {font(QStringLiteral("a,b"), QStringLiteral("Bold")), "ab,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1,Bold", "ab"},
        {font(QStringLiteral("Sans"), QStringLiteral("Bold")), "Sans,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1,Bold", "Sans"},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(f.writeFont(c.font)); });
        const QByteArray text(c.text);
        // Commas separate the fields, so one inside a name would shift the rest: a,b is stored as
        // ab, and U+0000 is dropped likewise.
        EXPECT_EQ(toHex(bytes), toHex(hex(QByteArray::number(text.size(), 16).rightJustified(4, '0')) + text)) << c.text;
        Reader r(bytes);
        QFont back;
        ASSERT_TRUE(r.f.readFont(back)) << c.text << ": " << qPrintable(r.f.errorText());
        EXPECT_EQ(back.family(), QString::fromUtf8(c.family));
        EXPECT_EQ(written([&](Fio& f) { f.writeFont(back); }), bytes) << c.text;
    }

    // A U+0000 in a stored font text (which no writer makes) is refused.
    Reader r(hex("00 08") + QByteArray("Ab\0c,12,5", 10).left(8));
    QFont back;
    EXPECT_FALSE(r.f.readFont(back));
    // The length 8 covers Ab, the zero, c and ",12,", so the text is cut after the second comma.
    // The message shows the zero as a visible backslash and 0.
    EXPECT_EQ(r.f.errorText(), QStringLiteral("Unknown font: Ab\\0c,12,"));
}

// Every finite double written reads back as the double whose ten-digit
// text was written; the largest ones take the largest ten-digit value.
TEST(Fio, EveryFiniteRealReadsBack)
{
    // DBL_MAX is about 1.79769313486e308. Rounded to ten digits it would be 1.797693135e+308,
    // which lies above DBL_MAX and parses as infinity, so the last digit stays 4. At the small end
    // normal rounding is kept: DBL_MIN ends in 859. Negative zero loses its sign.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {DBL_MAX, "1.797693134e+308"},
        {-DBL_MAX, "-1.797693134e+308"},
        {1.7976931345e308, "1.797693134e+308"},
        {1.797693134e308, "1.797693134e+308"},
        {1.79769313e308, "1.79769313e+308"},
        {DBL_MIN, "2.225073859e-308"},
        {4.9406564584124654e-324, "4.940656458e-324"},
        {-0.0, "0"},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(f.writeFloat(c.value)); });
        const QByteArray text(c.text);
        EXPECT_EQ(toHex(bytes), toHex(hex(QByteArray::number(text.size(), 16).rightJustified(4, '0')) + text)) << c.text;
        Reader r(bytes);
        double back = 0;
        ASSERT_TRUE(r.f.readFloat(back)) << c.text;
        EXPECT_EQ(back, text.toDouble()) << c.text;
        EXPECT_EQ(written([&](Fio& f) { f.writeFloat(back); }), bytes) << c.text;
    }
}

TEST(Fio, FilesOpenWriteReadAndReportSystemErrors)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    {
        Fio f(path, Fio::Write);
        ASSERT_TRUE(f.isOpen());
        f.writeString(QStringLiteral("abc"));
        EXPECT_EQ(f.tell(), 5);
        ASSERT_TRUE(f.close());
    }
    {
        Fio f(path, Fio::Append);
        f.writeByte(9);
        f.close();
    }
    Fio f(path, Fio::Read);
    EXPECT_EQ(f.remaining(), 6);
    // The file holds 5 bytes plus the one appended, so a count of 7 cannot fit and is refused with
    // the bad magic text.
    EXPECT_FALSE(f.checkCount(7));
    EXPECT_EQ(f.errorText(), QString::fromLatin1(badMagic));
    // Drops the error left by checkCount, so that the premature end further down can be reported.
    f.rewind();
    QString s;
    ASSERT_TRUE(f.readString(s));
    EXPECT_EQ(s, QStringLiteral("abc"));
    EXPECT_TRUE(f.seek(1));
    unsigned char b;
    ASSERT_TRUE(f.readByte(b));
    EXPECT_EQ(b, 0x03);
    EXPECT_TRUE(f.seek(5));
    ASSERT_TRUE(f.readByte(b));
    EXPECT_EQ(b, 9);
    EXPECT_TRUE(f.assertEOF());
    EXPECT_FALSE(f.readByte(b));
    EXPECT_EQ(f.errorText(), QStringLiteral("Premature end-of-file"));

    // A file whose read fails outright (a folder opened as a file reports
    // an error, not an end) gives the same text as one that ran out.
    Fio folder(dir.path(), Fio::Read);
    ASSERT_TRUE(folder.isOpen());
    EXPECT_FALSE(folder.readByte(b));
    EXPECT_EQ(folder.errorText(), QStringLiteral("Premature end-of-file"));

    Fio missing(dir.filePath(QStringLiteral("none/x.bin")), Fio::Read);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.errorText(), QStringLiteral("No such file or directory"));
}

TEST(Fio, DirectoryTimestampIsRefreshedWithoutTouchingFiles)
{
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("proj"));
    ASSERT_TRUE(QDir().mkpath(sub));
    // A user's file that happens to carry the old helper file name survives.
    QFile user(sub + QStringLiteral("/QEL_TEMP_FILE"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("keep");
    user.close();
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    // Sets access and modification time three days back. It has to follow the creation of the user
    // file, which itself updates the folder's time.
    struct timeval tv[2] = {{old.toSecsSinceEpoch(), 0}, {old.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(utimes(QFile::encodeName(sub).constData(), tv), 0);

    // demo.mpc does not exist and need not: the time that changes is that of the folder holding
    // it.
    EXPECT_TRUE(Fio::updateDirectoryTimestamp(sub + QStringLiteral("/demo.mpc")));
    // The present is three days after old, so a margin of one day tells refreshed from untouched
    // even where file times are coarse.
    EXPECT_GT(QFileInfo(sub).lastModified(), old.addDays(1));
    QFile again(sub + QStringLiteral("/QEL_TEMP_FILE"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("keep"));
    EXPECT_FALSE(Fio::updateDirectoryTimestamp(dir.filePath(QStringLiteral("gone/demo.mpc"))));
}

TEST(Fio, SeekIsRefusedWhileAFilterRuns)
{
    QByteArray bytes = testutil::hex("01 02 03 04");
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Read);
    f.startMd5();
    // An MD5 digest depends on the bytes in sequence, so a jump would change it. Seeking is
    // refused while startEncrypt is in force as well.
    EXPECT_FALSE(f.seek(2));
    EXPECT_EQ(f.errorText(), QStringLiteral("Seek not allowed with LFSR or MD5"));
    EXPECT_FALSE(f.getMd5().isNull());
    // Clears the first refusal, so the next part starts without a held error.
    f.rewind();
    f.startEncrypt(7);
    EXPECT_FALSE(f.seek(2));
    f.stopEncrypt();
    f.rewind();
    // The same seek succeeds once stopEncrypt has run.
    EXPECT_TRUE(f.seek(2));
    unsigned char b;
    ASSERT_TRUE(f.readByte(b));
    EXPECT_EQ(b, 3);
    EXPECT_FALSE(f.seek(99));
    EXPECT_EQ(f.errorText(), QStringLiteral("Invalid offset"));
    EXPECT_TRUE(f.getMd5().isNull()); // nothing running
}
