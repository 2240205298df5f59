// Reading programs back: damaged check words are caught, and no cut,
// truncated or altered program makes the reader misbehave.
#include "machine/program/ProgramReader.h"
#include "machine/program/Script.h"
#include "tests/common/Fixture.h"
#include "tests/common/TestUtil.h"

namespace {

using cutprogram::Program;

bool reads(const QByteArray& bytes, QString* error = nullptr)
{
    Program p;
    QString e;
    const bool ok = cutprogram::readProgram(
        reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &p, &e);
    if (error)
        *error = e;
    return ok;
}

TEST(ProgramReader, CatchesDamagedCheckWords)
{
    QString error;
    EXPECT_FALSE(reads(fixture::read("cutprogram", "bad_check.cut"), &error));
    EXPECT_EQ(error, QStringLiteral("Check words of raster line 0 do not match at offset 259"));

    // A changed y of a vector point breaks its check byte.
    QByteArray v = fixture::read("cutprogram", "chained_vector.cut");
    ASSERT_EQ(uint8_t(v[219 + 2 + 4]), 2);
    v[219 + 2 + 4] = 3;
    EXPECT_FALSE(reads(v, &error));
    EXPECT_EQ(error, QStringLiteral("Check byte of vector point 0 does not match at offset 228"));

    // A damaged command header.
    QByteArray h = fixture::read("cutprogram", "runlength.cut");
    h[43 + 3] = 0;
    EXPECT_FALSE(reads(h, &error));
    EXPECT_EQ(error, QStringLiteral("Command code 13 with a wrong check byte at offset 43"));
}

TEST(ProgramReader, EmptyAndNullInput)
{
    Program p;
    QString error;
    EXPECT_FALSE(cutprogram::readProgram(nullptr, 0, &p, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(reads(QByteArray()));
}

TEST(ProgramReader, SurvivesEveryCutAndEveryAlteredByte)
{
    // Each fixture cut at every length, and with every byte replaced by a
    // few values: the reader answers, and a whole fixture still reads.
    for (const char* name : {"runlength", "shared_raster", "chained_vector", "nested_cutouts",
             "drill_rout_keyhole", "legacy_footer"}) {
        const QByteArray bytes = fixture::read("cutprogram", QString::fromLatin1(name) + ".cut");
        ASSERT_TRUE(reads(bytes)) << name;
        // No program cut short reads, not even the current footer without
        // its length word, which looks like the older footer.
        for (qsizetype n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(reads(bytes.left(n))) << name << " cut at " << n;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            for (int v : {0x00, 0xFF, 0x7F, 0xC5}) {
                QByteArray b = bytes;
                b[i] = char(uint8_t(b[i]) ^ v);
                reads(b);
            }
        }
    }
}

// The older 8-byte footer (no length word) is taken only from a program
// whose ProjectInfo gives a format version below 8; in a version 8 program
// the same bytes are a current footer three bytes short.
TEST(ProgramReader, OlderFooterOnlyInOlderPrograms)
{
    // The minimal program up to its metadata block (checked byte by byte
    // elsewhere); the block starts at 47 (0x2F) and is 75 (0x4B) bytes long.
    const QByteArray body = fixture::read("cutprogram", "empty.cut").chopped(11);
    ASSERT_EQ(body.size(), 122);
    const QByteArray current = testutil::hex("E3 3E 0F F0 00 00 00 2F 00 00 4B");
    const QByteArray older = testutil::hex("E3 3E 0F F0 00 00 00 2F");
    const struct
    {
        const char* version;
        QByteArray footer;
        int length; // 0: refused
    } cases[] = {
        {"00 08", current, 11},
        {"00 08", older, 0},
        {"00 07", older, 8},
        {"00 07", current, 11},
        {"00 00", older, 8},
        {"01 00", older, 0},
    };
    for (const auto& c : cases) {
        QByteArray program = body + c.footer;
        program.replace(4, 2, testutil::hex(c.version));
        Program p;
        QString error;
        const bool ok = cutprogram::readProgram(program, &p, &error);
        EXPECT_EQ(ok, c.length != 0) << c.version << " footer of " << c.footer.size() << ": " << qPrintable(error);
        EXPECT_EQ(cutprogram::footerLength(reinterpret_cast<const uint8_t*>(program.constData()), size_t(program.size())),
                  c.length);
        if (ok)
            EXPECT_EQ(p.footerLength, c.length);
        else
            EXPECT_EQ(error.left(9), QStringLiteral("No footer")) << qPrintable(error);
        EXPECT_EQ(Script::getMetaDataOffset(program), c.length ? 47 : -1) << c.version;
    }
}

} // namespace
