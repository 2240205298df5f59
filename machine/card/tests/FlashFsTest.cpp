#include "machine/card/tests/CardTestUtil.h"
#include "tests/common/TestUtil.h"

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

// Blocks deleted in the write sector cannot be used by the next file: its
// header lands in that sector, and compaction never takes a sector an open
// file holds. On a card of 12 file-system sectors of 64 blocks of 1 KiB, 11
// sectors of 63 data blocks are 693 blocks; a file takes one header, 239
// blocks indexed by it and index blocks of 255 each. Fresh: 692 blocks left
// after the header give 239 + 1 + 255 + 1 + 196 = 690 data blocks, 706,560
// bytes. After a 1000-byte file (header and one block) is put and deleted,
// its two blocks are lost to the next file: 688 data blocks, 704,512 bytes.
TEST(FlashFs, FreeSpaceLeavesOutWhatTheNextFileCannotUse)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(flash_freespace(), 706560);
    ASSERT_EQ(putFile("small", pattern(1000)), 0);
    ASSERT_EQ(flash_delete(findFile("small")), 0);
    EXPECT_EQ(flash_freespace(), 704512);
    for (int size : {138390, 4000, 70000}) {
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putFile("file", pattern(size)), 0);
        ASSERT_EQ(flash_delete(findFile("file")), 0);
        const int free = flash_freespace();
        const std::vector<std::uint8_t> image = scope.card->bytes();
        EXPECT_EQ(putFile("exact", pattern(free, 2)), 0) << size;
        flash_unmount();
        scope.card->bytes() = image;
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(putFile("one more", pattern(free + 1, 3)), FLASH_EFULL) << size;
    }
}

// A delete reads what every other file holds, so as to free none of their
// blocks: only the index slots that count, from the card once a session,
// from the link's mirror after. A file of a header and three data blocks
// then costs the link its four dead marks alone, each a write command, one
// data packet and one packet reading it back.
TEST(FlashFs, ADeleteReadsTheOtherFilesFromTheCardOnceASession)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const int small = 20;
    for (int i = 0; i < small; ++i)
        ASSERT_EQ(putFile(("f" + std::to_string(i)).c_str(), pattern(3000, i)), 0);
    // 293 data blocks: the header's 239 slots, an index block's 54.
    ASSERT_EQ(putFile("big", pattern(300000, 99)), 0);
    flash_unmount();
    ASSERT_EQ(flash_mount(), 0);
    const int files[3] = {findFile("f0"), findFile("f1"), findFile("f2")};
    long cost[3];
    for (int i = 0; i < 3; ++i) {
        const long before = FLS_exchangeCount();
        ASSERT_EQ(flash_delete(files[i]), 0);
        cost[i] = FLS_exchangeCount() - before;
    }
    const long marks = 4 * 3;
    // The first: of each other file its 68-byte record (two packets of 60
    // bytes), then of a small one its three slots (one packet), of big its
    // slots (956 bytes and the next number, then 216 bytes).
    const long record = 2;
    EXPECT_LE(cost[0], marks + (small - 1) * (record + 1) + record + (960 + 59) / 60 + (216 + 59) / 60);
    EXPECT_EQ(cost[1], marks);
    EXPECT_EQ(cost[2], marks);
}

