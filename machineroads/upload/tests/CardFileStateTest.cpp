// The card's judgement of a file as the windows and roads above the card
// ask for it, and the readers of card files that rely on it: a scan or
// a project the card holds damaged is a refusal with the card's code,
// never a short file read as success.
#include "machineroads/upload/CardDetails.h"
#include "machineroads/upload/CardFileState.h"
#include "machineroads/upload/ScanData.h"
#include "machineroads/upload/tests/RoadFixture.h"

#include <gtest/gtest.h>

namespace {

int putBytes(const char* name, const QByteArray& data, char type)
{
    file_info info = makeInfo(name, type);
    file_handle fh;
    int rc = flash_create(&info, &fh);
    if (rc == 0 && !data.isEmpty())
        rc = flash_write(&fh, data.constData(), int(data.size()));
    return rc != 0 ? rc : flash_close(&fh);
}

QByteArray randomBytes(int n, int seed)
{
    const std::vector<char> v = pattern(n, seed);
    return QByteArray(v.data(), qsizetype(v.size()));
}

// A scan of `rows` x `perRow` samples (4 x 6 inches), the first `samples`
// of them stored, then `tail` bytes.
QByteArray scanFile(int rows, int perRow, int samples, const QByteArray& tail = {})
{
    QByteArray b = QByteArray::fromHex("000600000400" "03e800");
    for (int v : {rows >> 8, rows & 0xFF, perRow >> 8, perRow & 0xFF})
        b += char(v);
    for (int i = 0; i < samples; ++i) {
        const int v = 100 + (i % perRow) * 3 + (i / perRow) % 7;
        b += char(v >> 8);
        b += char(v);
    }
    return b + tail;
}

const QByteArray kTrailer = QByteArray::fromHex("e33e20df00000000e33e21de000102000304" "1234");

} // namespace

// Files whole and damaged at their start, middle and last byte, of even,
// odd and no size: the judgement agrees with a read of every byte, which
// the card checks at the end.
TEST(CardFileState, AgreesWithAWholeReadOfEveryByte)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    const int blk = flash_geometry().blksize;
    struct Case
    {
        const char* name;
        int size;
        int damagedAt; // -1: whole
    } cases[] = {
        {"whole", 3 * blk + 100, -1},   {"odd", 2 * blk + 1, -1},         {"empty", 0, -1},
        {"first byte", 3 * blk, 0},     {"middle", 3 * blk, blk + 17},    {"last byte", 2 * blk + 1, 2 * blk},
        {"one block", 40, 39},
    };
    for (const Case& c : cases)
        ASSERT_EQ(putBytes(c.name, randomBytes(c.size, c.size + 1), FLASH_TYPE_PROJECT), 0) << c.name;
    flash_unmount();
    for (const Case& c : cases) {
        if (c.damagedAt >= 0) {
            ASSERT_TRUE(damageFile(*card.card, c.name, c.damagedAt)) << c.name;
        }
    }
    ASSERT_EQ(flash_mount(), 0);
    for (const Case& c : cases) {
        const int address = findFile(c.name);
        ASSERT_NE(address, 0) << c.name;
        const int expected = c.damagedAt >= 0 ? FLASH_EDATA : 0;
        EXPECT_EQ(cardFileDamage(address), expected) << c.name;
        EXPECT_EQ(readCardFileWhole(address), expected) << c.name;
        // The independent reading: the test fixture's own whole read.
        std::vector<char> data;
        EXPECT_EQ(getFile(address, data), expected) << c.name;
    }
    flash_unmount();
}

