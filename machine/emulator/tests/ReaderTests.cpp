// The cut program reader of the emulated machine: framing, the commands it
// accepts before the resolution is known, format-dependent fields, data
// offsets and the raster row decoder.
#include "machine/emulator/Frame.h"
#include "machine/emulator/exec/Reader.h"
#include "machine/emulator/tests/ProgramBuilder.h"
#include <gtest/gtest.h>

using namespace emu;
using emutest::ProgramBuilder;

namespace {

// A reader open on the given bytes as the card's one file.
class Reader : public ::testing::Test
{
protected:
    void open(const QByteArray& bytes)
    {
        // codeptr points into this copy, so image has to hold the bytes until TearDown clears the
        // pointer.
        image = bytes;
        codeptr = reinterpret_cast<const u8*>(image.constData());
        codelen = static_cast<int>(image.size());
        file = FileUtil {};
        file.mount();
        file.identity = codeptr;
        ASSERT_EQ(reader.open(file, false), 0);
    }
    void TearDown() override
    {
        // Tests that open several images call this between them, and the framework calls it once
        // more at the end, so it also has to work when the reader is already closed. The reader
        // goes before the file it was opened on.
        reader.close();
        file.unmount();
        codeptr = nullptr;
        codelen = 0;
    }
    // Parses every command; returns the first non-zero result, or 0 at the
    // end command.
    int parseAll()
    {
        for (;;) {
            command_type c;
            const int r = reader.ParseCommand(c);
            if (r != 0 || c.code == 255)
                return r;
            reader.restoreLastDataOffset();
        }
    }