// A file read back must be the file that was written: a size that was never
// written whole, an index that lists too few blocks, a changed data byte or
// a lost data block are refused with 9, never handed out as data.
TEST(FlashFs, ReadsRefuseIncompleteOrChangedFiles)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const std::vector<char> data = pattern(10000, 5);
    int hdr = 0;
    ASSERT_EQ(putFile("victim", data, &hdr), 0);
    flash_unmount();
    const std::vector<std::uint8_t> image = scope.card->bytes();
    const int blk = 1024;
    // The card's own bytes of the header's size field (10000 = 00 00 27 10)
    // and of the first index slot.
    ASSERT_EQ(image[size_t(hdr + 60)], 0x00);
    ASSERT_EQ(image[size_t(hdr + 62)], 0x27);
    ASSERT_EQ(image[size_t(hdr + 63)], 0x10);
    std::uint32_t firstSeq = 0;
    for (int i = 0; i < 4; ++i)
        firstSeq = firstSeq << 8 | image[size_t(hdr + 64 + i)];

    const struct
    {
        const char* what;
        std::vector<std::pair<int, std::uint8_t>> bytes; // offsets from the header
        bool opens;
        bool unfinished;
    } cases[] = {
        {"size never written", {{60, 0xFF}, {61, 0xFF}, {62, 0xFF}, {63, 0xFF}}, false, true},
        {"size's low half only", {{60, 0xFF}, {61, 0xFF}}, false, true},
        {"size's last byte missing (10,239)", {{63, 0xFF}}, true, false},
        {"size one block too long", {{62, 0x2B}}, false, false},
        {"size one block too short", {{62, 0x23}}, false, false},
        {"check word off by one bit", {{59, 0x00}}, true, false},
        {"a data byte changed", {{-1, 0x00}}, true, false},
    };
    for (const auto& c : cases) {
        scope.card->bytes() = image;
        for (auto [offset, value] : c.bytes) {
            if (offset == -1) {
                // The first data block, found through the index.
                ASSERT_EQ(flash_mount(), 0);
                int at = 0;
                ASSERT_EQ(flash_find(&at, FLASH_BLK_DATA, firstSeq, 0), 0);
                flash_unmount();
                scope.card->bytes()[size_t(at + 100)] ^= 0x40;
                continue;
            }
            scope.card->bytes()[size_t(hdr + offset)] = value;
        }
        ASSERT_EQ(flash_mount(), 0) << c.what;
        file_info info;
        ASSERT_EQ(flash_stat(hdr, &info), 0);
        EXPECT_EQ(flash_unfinished(&info), c.unfinished) << c.what;
        file_handle fh;
        const int open = flash_open(hdr, &fh);
        if (!c.opens) {
            EXPECT_EQ(open, FLASH_EDATA) << c.what;
            flash_unmount();
            continue;
        }
        ASSERT_EQ(open, 0) << c.what;
        std::vector<char> back(info.size);
        int len = int(back.size());
        EXPECT_EQ(flash_read(&fh, back.data(), &len), FLASH_EDATA) << c.what;
        flash_close(&fh);
        // Seeking gives up the check: a reader of a part of the file gets
        // the bytes, as the check covers the whole file only.
        ASSERT_EQ(flash_open(hdr, &fh), 0);
        ASSERT_EQ(flash_seek(&fh, 5000), 0);
        char some[10];
        len = 10;
        EXPECT_EQ(flash_read(&fh, some, &len), 0) << c.what;
        EXPECT_EQ(std::memcmp(some, data.data() + 5000, 10), 0);
        // Back at the start, the whole file is checked again.
        ASSERT_EQ(flash_seek(&fh, 0), 0);
        len = int(back.size());
        EXPECT_EQ(flash_read(&fh, back.data(), &len), FLASH_EDATA) << c.what;
        flash_close(&fh);
        flash_unmount();
    }

    // A data block gone (a deletion cut off part way) is a file cut short.
    scope.card->bytes() = image;
    ASSERT_EQ(flash_mount(), 0);
    int at = 0;
    ASSERT_EQ(flash_find(&at, FLASH_BLK_DATA, firstSeq, 0), 0);
    const int sector = at / (64 << 10);
    const int entry = sector * (64 << 10) + 128 + 6 * ((at % (64 << 10)) / blk);
    flash_unmount();
    scope.card->bytes()[size_t(entry)] = 0;
    scope.card->bytes()[size_t(entry + 1)] = 0;
    ASSERT_EQ(flash_mount(), 0);
    std::vector<char> back;
    EXPECT_EQ(getFile(hdr, back), FLASH_EDATA);

    // The untouched file reads whole, also read in pieces of odd lengths.
    flash_unmount();
    scope.card->bytes() = image;
    ASSERT_EQ(flash_mount(), 0);
    file_handle fh;
    ASSERT_EQ(flash_open(hdr, &fh), 0);
    back.assign(data.size(), 0);
    int done = 0, piece = 1;
    int rc = 0;
    while (rc == 0 && done < int(back.size())) {
        int len = std::min(piece, int(back.size()) - done);
        rc = flash_read(&fh, back.data() + done, &len);
        done += len;
        piece += 2;
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(back, data);
    flash_close(&fh);
}

