// Card file details and scans read from hand-spelled bytes.
#include "machine/program/Script.h"
#include "machineroads/upload/CardDetails.h"
#include "machineroads/upload/ScanData.h"
#include "model/board/Board.h"
#include "model/compile/DemoBoard.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v)
        b.append(char(x));
    return b;
}

// A program shape: 38 filler bytes, the quality command, filler up to the
// metadata block, the block, then a footer pointing at it.
QByteArray program(const QByteArray& block, int quality, bool oldFooter = false)
{
    QByteArray p(38, '\x11');
    p += bytes({0xE3, 0x3E, 0x08, 0xF7, quality});
    p += QByteArray(7, '\x22');
    const int offset = int(p.size());
    p += block;
    if (oldFooter)
        p += bytes({0xE3, 0x3E, 0x0F, 0xF0, 0, 0, 0, offset});
    else
        p += bytes({0xE3, 0x3E, 0x0F, 0xF0, 0, 0, 0, offset, 0, 0, 75});
    return p;
}

const QByteArray kBlock = bytes({
    0xE3, 0x3E, 0x0E, 0xF1,           // block command
    1, 0, 0, 1, 0,                    // quality index 0
    2, 0, 0, 4, 0, 0, 0x0E, 0x8D,     // 3725 s
    4, 0, 0, 2, 0xAA, 0xBB,           // skipped by its length
    1, 0, 0, 1, 2,                    // quality index 2
    2, 0, 0, 4, 0, 0, 0, 125,         // 125 s
    3, 0, 0, 6, '3', '.', '1', '0', '2', 0,
    6, 0, 0, 1, 2,                    // rotary
    0xE3,
});

} // namespace

TEST(ProgramDetails, ReadsQualityTimesVersionAndKindWithEitherFooter)
{
    for (bool oldFooter : {false, true}) {
        ProgramDetails d;
        readProgramDetails(program(kBlock, 4, oldFooter), &d);
        EXPECT_EQ(d.quality, 3);
        EXPECT_EQ(d.times[0], 3725u);
        EXPECT_EQ(d.times[1], 0u);
        EXPECT_EQ(d.times[2], 125u);
        EXPECT_TRUE(d.hasVersion);
        EXPECT_EQ(d.version.left(6), QByteArray("3.102\0", 6));
        EXPECT_EQ(d.version.mid(6), QByteArray(10, ' '));
        EXPECT_EQ(d.boardKind, 2);
        EXPECT_EQ(boardKindText(d.boardKind), "Rotary");
    }
}

TEST(ProgramDetails, LengthsFromTheFileNeverReachPastIt)
{
    struct Case
    {
        const char* what;
        QByteArray block;
        unsigned time0;
        bool version;
    } cases[] = {
        {"a length past the end stops the block",
         bytes({0xE3, 0x3E, 0x0E, 0xF1, 1, 0, 0, 1, 0, 2, 0, 0, 4, 0, 0, 0, 9, 3, 0xFF, 0xFF, 0xFF, 'x'}), 9, false},
        {"an unknown tag ends the block", bytes({0xE3, 0x3E, 0x0E, 0xF1, 9, 0, 0, 0, 1, 0, 0, 1, 0, 2, 0, 0, 4, 0, 0, 0, 9}),
         0, false},
        {"a version longer than 16 bytes is skipped by its length",
         bytes({0xE3, 0x3E, 0x0E, 0xF1, 3, 0, 0, 20, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n',
                'o', 'p', 'q', 'r', 's', 't', 1, 0, 0, 1, 0, 2, 0, 0, 4, 0, 0, 0, 7, 0xE3}),
         7, true},
        {"a block cut off inside an entry head", bytes({0xE3, 0x3E, 0x0E, 0xF1, 1, 0}), 0, false},
    };
    for (const Case& c : cases) {
        ProgramDetails d;
        readProgramDetails(program(c.block, 2), &d);
        EXPECT_EQ(d.times[0], c.time0) << c.what;
        EXPECT_EQ(d.hasVersion, c.version) << c.what;
    }
    // A footer pointing past the end, and files too short for a footer.
    QByteArray bad = program(kBlock, 2);
    bad[bad.size() - 5] = char(0x7F);
    ProgramDetails d;
    readProgramDetails(bad, &d);
    EXPECT_FALSE(d.hasMetadata);
    for (int n = 0; n < 12; ++n) {
        readProgramDetails(program(kBlock, 2).left(n), &d);
        EXPECT_FALSE(d.hasMetadata);
    }
}

TEST(ProgramDetails, AgreesWithTheBuildersMetadata)
{
    DemoBoardOptions options;
    options.cellsPerInch = 16;
    options.reliefs = 2;
    auto board = buildDemoBoard(options);
    board->synchronousRender = true;
    QString error;
    QByteArray p = board->compile(false, &error);
    ASSERT_FALSE(p.isEmpty()) << error.toStdString();
    const unsigned times[4] = {100, 200, 300, 400};
    ASSERT_TRUE(Script::setMetaData(p, times, 1));
    ASSERT_TRUE(Script::resetQuality(p, 3));
    ProgramDetails d;
    readProgramDetails(p, &d);
    EXPECT_EQ(d.quality, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.times[i], times[i]);
    EXPECT_EQ(d.boardKind, 1);
    EXPECT_TRUE(d.hasVersion);
}

