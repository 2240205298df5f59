// Whole programs written by the builder, compared byte for byte with
// hand-checked fixtures in tests/data/cutprogram/ (tools/tests/cutdump/
// holds their readable listings), and read back with every check word.
#include "bits/Bit.h"
#include "machine/program/ProgramReader.h"
#include "machine/program/Script.h"
#include "machine/program/tests/FakeBoard.h"
#include "tests/common/Fixture.h"

#include <functional>

namespace {

// Turns small fake boards into complete programs through Script and pins their bytes. Each builder
// function loads a piece, queues its cuts and returns data(). The parameterised test takes these
// functions from a table, compares their bytes with the fixture of the same name and then parses
// them with readProgram. Author and owner are fixed numbers written into the program, so changing
// either one alters the fixtures and the spelled-out bytes further down. A piece has to be loaded
// before its cuts are queued.
constexpr unsigned kAuthor = 0x01020304;
constexpr unsigned kOwner = 0x0A0B0C0D;

QByteArray emptyBoard()
{
    Script s(kAuthor, kOwner);
    FakeBoard board(16, 8, 4);
    s.loadPiece(&board, 0, 0); // a piece without cuts writes nothing
    return s.data();
}

// Lines of 66 and 67 equal samples, and sample steps of 63, 64 and -64.
QByteArray runLengths()
{
    static Bit ball("Ballnose 1/4", Bit::Ballnose, 0.25f, 0);
    FakeBoard board(4, 67, 8);
    // Column 0 is filled over all 67 rows, so the line of 66 and the line of 67 are each a single
    // run with no other value in it.
    for (int y = 0; y < 67; ++y)
        board.set(0, 0, y, 16);
    // Counted from 0, the samples 63, 127, 63 step by +63, +64 and -64.
    board.set(0, 2, 0, 63);
    board.set(0, 2, 1, 127);
    board.set(0, 2, 2, 63);
    Script s(kAuthor, kOwner);
    s.loadPiece(&board, 0, 0);
    s.carveRaster(&board, 0, 0, 0, 1, 66, &ball, 0, 0);
    s.carveRaster(&board, 0, 0, 0, 1, 67, &ball, 0, 0);
    s.carveRaster(&board, 0, 2, 0, 1, 3, &ball, 0, 0);
    return s.data();
}

// Two equal rasters share one data block.
QByteArray sharedRaster()
{
    static Bit ball("Ballnose 1/4", Bit::Ballnose, 0.25f, 0);
    FakeBoard board(8, 8, 8);
    for (int o : {1, 5}) {
        board.set(0, o, o, 32);
        board.set(0, o + 1, o, 16);
        board.set(0, o, o + 1, 8);
        board.set(0, o + 1, o + 1, 32);
    }
    Script s(kAuthor, kOwner);
    s.loadPiece(&board, 0, 0);
    s.carveRaster(&board, 0, 5, 5, 2, 2, &ball, 0, 0);
    s.carveRaster(&board, 0, 1, 1, 2, 2, &ball, 0, 0);
    return s.data();
}

// Two carving vector cuts whose ends meet become one cut; the junction
// point is written once.
QByteArray chainedVector()
{
    static Bit vee("V 90", Bit::VGroove, 0.5f, 90);
    FakeBoard board(16, 8, 8);
    Script s(kAuthor, kOwner);
    s.loadPiece(&board, 0, 0);
    // This cut is queued first but ends up second: it starts at (6, 3), where the later one ends.
    // The joined path is (2, 2), (4, 2), (6, 3), (8, 5), so 2 + 3 points become 4. Both cuts use
    // the same bit and have depth 3 at the junction.
    s.vectorBegin(&vee, 128, 64);
    s.vectorPoint(6, 3, 3);
    s.vectorPoint(8, 5, 4);
    s.vectorEnd();
    s.vectorBegin(&vee, 128, 64);
    s.vectorPoint(2, 2, 3);
    s.vectorPoint(4, 2, 3);
    s.vectorPoint(6, 3, 3);
    s.vectorEnd();
    return s.data();
}

// Queues a closed rectangular cut-out: the first corner is repeated as the fifth point to close
// the path. The corners come in as x0, y0, x1, y1, while cutBegin takes both x values before both
// y values.
void rectangle(Script& s, Bit* bit, int x0, int y0, int x1, int y1)
{
    s.cutBegin(0, 8, 0, 8, x0, x1, y0, y1, 1, 3, 1, 32, bit);
    s.vectorPoint(x0, y0, 8);
    s.vectorPoint(x1, y0, 8);
    s.vectorPoint(x1, y1, 8);
    s.vectorPoint(x0, y1, 8);
    s.vectorPoint(x0, y0, 8);
    s.cutEnd();
}

// Three nested cut-outs and one beside them: innermost first.
QByteArray nestedCutOuts()
{
    static Bit straight("Straight 1/4", Bit::Straight, 0.25f, 0);
    FakeBoard board(80, 60, 8);
    Script s(kAuthor, kOwner);
    s.loadPiece(&board, 0, 0);
    // The calls are deliberately out of order: outermost, the one beside, innermost, then the
    // middle one. The nested order in the program, 20..40 before 15..45 before 10..50, therefore
    // has to come from Script and not from the order of the calls.
    rectangle(s, &straight, 10, 10, 50, 50);
    rectangle(s, &straight, 60, 10, 70, 20);
    rectangle(s, &straight, 20, 20, 40, 40);
    rectangle(s, &straight, 15, 15, 45, 45);
    return s.data();
}

QByteArray drillRoutKeyhole()
{
    static Bit straight("Straight 1/4", Bit::Straight, 0.25f, 0);
    static Bit round("Roundover edge", Bit::RoundoverEdge, 0.5f, 0);
    static Bit key("Keyhole", Bit::Keyhole, 0.375f, 0);
    FakeBoard board(64, 48, 12);
    Script s(kAuthor, kOwner);
    s.loadPiece(&board, 0, 0);
    s.keyhole(40, 10, &key, 40, 30, 6);
    s.edgeRout(&round, 8, 2, 16);
    s.drill(0, &straight, 4.0, 30, 20, 16);
    // The centre (10.4, 20.6) and the depth 5.5 are fractions, so the fixture also pins how they
    // become the whole numbers of the command.
    s.drill(0, &straight, 4.0, 10.4, 20.6, 5.5, 16);
    return s.data();
}

struct GoldenCase
{
    // Serves both as the stem of the fixture file and as the test's name, so it may hold only
    // letters, digits and underscores, and must be unique in the table.
    const char* name;
    std::function<QByteArray()> build;
};

class ScriptGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(ScriptGolden, WritesTheFixtureAndReadsBack)
{
    const GoldenCase& c = GetParam();
    const QByteArray bytes = c.build();
    // A failed Script returns no bytes. Stopping here keeps such a result from reaching
    // writeIfAsked and replacing a good fixture.
    ASSERT_FALSE(bytes.isEmpty());
    fixture::writeIfAsked("cutprogram", QString::fromLatin1(c.name) + ".cut", bytes);
    EXPECT_TRUE(fixture::sameBytes(fixture::read("cutprogram", QString::fromLatin1(c.name) + ".cut"), bytes));