// Side by side over a card with a long history: the judgement a list
// gives every row (the programmer's check word, a whole read only where it
// does not hold) and a read of every byte, on every file, after one
// cleared bit in turn in every set bit of the sector states, block tables
// and file headers, and in every fifth data byte. They must never differ.
TEST(CardFileState, AListsJudgementIsAWholeReadsUnderEverySingleFault)
{
    EmulatedCardScope scope(history::kTotal, history::kSector);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const history::Made made = history::makeStructuredHistory(*scope.card);
    ASSERT_GE(made.compactions, 2);
    const int blk = flash_geometry().blksize;
    const history::Layouts files = history::layouts(*scope.card);
    flash_unmount();
    const std::vector<std::uint8_t> clean = scope.card->bytes();
    std::vector<int> places;
    for (int s = 0x40000 / history::kSector; s < history::kTotal / history::kSector; ++s) {
        const int start = s * history::kSector;
        places.insert(places.end(), {start, start + 1});
        for (int at = start + history::kTable + 6; at < start + history::kTable + 6 * (history::kSector / blk); ++at)
            places.push_back(at);
    }
    for (const auto& [name, file] : files) {
        // The record and the index slots in use, and the first free one.
        const int used = std::min(blk, 64 + 4 * int(file.numbers.size() + 1));
        for (int at = file.header; at < file.header + used; ++at)
            places.push_back(at);
        for (size_t i = 0; i < file.data.size(); ++i)
            for (int at = file.data[i]; at < file.data[i] + blk; at += 5)
                places.push_back(at);
    }
    long trials = 0, checks = 0, damaged = 0;
    std::vector<std::string> differ;
    for (const int at : places) {
        for (int bit = 0; bit < 8; ++bit) {
            if (!(clean[size_t(at)] >> bit & 1))
                continue;
            scope.card->bytes() = clean;
            scope.card->bytes()[size_t(at)] &= std::uint8_t(~(1u << bit));
            if (flash_mount() != 0)
                continue;
            ++trials;
            int address = 0;
            while (flash_dir(&address, 0) == 0) {
                const int judged = cardFileDamage(address), whole = readCardFileWhole(address);
                ++checks;
                damaged += whole != 0;
                if ((judged == 0) != (whole == 0))
                    differ.push_back(std::to_string(at) + "." + std::to_string(bit) + ": " + std::to_string(judged)
                                     + " against " + std::to_string(whole));
            }
            flash_unmount();
        }
    }
    scope.card->bytes() = clean;
    std::printf("[ judged ] %ld single faults, %ld files judged, %ld of them damaged\n", trials, checks, damaged);
    EXPECT_GT(trials, 10000);
    EXPECT_GT(damaged, 1000) << "the faults reach files";
    EXPECT_TRUE(differ.empty()) << differ.size() << " differences, the first: " << differ.front();
}

// Scans on the card, whole and damaged: a damaged one (one cleared bit in
// its samples, its reference point, or bytes past what the scan uses) is
// refused with the card's code, with or without its samples, and leaves
// no relief; a whole one, complete or stopped early, reads as before.
TEST(ScanData, AScanTheCardHoldsDamagedIsRefusedNeverIncomplete)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int damagedAt; // -1: whole
        bool incomplete;
    } cases[] = {
        {"complete", scanFile(40, 50, 2000), -1, false},
        {"stopped early", scanFile(40, 50, 1200), -1, true},
        {"stopped early, odd", scanFile(40, 50, 1200, "\x07"), -1, true},
        {"with reference", scanFile(40, 50, 2000, kTrailer), -1, false},
        {"damaged samples", scanFile(40, 50, 2000), 13 + 2 * 700 + 1, false},
        {"damaged, stopped early", scanFile(40, 50, 1200), 13 + 2 * 1100 + 1, true},
        {"damaged, byte past the samples", scanFile(40, 50, 1200, "\x07"), 13 + 2 * 1200, true},
        {"damaged reference", scanFile(40, 50, 2000, kTrailer), 13 + 4000 + 17, false},
        {"damaged past the reference", scanFile(40, 50, 2000, kTrailer + "\x33\x44"), 13 + 4000 + 21, false},
    };
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    for (const Case& c : cases)
        ASSERT_EQ(putBytes(c.name, c.bytes, FLASH_TYPE_SCAN), 0) << c.name;
    flash_unmount();
    for (const Case& c : cases) {
        if (c.damagedAt >= 0) {
            ASSERT_TRUE(damageFile(*card.card, c.name, c.damagedAt)) << c.name;
        }
    }
    ASSERT_EQ(flash_mount(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int address = findFile(c.name);
        ASSERT_NE(address, 0);
        const bool whole = c.damagedAt < 0;
        for (bool withData : {false, true}) {
            ScanData scan;
            EXPECT_EQ(scan.read(address, withData), whole) << "with samples " << withData;
            EXPECT_EQ(scan.cardError, whole ? 0 : FLASH_EDATA);
            if (whole) {
                EXPECT_EQ(scan.incomplete, c.incomplete);
            }
            if (withData) {
                EXPECT_EQ(bool(scan.pattern.data), whole) << "no relief from a damaged scan";
            }
        }
        // The independent reading: the fixture's whole read of the file.
        std::vector<char> data;
        EXPECT_EQ(getFile(address, data) == 0, whole);
    }
    flash_unmount();
}