// The header block of a file as the card holds it after closing: the name
// zero-padded, the time, the type, reserved bytes left erased, the check
// word of "ABC" padded to the words 4142 43FF (A: 4142, then rotl 8284 XOR
// 43FF = C17B; B: 4142 XOR 43FF = 02BD), the size 3, and the index with the
// one data block's sequence number.
TEST(FlashFs, HeaderBlockBytes)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    file_info info = makeInfo("abc.cod", FLASH_TYPE_PROJECT, 0x65432100);
    file_handle fh;
    ASSERT_EQ(flash_create(&info, &fh), 0);
    ASSERT_EQ(flash_write(&fh, "ABC", 3), 0);
    ASSERT_EQ(flash_close(&fh), 0);
    const int hdr = findFile("abc.cod");
    // The first allocation compacts the empty first sector into the spare:
    // the header is block 1 of sector 4, its data block 2 (sequence 2).
    ASSERT_EQ(hdr, 4 * (64 << 10) + 1024);
    const auto& b = scope.card->bytes();
    const QByteArray header(reinterpret_cast<const char*>(&b[size_t(hdr)]), 72);
    EXPECT_EQ(testutil::toHex(header), testutil::toHex(testutil::hex(
        "61 62 63 2E 63 6F 64 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "65 43 21 00  39  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"
        "C1 7B 02 BD  00 00 00 03  00 00 00 02  FF FF FF FF")));
    const QByteArray entries(reinterpret_cast<const char*>(&b[size_t(4 * (64 << 10) + 128 + 6)]), 12);
    EXPECT_EQ(testutil::toHex(entries), testutil::toHex(testutil::hex("0F 00 00 00 01 CC  0F 00 00 00 02 F0")));
    const QByteArray dataBlock(reinterpret_cast<const char*>(&b[size_t(hdr + 1024)]), 6);
    EXPECT_EQ(testutil::toHex(dataBlock), testutil::toHex(testutil::hex("41 42 43 FF FF FF")));
}

// A compaction cut off after its copy was made valid and before its victim
// was retired, when the victim held nothing in use: no sector is left as the
// spare. Made here on a card of three file-system sectors: the first with
// only deleted blocks (the victim), the other two valid and empty (the copy
// and the write sector). The victim becomes the spare again, and a file
// larger than one sector, which needs compactions, is written.
TEST(FlashFs, MountGivesBackALostSpare)
{
    const int sector = 64 << 10;
    EmulatedCardScope scope(0x40000 + 3 * sector, sector);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putFile("gone", pattern(3000)), 0);
    ASSERT_EQ(flash_delete(findFile("gone")), 0);
    ASSERT_EQ(flash_geometry().writesec, 4);
    flash_unmount();
    for (int s : {5, 6}) {
        scope.card->bytes()[size_t(s * sector)] = 0xA3;
        scope.card->bytes()[size_t(s * sector + 1)] = 0x3A;
    }
    // The mount takes the victim for the spare and writes nothing; the
    // first change of the card retires it.
    const std::vector<std::uint8_t> before = scope.card->bytes();
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(flash_geometry().freesec, 4);
    EXPECT_EQ(scope.card->bytes(), before);
    // The header takes block 1 of the write sector, 62 data blocks follow
    // it there, and compacting the other empty sector into the spare gives
    // 63 more: 125 blocks of 1 KiB.
    const int free = flash_freespace();
    EXPECT_EQ(free, 125 * 1024);
    const std::vector<char> big = pattern(free, 8);
    ASSERT_EQ(putFile("big", big), 0);
    flash_unmount();
    ASSERT_EQ(flash_mount(), 0);
    std::vector<char> back;
    ASSERT_EQ(getFile(findFile("big"), back), 0);
    EXPECT_EQ(back, big);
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

