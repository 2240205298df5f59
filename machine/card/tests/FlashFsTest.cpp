#include "machine/card/tests/CardTestUtil.h"

namespace {

class FlashFsTest : public ::testing::TestWithParam<CardGeometry>
{
protected:
    EmulatedCardScope scope{GetParam().total, GetParam().sector};
    EmulatedCard& card() { return *scope.card; }
    void SetUp() override
    {
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
    }
    void remount()
    {
        flash_unmount();
        ASSERT_EQ(flash_mount(), 0);
    }
};

TEST_P(FlashFsTest, BlankCardMountsEmpty)
{
    const FlashGeometry g = flash_geometry();
    EXPECT_EQ(g.freesec, g.topsec); // the first sector is the spare
    EXPECT_EQ(g.writesec, 0);
    EXPECT_TRUE(listFiles().empty());
    // Data blocks only: block 0 of every sector holds its header.
    const long sectors = g.nsec - g.topsec - 1;
    const long n = sectors * (g.blkcount - 1);
    EXPECT_LE(flash_freespace(), (n - 1) * g.blksize);
    EXPECT_GT(flash_freespace(), 0);
}

TEST_P(FlashFsTest, PutListGetDelete)
{
    const std::vector<char> data = pattern(257);
    int hdr = 0;
    ASSERT_EQ(putFile("board one.cod", data, &hdr), 0);
    ASSERT_EQ(listFiles(), std::vector<std::string>{"board one.cod"});

    file_info info;
    ASSERT_EQ(flash_stat(hdr, &info), 0);
    EXPECT_EQ(info.size, 257u);
    EXPECT_EQ(info.type, FLASH_TYPE_PROJECT);
    EXPECT_EQ(info.time, 1700000000u);
    std::vector<unsigned char> padded(data.begin(), data.end());
    padded.push_back(0xFF);
    EXPECT_EQ(info.cksum, flash_checkword(padded.data(), int(padded.size())));
    unsigned onCard = 0;
    ASSERT_EQ(flash_cksum(hdr, &onCard), 0);
    EXPECT_EQ(onCard, info.cksum);

    remount();
    std::vector<char> back;
    ASSERT_EQ(getFile(findFile("board one.cod"), back), 0);
    EXPECT_EQ(back, data);

    ASSERT_EQ(flash_delete(findFile("board one.cod")), 0);
    EXPECT_TRUE(listFiles().empty());
    remount();
    EXPECT_TRUE(listFiles().empty());
}

TEST_P(FlashFsTest, SizesAndSeeking)
{
    const int blk = flash_geometry().blksize;
    for (int n : {0, 1, 256, 257, blk, blk + 1, 3 * blk + 100}) {
        const std::string name = "f" + std::to_string(n);
        const std::vector<char> data = pattern(n, n);
        ASSERT_EQ(putFile(name.c_str(), data), 0) << n;
        const int at = findFile(name.c_str());
        file_info info;
        ASSERT_EQ(flash_stat(at, &info), 0);
        EXPECT_EQ(info.size, std::uint32_t(n));
        std::vector<char> back;
        ASSERT_EQ(getFile(at, back), 0) << n;
        EXPECT_EQ(back, data) << n;

        file_handle fh;
        ASSERT_EQ(flash_open(at, &fh), 0);
        EXPECT_EQ(flash_seek(&fh, n), 0);
        EXPECT_EQ(flash_seek(&fh, n + 1), FLASH_EINVAL);
        if (n > 10) {
            for (int target : {n / 2, 5, n - 3, n / 2 + 1}) {
                ASSERT_EQ(flash_seek(&fh, target), 0) << target;
                char c[3];
                int len = 3;
                ASSERT_EQ(flash_read(&fh, c, &len), 0);
                EXPECT_EQ(len, 3);
                EXPECT_EQ(std::memcmp(c, data.data() + target, 3), 0) << n << " @" << target;
            }
        }
        flash_close(&fh);
    }
}

// The free space is the largest file that fits: a file of exactly that size
// is written whole, and one block more runs out with "full" and leaves
// nothing behind.
TEST_P(FlashFsTest, FreeSpaceIsExact)
{
    const int blk = flash_geometry().blksize;
    const int free = flash_freespace();
    ASSERT_EQ(putFile("exact", pattern(free)), 0);
    EXPECT_EQ(flash_freespace(), 0);
    std::vector<char> back;
    ASSERT_EQ(getFile(findFile("exact"), back), 0);
    EXPECT_EQ(back.size(), size_t(free));

    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(flash_freespace(), free);
    EXPECT_EQ(putFile("too big", pattern(free + blk)), FLASH_EFULL);
    EXPECT_TRUE(listFiles().empty());
    remount();
    EXPECT_TRUE(listFiles().empty());
    EXPECT_EQ(flash_freespace(), free);
    ASSERT_EQ(putFile("fits again", pattern(free)), 0);
}

// Deleting and writing again makes compaction move live blocks; every file
// keeps its bytes.
TEST_P(FlashFsTest, CompactionKeepsLiveFiles)
{
    const int blk = flash_geometry().blksize;
    std::vector<std::vector<char>> files;
    int made = 0;
    for (int round = 0; round < 12; ++round) {
        const std::string name = "file" + std::to_string(made);
        std::vector<char> data = pattern(blk * (1 + round % 3) + round, round);
        if (data.size() + size_t(blk) > size_t(flash_freespace()))
            break;
        ASSERT_EQ(putFile(name.c_str(), data), 0) << round;
        files.push_back(data);
        ++made;
        if (round % 2 == 1) {
            const std::string victim = "file" + std::to_string(made - 2);
            ASSERT_EQ(flash_delete(findFile(victim.c_str())), 0);
            files[size_t(made - 2)].clear();
        }
    }
    remount();
    for (int i = 0; i < made; ++i) {
        const std::string name = "file" + std::to_string(i);
        const int at = findFile(name.c_str());
        if (files[size_t(i)].empty()) {
            EXPECT_EQ(at, 0) << name;
            continue;
        }
        std::vector<char> back;
        ASSERT_EQ(getFile(at, back), 0) << name;
        EXPECT_EQ(back, files[size_t(i)]) << name;
    }
}

TEST_P(FlashFsTest, FillingTheCardGivesFull)
{
    int rc = 0, n = 0;
    while ((rc = putFile(("fill" + std::to_string(n)).c_str(), pattern(5000, n))) == 0)
        ++n;
    EXPECT_EQ(rc, FLASH_EFULL);
    EXPECT_STREQ(flash_errstr(rc), "Flash card is full");
    // The file that did not fit is gone; the others are whole.
    EXPECT_EQ(int(listFiles().size()), n);
    std::vector<char> back;
    ASSERT_EQ(getFile(findFile("fill0"), back), 0);
    EXPECT_EQ(back, pattern(5000, 0));
}

TEST_P(FlashFsTest, DamagedBlocksAreRetriedWithNewSequences)
{
    ASSERT_EQ(putFile("first", pattern(300)), 0);
    const FlashGeometry g = flash_geometry();
    ASSERT_NE(g.writesec, 0);
    const int bad = g.writesec * GetParam().sector + g.writeblk * g.blksize;
    card().badFrom = bad;
    card().badTo = bad + g.blksize;
    const std::vector<char> data = pattern(3 * g.blksize, 9);
    ASSERT_EQ(putFile("second", data), 0);
    card().badFrom = card().badTo = -1;
    remount();
    std::vector<char> back;
    ASSERT_EQ(getFile(findFile("second"), back), 0);
    EXPECT_EQ(back, data);
}

// Sectors of 2 KiB hold one data block each: compaction can never free one,
// so such a card holds firmware only.
INSTANTIATE_TEST_SUITE_P(Geometries, FlashFsTest, ::testing::Values(kGeometries[0], kGeometries[1]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlashFs, TinySectorsHoldNoFiles)
{
    EmulatedCardScope scope(kGeometries[2].total, kGeometries[2].sector);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(flash_geometry().blkcount, 2);
    EXPECT_EQ(flash_freespace(), 0);
    EXPECT_EQ(putFile("x", pattern(10)), FLASH_EFULL);
    EXPECT_TRUE(listFiles().empty());
}

TEST(FlashFs, FreeEntryWithSequenceIsCorrupt)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putFile("x", pattern(10)), 0);
    const FlashGeometry g = flash_geometry();
    flash_unmount();
    // Entry of the next free block: state and type FF, sequence not.
    const int entry = g.writesec * (64 << 10) + 128 + 6 * g.writeblk;
    scope.card->bytes()[size_t(entry + 2)] = 0x12;
    EXPECT_EQ(flash_mount(), FLASH_ECORRUPT);
    EXPECT_FALSE(FLS_isOpen());
}