// Two scans of one name, the second put as a replace puts it: while the
// old one's delete is cut off (two of its blocks freed), the scan reader,
// the card's judgement and the whole read take the new one whole and
// refuse the old one as damaged; with both whole (the cut before any mark)
// both are refused with the card's code for a name it cannot tell, never
// read as the other.
TEST(ScanData, CopiesOfAScanAReplaceLeftAreReadOnlyWhereTheCardTellsThemApart)
{
    const QByteArray old = scanFile(40, 50, 2000), fresh = scanFile(40, 50, 1200);
    for (const int marks : {2, 0}) {
        SCOPED_TRACE(testing::Message() << marks << " dead marks of the old scan written");
        FormattedCard card;
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putBytes("probe", old, FLASH_TYPE_SCAN), 0);
        const int oldAt = findFile("probe");
        ASSERT_EQ(putBytes("probe", fresh, FLASH_TYPE_SCAN), 0);
        int newAt = 0;
        for (const CardFile& f : cardFiles())
            if (f.address != oldAt && std::string(f.info.name) == "probe")
                newAt = f.address;
        ASSERT_NE(newAt, 0);
        card.card->powerCutAfter = 2 * marks;
        if (marks > 0) {
            EXPECT_NE(flash_delete(oldAt), 0);
        }
        card.card->restorePower();
        flash_unmount();
        ASSERT_EQ(flash_mount(), 0);
        const int expected[2] = {marks > 0 ? FLASH_EDATA : FLASH_ESAMENAME, marks > 0 ? 0 : FLASH_ESAMENAME};
        const int at[2] = {oldAt, newAt};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "the old scan" : "the new scan");
            ScanData scan;
            EXPECT_EQ(scan.read(at[i], true), expected[i] == 0);
            EXPECT_EQ(scan.cardError, expected[i]);
            EXPECT_EQ(cardFileDamage(at[i]), expected[i]);
            std::vector<char> data;
            EXPECT_EQ(getFile(at[i], data), expected[i]);
            if (expected[i] == 0) {
                EXPECT_TRUE(scan.incomplete) << "the new scan, stopped early, read as itself";
                EXPECT_EQ(QByteArray(data.data(), qsizetype(data.size())), fresh);
            }
        }
        flash_unmount();
    }
}

// A project the card holds damaged gives no details (nothing read from
// bytes the card holds wrong), with the card's code; a whole one gives
// its details.
TEST(ProgramDetails, ADamagedCardProjectGivesTheCardsCodeAndNoDetails)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    QByteArray program(38, '\x11');
    program += QByteArray::fromHex("e33e08f703") + QByteArray(3000, '\x22');
    ASSERT_EQ(putBytes("whole", program, FLASH_TYPE_PROJECT), 0);
    ASSERT_EQ(putBytes("damaged", program, FLASH_TYPE_PROJECT), 0);
    flash_unmount();
    ASSERT_TRUE(damageFile(*card.card, "damaged", 2000));
    ASSERT_EQ(flash_mount(), 0);
    ProgramDetails d;
    EXPECT_EQ(readCardProgramDetails(findFile("whole"), &d), 0);
    EXPECT_EQ(d.quality, 2);
    EXPECT_EQ(readCardProgramDetails(findFile("damaged"), &d), FLASH_EDATA);
    EXPECT_EQ(d.quality, -1) << "the quality byte lies in a whole block, but the file is damaged";
    flash_unmount();
}