// An entry in no form the file system writes (here a free one with a
// sequence number) is passed over, as a dead one is: the card mounts, the
// next block is taken after it, the files read.
TEST(FlashFs, AnEntryInNoKnownFormIsPassedOver)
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
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(flash_geometry().writeblk, g.writeblk + 1);
    int reports[9] = {};
    flash_scan([](void* ctx, int report, int, int, std::uint32_t, int) { ++static_cast<int*>(ctx)[report]; },
               reports);
    EXPECT_EQ(reports[FLASH_SCAN_FREE_WITH_SEQUENCE], 1);
    ASSERT_EQ(putFile("y", pattern(20, 2)), 0);
    flash_unmount();
    ASSERT_EQ(flash_mount(), 0);
    std::vector<char> back;
    ASSERT_EQ(getFile(findFile("x"), back), 0);
    EXPECT_EQ(back, pattern(10));
    ASSERT_EQ(getFile(findFile("y"), back), 0);
    EXPECT_EQ(back, pattern(20, 2));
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

// The address of block `ahead` after the write position, at `offset`.
int aheadOfWriting(int ahead, int offset)
{
    const FlashGeometry g = flash_geometry();
    return g.writesec * FLS_sectorsize + (g.writeblk + ahead) * g.blksize + offset;
}

// A stray programmed byte in a free block (one ANDed with 0xDD, as a glitch
// leaves it): bytes written over it would keep its cleared bits. The put
// goes round the block, and the file reads back whole, also after a new
// mount. Blocks after the write position: 0 takes the header, 1 to 3 the
// data.
TEST(FlashFs, AStrayProgrammedByteInAFreeBlockIsGoneRound)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    struct Case
    {
        int block, offset;
    };
    const Case cases[] = {{0, 10}, {0, 70}, {0, 600}, {1, 0}, {1, 300}, {1, 1023}, {2, 512}, {3, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "block +" << c.block << " byte " << c.offset);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putFile("first", pattern(300)), 0);
        scope.card->bytes()[size_t(aheadOfWriting(c.block, c.offset))] &= 0xDD;
        const std::vector<char> data = pattern(3000, 9);
        ASSERT_EQ(putFile("second", data), 0);
        for (int round = 0; round < 2; ++round) {
            std::vector<char> back;
            ASSERT_EQ(getFile(findFile("second"), back), 0) << "round " << round;
            EXPECT_EQ(back, data) << "round " << round;
            ASSERT_EQ(getFile(findFile("first"), back), 0) << "round " << round;
            EXPECT_EQ(back, pattern(300)) << "round " << round;
            flash_unmount();
            ASSERT_EQ(flash_mount(), 0);
        }
        flash_unmount();
    }
}

// Worn cells that report a program done and keep their bits: what was
// written is read back from the card itself, not from the link's mirror of
// what was sent. Where a block's first bytes do not take, the put moves on
// to the next block; where a later write into a block in use does not, the
// put fails by name and leaves no file behind. Never a put that reports
// success over a file that does not read.
TEST(FlashFs, AProgramTheCardDidNotKeepIsCaughtOnTheCard)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    struct Case
    {
        int block, offset, result;
    };
    const Case cases[] = {{1, 0, 0}, {1, 600, FLASH_EDAMAGED}, {0, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "block +" << c.block << " byte " << c.offset);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putFile("first", pattern(300)), 0);
        scope.card->wornFrom = aheadOfWriting(c.block, c.offset);
        scope.card->wornTo = scope.card->wornFrom + 2;
        const std::vector<char> data = pattern(3000, 9);
        EXPECT_EQ(putFile("second", data), c.result);
        scope.card->wornFrom = scope.card->wornTo = -1;
        flash_unmount();
        ASSERT_EQ(flash_mount(), 0);
        std::vector<char> back;
        if (c.result == 0) {
            ASSERT_EQ(getFile(findFile("second"), back), 0);
            EXPECT_EQ(back, data);
        } else {
            EXPECT_EQ(findFile("second"), 0);
        }
        ASSERT_EQ(getFile(findFile("first"), back), 0);
        EXPECT_EQ(back, pattern(300));
        flash_unmount();
    }
}

TEST(FlashFs, ErrorTexts)
{
    EXPECT_STREQ(flash_errstr(1), "I/O Error");
    EXPECT_STREQ(flash_errstr(11), "Version mismatch");
    EXPECT_STREQ(flash_errstr(42), "Error 42");
}

} // namespace