TEST(FlashFs, UnknownSectorHeaderIsSkippedAndReclaimed)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    ASSERT_EQ(flash_format(nullptr), 0);
    // A sector with a header of no known state.
    scope.card->bytes()[size_t(10 * (64 << 10))] = 0x12;
    scope.card->bytes()[size_t(10 * (64 << 10)) + 1] = 0x34;
    ASSERT_EQ(flash_mount(), 0);
    int reports[9] = {};
    flash_scan([](void* ctx, int report, int, int, std::uint32_t, int) { ++static_cast<int*>(ctx)[report]; },
               reports);
    EXPECT_EQ(reports[FLASH_SCAN_UNKNOWN_HEADER], 1);
    flash_unmount();
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putFile("a", pattern(200000)), 0);
    ASSERT_EQ(putFile("b", pattern(200000, 2)), 0);
    std::vector<char> back;
    ASSERT_EQ(getFile(findFile("a"), back), 0);
    EXPECT_EQ(back, pattern(200000));
}

// A power cut anywhere in a write, a delete or a compaction loses no file
// that was complete before it.
TEST(FlashFs, PowerCutLosesNoCompleteFile)
{
    const std::vector<char> kept = pattern(70000, 5);
    const std::vector<char> second = pattern(9000, 6);
    for (long cut : {0L, 1L, 5L, 60L, 64L, 70L, 200L, 1000L, 4000L, 9000L, 20000L, 70000L}) {
        for (int what = 0; what < 2; ++what) {
            EmulatedCardScope scope(1 << 20, 64 << 10);
            ASSERT_EQ(flash_format(nullptr), 0);
            ASSERT_EQ(flash_mount(), 0);
            ASSERT_EQ(putFile("kept", kept), 0);
            ASSERT_EQ(putFile("second", second), 0);
            scope.card->powerCutAfter = cut;
            if (what == 0) {
                // Writing a file big enough to need compactions.
                putFile("interrupted", pattern(400000, 7));
            } else {
                flash_delete(findFile("second"));
                putFile("after delete", pattern(300000, 8));
            }
            flash_unmount();
            scope.card->restorePower();
            ASSERT_EQ(flash_mount(), 0) << "cut " << cut << " case " << what;
            std::vector<char> back;
            ASSERT_EQ(getFile(findFile("kept"), back), 0) << "cut " << cut << " case " << what;
            EXPECT_EQ(back, kept);
            if (const int at = findFile("second"); what == 0 || at != 0) {
                ASSERT_NE(at, 0);
                // A half-deleted file may have lost blocks, a whole one none.
                if (what == 0) {
                    ASSERT_EQ(getFile(at, back), 0);
                    EXPECT_EQ(back, second);
                }
            }
            // The card goes on working.
            const std::vector<char> more = pattern(30000, 9);
            ASSERT_EQ(putFile("more", more), 0) << "cut " << cut << " case " << what;
            flash_unmount();
            ASSERT_EQ(flash_mount(), 0);
            ASSERT_EQ(getFile(findFile("more"), back), 0);
            EXPECT_EQ(back, more);
            ASSERT_EQ(getFile(findFile("kept"), back), 0);
            EXPECT_EQ(back, kept);
        }
    }
}