    QByteArray image;
    FileUtil file;
    ProjectNew reader;
};

TEST_F(Reader, Framing)
{
    // F7 is not the complement of 07, which would be F8; the next image has a correct complement
    // but a wrong second byte. Both give 52.
    open(QByteArray("\xE3\x3E\x07\xF7", 4));
    int code = 0;
    EXPECT_EQ(reader.getNextCmdHeader(code), 52);
    TearDown();
    open(QByteArray("\xE3\x3F\x07\xF8", 4));
    EXPECT_EQ(reader.getNextCmdHeader(code), 52);
    TearDown();
    // The explicit length matters here, as the last byte is zero and would otherwise end the
    // string.
    open(QByteArray("\xE3\x3E\xFF\x00", 4));
    EXPECT_EQ(reader.getNextCmdHeader(code), 0);
    EXPECT_EQ(code, 255);
}

TEST_F(Reader, CommandsBeforeTheResolution)
{
    struct Case
    {
        const char* name;
        std::function<void(ProgramBuilder&)> command;
        int result;
    };
    const std::vector<Case> cases = {
        {"project info", [](ProgramBuilder& p) { p.projectInfo(); }, 0},
        {"set quality", [](ProgramBuilder& p) { p.setQuality(2); }, 0},
        {"bit header", [](ProgramBuilder& p) { p.bitHeader(1); }, 0},
        {"board header", [](ProgramBuilder& p) { p.boardHeader(16, 12, 192, 384); }, 0},
        {"end", [](ProgramBuilder& p) { p.header(255); }, 0},
        {"bit entry", [](ProgramBuilder& p) { p.bitEntry(0, 2, 1, 1, 16); }, 23},
        {"load wood", [](ProgramBuilder& p) { p.loadWood(); }, 23},
        {"load bit", [](ProgramBuilder& p) { p.loadBit(0); }, 23},
        {"carve-on-scan load", [](ProgramBuilder& p) { p.loadScanWood(); }, 23},
    };
    for (const Case& c : cases) {
        ProgramBuilder p;
        // The leading project info is read by the first ParseCommand and gives no resolution, so
        // the second call meets the command under test with the resolution still unknown. Result
        // 23 marks the commands refused in that state.
        p.projectInfo();
        c.command(p);
        open(p.bytes);
        command_type cmd;
        ASSERT_EQ(reader.ParseCommand(cmd), 0) << c.name;
        EXPECT_EQ(reader.ParseCommand(cmd), c.result) << c.name;
        TearDown();
    }
}

TEST_F(Reader, BoardHeaderFields)
{
    ProgramBuilder p;
    p.projectInfo();
    // At 16 cells per inch the lengths divide exactly, as in 12 / 16 = 0.75, so the floats can be
    // compared for equality. Kind and flags come through unscaled.
    p.boardHeader(16, 12, 192, 384, 0x20, 0x4040, 8, 4);
    open(p.bytes);
    command_type c;
    ASSERT_EQ(reader.ParseCommand(c), 0);
    ASSERT_EQ(reader.ParseCommand(c), 0);
    EXPECT_EQ(c.code, 13);
    EXPECT_EQ(c.version, 8);
    EXPECT_EQ(c.boardHeader.resolution, 16);
    EXPECT_EQ(c.boardHeader.thickness, 0.75f);
    EXPECT_EQ(c.boardHeader.across, 12.0f);
    EXPECT_EQ(c.boardHeader.along, 24.0f);
    EXPECT_EQ(c.boardHeader.kind, 0x20);
    EXPECT_EQ(c.boardHeader.flags, 0x4040);
    EXPECT_EQ(c.boardHeader.deepTop, 0.5f);
    EXPECT_EQ(c.boardHeader.deepBack, 0.25f);
}

// The maximum depth per pass of a vector cut is read from format 6 on.
TEST_F(Reader, VectorPassLimitByFormat)
{
    for (int format : {5, 6}) {
        ProgramBuilder p;
        p.projectInfo(format);
        p.boardHeader(100, 75, 1200, 2400);
        // The pass limit is 6 cells at 100 per inch, or 0.06 in, which format 6 refuses with 59.
        // The builder writes the word in both formats, but under format 5 it is not read and the
        // command passes.
        p.vector({{0, 0, 1}, {10, 0, 1}}, 1, 6);
        p.end();
        open(p.bytes);
        command_type c;
        ASSERT_EQ(reader.ParseCommand(c), 0);
        ASSERT_EQ(reader.ParseCommand(c), 0);
        EXPECT_EQ(reader.ParseCommand(c), format == 6 ? 59 : 0) << format;
        TearDown();
    }
}

TEST_F(Reader, DataOffsets)
{
    ProgramBuilder p;
    p.projectInfo();
    open(p.bytes);
    // An offset equal to the file length is still accepted; one byte more gives 64. 65 answers
    // calls out of turn: a second jump before a restore, and a reset after the restore.
    reader.dataOffset = codelen;
    EXPECT_EQ(reader.jumpDataOffset(), 0);
    EXPECT_EQ(reader.jumpDataOffset(), 65);
    EXPECT_EQ(reader.restoreLastDataOffset(), 0);
    EXPECT_EQ(reader.resetDataOffset(), 65);
    reader.dataOffset = codelen + 1;
    EXPECT_EQ(reader.jumpDataOffset(), 64);
}

// Rows: repeats, absolute values, deltas and the check words.
TEST_F(Reader, RasterRows)
{
    // The check words cover the decoded cells and not the code bytes, so `cells` must be what the
    // codes expand to. breakB flips the lowest bit of the second word.
    auto rowBytes = [](const std::vector<uint8_t>& codes, const std::vector<int>& cells, bool breakB) {
        ProgramBuilder d;
        for (uint8_t b : codes)
            d.u8(b);
        uint16_t a = 0x500A, b = 0x3C3C;
        for (int v : cells) {
            b = uint16_t((b << 1) | (b >> 15));
            a ^= uint16_t(v);
            b ^= uint16_t(v);
        }
        d.u16(a);
        d.u16(breakB ? b ^ 1 : b);
        return d.bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> codes;
        std::vector<int> cells;
    };
    std::vector<int> many(66, 5);
    many[0] = 5;
    // The repeat count is the code less 0x80 plus 2, so 0xBF adds 65 cells to the one from 0x05.
    // 0x7F is a seven-bit -1, which takes 0x100 to 0xFF.
    const std::vector<Case> cases = {
        {"0x80 makes two cells", {0x05, 0x80}, {5, 5, 5}},
        {"0xBF makes 65", {0x05, 0xBF}, many},
        {"absolute, bits 4 and 5 ignored", {0xF5, 0x10}, {0x510}},
        {"negative delta", {0xC1, 0x00, 0x7F}, {0x100, 0xFF}},
    };
    for (const Case& c : cases) {
        open(rowBytes(c.codes, c.cells, false));
        pattern = RasterRecord {};
        pattern.numerator = pattern.denominator = 1;
        std::vector<i16> row(c.cells.size());
        EXPECT_EQ(patread(file, row.data(), int(row.size())), 0) << c.name;
        for (size_t i = 0; i < row.size(); ++i)
            EXPECT_EQ(row[i], c.cells[i]) << c.name << " cell " << i;
        TearDown();
    }
    // A wrong second check word fails all three attempts.
    open(rowBytes({0x05}, {5}, true));
    pattern = RasterRecord {};
    pattern.numerator = pattern.denominator = 1;
    i16 cell = 0;
    EXPECT_EQ(patread(file, &cell, 1), 9);
    // The row scale turns samples into counts of depth.
    TearDown();
    open(rowBytes({0xC4, 0x00}, {0x400}, false));
    pattern = RasterRecord {};
    // 1024 * 6580 / 4096 is exactly 1645, so no rounding is involved.
    pattern.numerator = 6580;
    pattern.denominator = 4096;
    EXPECT_EQ(patread(file, &cell, 1), 0);
    EXPECT_EQ(cell, 1645);
}

// The emulated card has one file, the program, and cannot be written.
TEST_F(Reader, CardFile)
{
    open(QByteArray("abc"));
    file_info info;
    EXPECT_EQ(flash_stat(codeptr, &info), 0);
    EXPECT_STREQ(info.name, "File");
    EXPECT_EQ(info.check, 0x1010u);
    EXPECT_EQ(info.type, 57);
    EXPECT_EQ(flash_stat(nullptr, &info), 1);
    EXPECT_EQ(file.write8(1), 1);
    // Seeking to 3, the length of the file, is allowed as its end; 4 lies beyond it.
    EXPECT_EQ(file.seek(3), 0);
    EXPECT_EQ(file.seek(4), 1);
    EXPECT_EQ(file.create("x", 57, false), -2);
    FileUtil other;
    // Opening fails with -6 before the mount, and with -4 once mounted but, unlike in the fixture,
    // without an identity. Reading from the unopened file gives 0.
    EXPECT_EQ(other.open(false), -6);
    other.mount();
    EXPECT_EQ(other.open(false), -4);
    EXPECT_EQ(other.read8u(), 0u);
    EXPECT_EQ(other.createUnique("name", 57), -3);
    other.unmount();
}

} // namespace
