// Reading programs back: damaged check words are caught, and no cut,
// truncated or altered program makes the reader misbehave.
#include "machine/program/ProgramReader.h"
#include "tests/common/Fixture.h"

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
        // Without its length word the current footer is the older one, so
        // that cut still reads.
        const qsizetype asOlderFooter = name == std::string("legacy_footer") ? -1 : bytes.size() - 3;
        for (qsizetype n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(reads(bytes.left(n)), n == asOlderFooter) << name << " cut at " << n;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            for (int v : {0x00, 0xFF, 0x7F, 0xC5}) {
                QByteArray b = bytes;
                b[i] = char(uint8_t(b[i]) ^ v);
                reads(b);
            }
        }
    }
}

} // namespace