    cutprogram::Program p;
    QString error;
    EXPECT_TRUE(cutprogram::readProgram(bytes, &p, &error)) << qPrintable(error);
    // These two lengths are the same for each case in the table, whatever cuts the program holds.
    EXPECT_EQ(p.metadata.length, 75);
    EXPECT_EQ(p.footerLength, 11);
}

INSTANTIATE_TEST_SUITE_P(Programs, ScriptGolden,
    ::testing::Values(GoldenCase {"empty", emptyBoard}, GoldenCase {"runlength", runLengths},
        GoldenCase {"shared_raster", sharedRaster}, GoldenCase {"chained_vector", chainedVector},
        GoldenCase {"nested_cutouts", nestedCutOuts}, GoldenCase {"drill_rout_keyhole", drillRoutKeyhole}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps the layout in the source itself, so rewriting the fixture files cannot hide a change of
// it. The metadata block starts after 38 + 5 + 4 = 47 bytes (0x2f) and is 75 (0x4b) bytes long;
// the footer repeats both numbers. fromHex skips the spaces, which only group the digits.
TEST(ScriptGolden, EmptyBoardSpelledOut)
{
    // ProjectInfo, SetQuality 2, EndOfScript, the zeroed metadata block and
    // the footer: 133 bytes.
    const QByteArray expected = QByteArray::fromHex("e33e07f8"
                                                    "0008"
                                                    "0000"
                                                    "0000"
                                                    "00000000"
                                                    "01020304"
                                                    "0a0b0c0d"
                                                    "64657369676e657220637574207630 38"
                                                    "e33e08f7"
                                                    "02"
                                                    "e33eff00"
                                                    "e33e0ef1"
                                                    "010000 0100"
                                                    "02000004 00000000"
                                                    "010000 0101"
                                                    "02000004 00000000"
                                                    "010000 0102"
                                                    "02000004 00000000"
                                                    "010000 0103"
                                                    "02000004 00000000"
                                                    "03000006 000000000000"
                                                    "06000001 00"
                                                    "e3 00004b"
                                                    "e33e0ff0"
                                                    "0000002f"
                                                    "00004b");
    EXPECT_TRUE(fixture::sameBytes(expected, emptyBoard()));
}

// A V bit of 90 is accepted in chainedVector, so here the angle of 45 is what gets refused. The
// points are valid, yet data() gives nothing at all instead of a program without this cut.
TEST(ScriptGolden, UnsupportedBitGivesNoProgram)
{
    static Bit odd("V 45", Bit::VGroove, 0.5f, 45);
    FakeBoard board(16, 8, 8);
    Script s(kAuthor, kOwner);
    s.loadPiece(&board, 0, 0);
    s.vectorBegin(&odd, 128, 64);
    s.vectorPoint(2, 2, 3);
    s.vectorPoint(4, 2, 3);
    s.vectorEnd();
    EXPECT_TRUE(s.data().isEmpty());
    EXPECT_EQ(s.error(), QStringLiteral("Unsupported bit type used"));
}

} // namespace