// On a full card with holes, a new file needs compactions that copy live
// blocks; a power cut at any point of them loses none of the live files.
TEST(FlashFs, PowerCutDuringCompactionLosesNoFile)
{
    for (long cut : {0L, 100L, 1500L, 3000L, 10000L, 40000L, 90000L, 150000L}) {
        EmulatedCardScope scope(1 << 20, 64 << 10);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        int n = 0;
        while (putFile(("k" + std::to_string(n)).c_str(), pattern(20000, n)) == 0)
            ++n;
        ASSERT_GT(n, 10);
        for (int i = 0; i < n; i += 2)
            ASSERT_EQ(flash_delete(findFile(("k" + std::to_string(i)).c_str())), 0);
        const long programmedBefore = scope.card->bytesProgrammed;
        scope.card->powerCutAfter = cut;
        putFile("big", pattern(200000, 99));
        const bool wasCut = scope.card->powerCut();
        flash_unmount();
        scope.card->restorePower();
        ASSERT_EQ(flash_mount(), 0) << "cut " << cut;
        for (int i = 1; i < n; i += 2) {
            std::vector<char> back;
            ASSERT_EQ(getFile(findFile(("k" + std::to_string(i)).c_str()), back), 0) << "cut " << cut << " k" << i;
            EXPECT_EQ(back, pattern(20000, i)) << "cut " << cut << " k" << i;
        }
        EXPECT_TRUE(wasCut || scope.card->bytesProgrammed > programmedBefore);
        ASSERT_EQ(putFile("after", pattern(20000, 5)), 0) << "cut " << cut;
    }
}

TEST(FlashFs, ErrorTexts)
{
    EXPECT_STREQ(flash_errstr(1), "I/O Error");
    EXPECT_STREQ(flash_errstr(11), "Version mismatch");
    EXPECT_STREQ(flash_errstr(42), "Error 42");
}

} // namespace
