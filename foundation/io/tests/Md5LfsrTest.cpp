#include "foundation/io/Lfsr.h"
#include "foundation/io/Md5.h"
#include "tests/common/TestUtil.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

QString digestOf(const QByteArray& bytes)
{
    Md5 md5;
    md5.addData(bytes.constData(), size_t(bytes.size()));
    return md5.finish();
}

QByteArray sequence(int n)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes.append(char(i & 0xFF));
    return bytes;
}

} // namespace

// Expected digests come from a separate model of the digest whose compression
// matches the published MD5 and whose final block is built by hand: count at
// bytes 55-62 (so 55 bytes end with B8 01 at 55, and 63 bytes give a second
// final block with 80 at 63).
TEST(Md5, VariantVectors)
{
    struct Case
    {
        const char* name;
        QByteArray input;
        const char* digest;
    };
    const Case cases[] = {
        // The empty input agrees with the published digest.
        {"empty", QByteArray(), "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "abc", "045dba1e8e3dfb56201f005b7608d40e"},
        {"55 bytes: count's low byte B8 replaces the 80 marker", QByteArray(55, 'a'), "1e83c928a7e7c0a6288cdd182e2200fa"},
        {"56 bytes: two final blocks", QByteArray(56, 'a'), "76f1b712fbd97973b351b9b14b6d0915"},
        {"63 bytes: second final block keeps 80 at 63", QByteArray(63, 'a'), "c1f9a5bbdda4e96397ecd2a400dccb8a"},
        {"64 bytes: one full block", QByteArray(64, 'a'), "845860ffaf81662f71b4198433523ffb"},
        {"200 bytes", sequence(200), "d905e46c11a3a109c08eeddc4afe7bf3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digestOf(c.input).toStdString(), c.digest) << c.name;
}

TEST(Md5, DiffersFromPublishedDigestForNonEmptyInput)
{
    EXPECT_NE(digestOf("abc"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(Md5, ByteAtATimeMatchesWholeBufferAndFinishStartsAfresh)
{
    const QByteArray data = sequence(130);
    Md5 md5;
    for (char b : data)
        md5.addByte((unsigned char)b);
    EXPECT_EQ(md5.finish(), digestOf(data));
    EXPECT_EQ(md5.finish(), digestOf(QByteArray()));
}

TEST(Lfsr, KeystreamIsFrozen)
{
    struct Case
    {
        uint32_t seed;
        const char* keystream;
        uint32_t stateAfter;
    };
    const Case cases[] = {
        {0x12345678u, "3C D4 58 91 DA 76 9C 1F", 0xCE7C8721u},
        {0x2626B9EEu, "EF 3A C8 C9 96 EC 8E 85", 0x6ABE2309u},
        {1u, "00 00 00 01 00 00 00 09", 0x04000001u},
        // A zero register stays zero: the bytes pass unchanged.
        {0u, "00 00 00 00 00 00 00 00", 0u},
    };
    for (const Case& c : cases) {
        Lfsr lfsr(c.seed);
        QByteArray out;
        for (int i = 0; i < 8; ++i)
            out.append(char(lfsr.cryptByte(0)));
        EXPECT_EQ(testutil::toHex(out), c.keystream) << std::hex << c.seed;
        EXPECT_EQ(lfsr.state(), c.stateAfter) << std::hex << c.seed;
    }
}

TEST(Lfsr, ScramblingTwiceWithTheSameSeedRestoresTheBytes)
{
    const QByteArray plain = sequence(300);
    for (uint32_t seed : {0xB965FC19u, 0x80000000u, 0xFFFFFFFFu}) {
        Lfsr a(seed), b(seed);
        QByteArray scrambled, restored;
        for (char ch : plain)
            scrambled.append(char(a.cryptByte((unsigned char)ch)));
        for (char ch : scrambled)
            restored.append(char(b.cryptByte((unsigned char)ch)));
        EXPECT_NE(scrambled, plain) << seed;
        EXPECT_EQ(restored, plain) << seed;
    }
}

// The block paths (three keystream bytes per register update, whole digest
// blocks taken in place) give the bytes of the byte-at-a-time paths, for
// every length and split.
TEST(Lfsr, BlockCryptMatchesByteAtATime)
{
    const QByteArray plain = sequence(67);
    for (uint32_t seed : {0x12345678u, 0x80000001u, 0xFFFFFFFFu, 1u})
        for (int n = 0; n <= plain.size(); ++n) {
            Lfsr bytewise(seed), blockwise(seed);
            QByteArray expect = plain.left(n), got = plain.left(n);
            for (char& ch : expect)
                ch = char(bytewise.cryptByte((unsigned char)ch));
            // Two calls, so that the second starts mid-way through a word.
            const int split = n / 3 + (n % 2);
            blockwise.crypt(reinterpret_cast<unsigned char*>(got.data()), size_t(split));
            blockwise.crypt(reinterpret_cast<unsigned char*>(got.data()) + split, size_t(n - split));
            EXPECT_EQ(got, expect) << std::hex << seed << " " << std::dec << n;
            EXPECT_EQ(blockwise.state(), bytewise.state()) << n;
        }
}

TEST(Md5, SplitsAcrossBlocksGiveTheSameDigest)
{
    const QByteArray data = sequence(300);
    const QString whole = digestOf(data);
    for (int first : {0, 1, 55, 63, 64, 65, 128, 199, 300}) {
        Md5 md5;
        md5.addData(data.constData(), size_t(first));
        md5.addData(data.constData() + first, size_t(data.size() - first));
        EXPECT_EQ(md5.finish(), whole) << first;
    }
}