namespace {

// 3 rows of 3 samples, 2 x 1.5 inches, 1000 counts per inch.
QByteArray scan(std::initializer_list<int> samples, bool trailer, int valueByte = 0)
{
    QByteArray b = bytes({0, 2, 0, 0, 1, 0x80, 0x03, 0xE8, 0x00, 0, 3, 0, 3});
    for (int s : samples)
        b += bytes({s >> 8, s & 0xFF});
    if (trailer)
        b += bytes({0xE3, 0x3E, 0x20, 0xDF, valueByte, 0, 0, 0, 0xE3, 0x3E, 0x21, 0xDE, 0, 1, 2, 0, 3, 4, 0x12, 0x34});
    return b;
}

std::vector<int> heights(const ScanData& s)
{
    std::vector<int> v;
    for (size_t i = 0; i < s.pattern.data->sampleCount(); ++i)
        v.push_back(s.pattern.data->heights[i]);
    return v;
}

} // namespace

TEST(ScanData, ReadsHeaderSamplesAndReferencePoint)
{
    ScanData s;
    // Row 1 is stored backwards: 30 20 10 reads 10 20 30.
    ASSERT_TRUE(s.readBytes(scan({100, 100, 100, 30, 20, 10, 100, 100, 100}, true), true));
    EXPECT_FLOAT_EQ(s.xExtent, 2.0f);
    EXPECT_FLOAT_EQ(s.yExtent, 1.5f);
    EXPECT_FLOAT_EQ(s.zScale, 1000.0f);
    EXPECT_FALSE(s.incomplete);
    EXPECT_EQ(s.refX, 0x102);
    EXPECT_EQ(s.refY, 0x304);
    EXPECT_EQ(s.refZ, 0x1234);
    ASSERT_TRUE(s.pattern.data);
    EXPECT_EQ(s.pattern.data->w, 3);
    EXPECT_EQ(s.pattern.data->h, 3);
    // Threshold 20: row 1's 10, 20 and 30 lie more than 20 below both
    // neighbours (100) and become 100. All equal then: every height 16384.
    EXPECT_EQ(heights(s), std::vector<int>(9, 16384));
    EXPECT_FLOAT_EQ(s.pattern.data->rise, 0.0f);
}

TEST(ScanData, HeightsRowOrderAndSpikes)
{
    ScanData s;
    // Row 1 stored as 95 100 140 reads 140 100 95: 140 is a spike (above
    // 100 + 20) and becomes 100; 95 stays. Zeros stay "no reading".
    ASSERT_TRUE(s.readBytes(scan({100, 100, 100, 95, 100, 140, 100, 0, 110}, false), true));
    EXPECT_EQ(s.refX, 0);
    // min 95, max 110: f = 16383 / 15.
    const float f = 16383.0f / 15.0f;
    auto h = [&](int v) { return 16384 - int(float(v - 95) * f + 0.5f); };
    EXPECT_EQ(heights(s), (std::vector<int>{h(100), h(100), h(100), h(100), h(100), h(95), h(100), 0, h(110)}));
    EXPECT_EQ(h(95), 16384);
    EXPECT_EQ(h(110), 1);
}

TEST(ScanData, FaultsAndShortFiles)
{
    ScanData s;
    EXPECT_FALSE(s.readBytes(scan({1, 2, 3, 4, 5, 6, 7, 8, 9}, true, 2), true)) << "trailer value above 1";
    EXPECT_TRUE(s.pattern.data) << "the relief is made anyway";
    QByteArray zeroX = scan({1, 2, 3, 4, 5, 6, 7, 8, 9}, false);
    zeroX[1] = 0;
    EXPECT_FALSE(s.readBytes(zeroX, true));
    QByteArray huge = scan({}, false);
    huge[9] = huge[10] = huge[11] = huge[12] = char(0xFF);
    EXPECT_FALSE(s.readBytes(huge, true)) << "65535 x 65535 samples are not allocated";
    EXPECT_FALSE(s.readBytes(scan({}, false).left(12), false));
    // On disk a file holds every sample its header declares: one sample
    // short (17 of 18 bytes) is refused, with or without the samples, and
    // so is a 51-byte file declaring 253 x 65532 samples, before a relief
    // of that size is made.
    const QByteArray whole = scan({1, 2, 3, 4, 5, 6, 7, 8, 9}, false);
    ASSERT_EQ(whole.size(), 13 + 18);
    for (bool withData : {true, false}) {
        ScanData shortOne;
        EXPECT_FALSE(shortOne.readBytes(whole.chopped(2), withData));
        EXPECT_FALSE(shortOne.pattern.data);
        EXPECT_TRUE(ScanData().readBytes(whole, withData));
    }
    QByteArray promised = scan({}, false) + QByteArray(38, '\x01');
    promised[9] = 0;
    promised[10] = char(253);
    promised[11] = char(0xFF);
    promised[12] = char(0xFC);
    ASSERT_EQ(promised.size(), 51);
    ScanData big;
    EXPECT_FALSE(big.readBytes(promised, true));
    EXPECT_FALSE(big.pattern.data);
}
