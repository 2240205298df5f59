// The card under the faults of its own kind: a stray cleared bit in a block
// table or a sector state, a worn cell that keeps its bits where a put
// writes, and the two halves of a cut-off compaction; and a state reading
// erased over a table in use, as an image from elsewhere may. A mount changes
// nothing on the card, and no put or mount loses a file that read back
// before it.
#include "machine/card/tests/CardHistory.h"
#include "machine/card/tests/CardTestUtil.h"

#include <map>

namespace {

using Image = std::vector<std::uint8_t>;
using history::Files;
using history::readable;

constexpr int kEntryTable = 128;

// The address of a block's table entry, from a block's address.
int entryOf(int blockAddress, int sector, int blksize)
{
    const int s = blockAddress / sector;
    return s * sector + kEntryTable + 6 * ((blockAddress - s * sector) / blksize);
}

std::uint32_t seqAt(const Image& b, int entry)
{
    return history::seqAt(b, entry + 1);
}

// A, B of 40,000 bytes and C of 3,000 on a fresh card of 64 KiB sectors: A
// takes blocks 1 to 41 of sector 4 (header first, sequence numbers 1 to 41),
// B the rest of it and blocks 1 to 19 of sector 5. One bit cleared in the
// low byte of the sequence number of a block of B makes it repeat A's
// header's: the byte at 0x50090 (sector 5, entry 2, sequence 0x41 = 65)
// becomes 0x01.
TEST(FlashFault, ARepeatedSequenceNumberRetiresNothing)
{
    const int sector = 64 << 10;
    EmulatedCardScope scope(1 << 20, sector);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const Files before = {{"A", pattern(40000, 1)}, {"B", pattern(40000, 2)}, {"C", pattern(3000, 3)}};
    for (const auto& [name, data] : before)
        ASSERT_EQ(putFile(name.c_str(), data), 0);
    const int blksize = flash_geometry().blksize;
    const int headerEntry = entryOf(findFile("A"), sector, blksize);
    flash_unmount();
    Image& bytes = scope.card->bytes();
    const std::uint32_t aSeq = seqAt(bytes, headerEntry);
    // The first entry in use in another sector whose low sequence byte is
    // one cleared bit away from A's.
    int stray = -1;
    for (int s = 5; s < 16 && stray < 0; ++s)
        for (int e = 1; e < 64 && stray < 0; ++e) {
            const int entry = s * sector + kEntryTable + 6 * e;
            const std::uint32_t seq = seqAt(bytes, entry);
            if (bytes[size_t(entry)] == 0x0F && (seq & ~0xFFu) == (aSeq & ~0xFFu) && (seq & aSeq) == aSeq
                && __builtin_popcount(seq ^ aSeq) == 1)
                stray = entry + 4;
        }
    ASSERT_EQ(stray, 0x50090);
    ASSERT_EQ(bytes[size_t(stray)], 0x41);
    bytes[size_t(stray)] = 0x01;
    const Image damaged = bytes;

    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(bytes, damaged) << "the mount wrote to the card";
    const Files after = readable();
    EXPECT_EQ(after.at("A"), before.at("A"));
    EXPECT_EQ(after.at("C"), before.at("C"));
    // B is listed; the block whose entry lost its number is missing from it.
    EXPECT_EQ(listFiles(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(after.count("B"), 0u);
    ASSERT_EQ(putFile("C2", pattern(3000, 4)), 0);
    flash_unmount();
    EXPECT_EQ(bytes[size_t(4 * sector)], 0xA3);
    EXPECT_EQ(bytes[size_t(5 * sector)], 0xA3);

    // Nothing was retired: with the bit back, B reads whole again.
    bytes[size_t(stray)] = 0x41;
    ASSERT_EQ(flash_mount(), 0);
    Files whole = before;
    whole["C2"] = pattern(3000, 4);
    EXPECT_EQ(readable(), whole);
}

// Cards with a history (of eight and sixteen sectors of 8 KiB, four of 64
// KiB), of random files and of files half of them structured; one bit
// cleared in the sequence number of a data block of one file makes it
// repeat the number of a data block of another, every such bit in turn.
// The mount keeps both blocks; the puts, deletes and compactions that
// follow (a put that does not fit among them) move them about, the block
// of the damaged file ahead of the other one's in card order at once in
// some trials, only after a compaction in others. The damaged file reads
// as damaged or whole; the other one reads whole, unless both blocks give
// its check word and differ (judged from the card's bytes by trying every
// reading): then nothing tells which is its own, and it is refused as
// damaged; every other file reads whole throughout, and no file reads
// whole with bytes not its own.
TEST(FlashFault, ARepeatedNumberNeverGivesAFileAnotherFilesBlock)
{
    const CardGeometry cards[] = {{"8 x 8K", history::kTotal, history::kSector},
                                  {"16 x 8K", 0x40000 + 16 * (8 << 10), 8 << 10},
                                  {"4 x 64K", 0x40000 + 4 * (64 << 10), 64 << 10}};
    int trials = 0, atOnce = 0, moved = 0, refused = 0;
    for (const bool structured : {false, true})
        for (const CardGeometry& g : cards) {
            SCOPED_TRACE(testing::Message() << g.name << (structured ? ", structured files" : ", random files"));
            EmulatedCardScope scope(g.total, g.sector);
            ASSERT_EQ(flash_format(nullptr), 0);
            ASSERT_EQ(flash_mount(), 0);
            const history::Made made = structured ? history::makeStructuredHistory(*scope.card)
                                                  : history::makeHistory(*scope.card);
            const Image base = scope.card->bytes();
            const std::map<int, std::string> owner = history::owners(*scope.card);
            const history::Layouts layouts = history::layouts(*scope.card);
            const int blksize = flash_geometry().blksize;
            flash_unmount();
            std::map<std::uint32_t, int> dataEntry; // sequence number -> entry
            for (const auto& [entry, name] : owner)
                if (base[size_t(entry + 5)] == FLASH_BLK_DATA)
                    dataEntry[seqAt(base, entry)] = entry;
            for (const auto& [seq, entry] : dataEntry)
                for (int bit = 0; bit < 32; ++bit) {
                    const auto other = dataEntry.find(seq & ~(1u << bit));
                    if (!(seq & (1u << bit)) || other == dataEntry.end()
                        || owner.at(other->second) == owner.at(entry))
                        continue;
                    const std::string& damaged = owner.at(entry);
                    const std::string& repeated = owner.at(other->second);
                    SCOPED_TRACE(testing::Message() << "bit " << bit << " of " << seq << " (\"" << damaged
                                                    << "\"), repeating " << other->first << " (\"" << repeated
                                                    << "\")");
                    ++trials;
                    Image& b = scope.card->bytes();
                    b = base;
                    b[size_t(entry + 4 - bit / 8)] &= std::uint8_t(~(1u << bit % 8));
                    ASSERT_EQ(flash_mount(), 0);
                    Files intact = made.files;
                    intact.erase(damaged);
                    const bool apart = history::toldApart(*scope.card, blksize, layouts.at(repeated));
                    if (!apart) {
                        ++refused;
                        intact.erase(repeated);
                        std::vector<char> data;
                        EXPECT_EQ(getFile(findFile(repeated.c_str()), data), FLASH_EDATA);
                    }
                    const Files now = readable();
                    for (const auto& [name, data] : intact)
                        EXPECT_EQ(now.count(name) ? now.at(name) : std::vector<char>{}, data) << name;
                    for (const auto& [name, data] : now)
                        EXPECT_TRUE(history::readsAsPut(made.files.at(name), data)) << name;
                    // Whether the damaged file's block lies ahead of the other
                    // holder of the number in card order, told apart by its bytes.
                    const int block = entry / g.sector * g.sector + (entry % g.sector - kEntryTable) / 6 * blksize;
                    const auto bytesAt = [&](int at) { return Image(b.begin() + at, b.begin() + at + blksize); };
                    const Image stray = bytesAt(block);
                    const auto ahead = [&] {
                        const std::vector<int> held = history::holders(*scope.card, other->first);
                        return held.size() == 2 && bytesAt(held[0]) == stray && bytesAt(held[1]) != stray;
                    };
                    const bool first = ahead();
                    bool later = false;
                    int full = 0;
                    history::Work work;
                    work.fullRc = &full;
                    work.look = [&] { later = later || ahead(); };
                    EXPECT_EQ(history::workAfterFault(*scope.card, intact, made.files, work), "");
                    EXPECT_EQ(full, FLASH_EFULL);
                    atOnce += first;
                    moved += !first && later;
                    flash_unmount();
                }
        }
    EXPECT_GT(trials, 100);
    EXPECT_GT(atOnce, 0) << "no trial had the damaged file's block ahead at once";
    EXPECT_GT(moved, 0) << "no trial had a compaction put the damaged file's block ahead";
    EXPECT_GT(refused, 0) << "no trial made a file impossible to tell apart";
}

// The two halves of a compaction cut off after its copy was made valid:
// sector 5's blocks in use copied, packed, into the erased sector 6, made
// valid, sector 5 not retired. The mount writes nothing and reads the files
// once; the next put retires the source. With one byte of one copied block
// different, the sectors are not a copy: nothing is retired.
TEST(FlashFault, ACutOffCompactionIsMendedByTheNextPutOnlyWhenItIsACopy)
{
    const int sector = 64 << 10;
    for (const bool differ : {false, true}) {
        SCOPED_TRACE(differ ? "not a copy" : "a copy");
        EmulatedCardScope scope(1 << 20, sector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        // 63 blocks in sector 4; "gone" spans into sector 5 and is deleted,
        // leaving holes there among the blocks of "kept".
        ASSERT_EQ(putFile("first", pattern(60000, 1)), 0);
        ASSERT_EQ(putFile("gone", pattern(5000, 2)), 0);
        ASSERT_EQ(putFile("kept", pattern(9000, 3)), 0);
        ASSERT_EQ(flash_delete(findFile("gone")), 0);
        const int blksize = flash_geometry().blksize;
        flash_unmount();
        Image& b = scope.card->bytes();
        // The copy goes to the first sector still erased.
        int to = 6;
        while (b[size_t(to * sector)] != 0xFF)
            ++to;
        ASSERT_LT(to, 16);
        int next = 1;
        for (int e = 1; e < sector / blksize; ++e) {
            const size_t entry = size_t(5 * sector + kEntryTable + 6 * e);
            if (b[entry] != 0x0F)
                continue;
            std::copy_n(b.begin() + long(5 * sector + e * blksize), blksize, b.begin() + long(to * sector + next * blksize));
            std::copy_n(b.begin() + long(entry), 6, b.begin() + long(to * sector + kEntryTable + 6 * next));
            ++next;
        }
        ASSERT_GT(next, 5);
        if (differ)
            b[size_t(to * sector + 3 * blksize + 7)] ^= 0x01;
        b[size_t(to * sector)] = 0xA3;
        b[size_t(to * sector + 1)] = 0x3A;
        const Image cut = b;

        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(b, cut) << "the mount wrote to the card";
        // Where the sectors differ, blocks are found in the first.
        const Files files = readable();
        EXPECT_EQ(files.size(), 2u);
        ASSERT_EQ(putFile("new", pattern(2000, 5)), 0);
        EXPECT_EQ(b[size_t(5 * sector)], differ ? 0xA3 : 0x00);
        flash_unmount();
        ASSERT_EQ(flash_mount(), 0);
        Files expected = files;
        expected["new"] = pattern(2000, 5);
        EXPECT_EQ(readable(), expected);
        EXPECT_EQ(files.at("first"), pattern(60000, 1));
        EXPECT_EQ(files.at("kept"), pattern(9000, 3));
    }
}

// A stray bit in a sector's state hides its files; compaction never takes
// that sector while its block table shows blocks in use, so the files come
// back whole when the state does.
TEST(FlashFault, ASectorWithADamagedStateIsNeverReclaimedWhileItHoldsBlocks)
{
    for (const CardGeometry& g : {kGeometries[0], kGeometries[1]}) {
        SCOPED_TRACE(g.name);
        EmulatedCardScope scope(g.total, g.sector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        const Files before = {{"one", pattern(100, 1)}, {"two", pattern(200, 2)}, {"three", pattern(300, 3)}};
        for (const auto& [name, data] : before)
            ASSERT_EQ(putFile(name.c_str(), data), 0);
        const int s = findFile("one") / g.sector;
        flash_unmount();
        Image& b = scope.card->bytes();
        ASSERT_EQ(b[size_t(s * g.sector)], 0xA3);
        ASSERT_EQ(b[size_t(s * g.sector + 1)], 0x3A);
        b[size_t(s * g.sector)] = 0x81;
        const Image damaged = b;
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(b, damaged);
        EXPECT_EQ(listFiles().size(), g.sector == (64 << 10) ? 0u : 1u); // "three" is in the next sector
        // Enough puts to need compactions on either geometry.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(putFile(("new" + std::to_string(i)).c_str(), pattern(5000, 10 + i)), 0) << i;
        flash_unmount();
        EXPECT_TRUE(std::equal(b.begin() + long(s * g.sector), b.begin() + long((s + 1) * g.sector),
                               damaged.begin() + long(s * g.sector)))
            << "the sector was written";
        b[size_t(s * g.sector)] = 0xA3;
        ASSERT_EQ(flash_mount(), 0);
        const Files after = readable();
        for (const auto& [name, data] : before)
            EXPECT_EQ(after.count(name) ? after.at(name) : std::vector<char>{}, data) << name;
        EXPECT_EQ(after.size(), 6u);
    }
}

// A sector whose state reads erased (FF FF, as no fault of the card's own
// leaves it, but an image from elsewhere may) over a table that shows blocks
// in use: the sector holding the highest sequence numbers, so that numbers
// given out again would be found there. Its files stay hidden and the
// sector is never taken as the spare, so the puts after it read back whole;
// with the state put back, every file reads back, old and new. Formatting
// with retirement then gives the sector back.
TEST(FlashFault, AnErasedStateOverBlocksInUseIsNeverTakenAsTheSpare)
{
    for (const CardGeometry& g : {kGeometries[0], kGeometries[1]}) {
        SCOPED_TRACE(g.name);
        EmulatedCardScope scope(g.total, g.sector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        const int freshSpace = flash_freespace();
        Files whole = {{"one", pattern(100, 1)}, {"two", pattern(200, 2)}, {"three", pattern(300, 3)}};
        for (const auto& [name, data] : whole)
            ASSERT_EQ(putFile(name.c_str(), data), 0);
        const int s = findFile("three") / g.sector;
        flash_unmount();
        Image& b = scope.card->bytes();
        ASSERT_EQ(b[size_t(s * g.sector)], 0xA3);
        b[size_t(s * g.sector)] = b[size_t(s * g.sector + 1)] = 0xFF;
        const Image damaged = b;
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(b, damaged) << "the mount wrote to the card";
        const Files before = readable();
        EXPECT_EQ(before.count("three"), 0u);
        // Enough puts to need compactions on either geometry.
        Files expected = before;
        for (int i = 0; i < 3; ++i) {
            const std::string name = "new" + std::to_string(i);
            ASSERT_EQ(putFile(name.c_str(), pattern(5000, 10 + i)), 0) << i;
            expected[name] = whole[name] = pattern(5000, 10 + i);
            EXPECT_EQ(readable(), expected) << i;
        }
        flash_unmount();
        EXPECT_TRUE(std::equal(b.begin() + long(s * g.sector), b.begin() + long((s + 1) * g.sector),
                               damaged.begin() + long(s * g.sector)))
            << "the sector was written";
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(readable(), expected);
        flash_unmount();

        b[size_t(s * g.sector)] = 0xA3;
        b[size_t(s * g.sector + 1)] = 0x3A;
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(readable(), whole);
        flash_unmount();

        b[size_t(s * g.sector)] = b[size_t(s * g.sector + 1)] = 0xFF;
        ASSERT_EQ(flash_format(reinterpret_cast<const void*>(1)), 0);
        EXPECT_EQ(b[size_t(s * g.sector)], 0x00);
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_TRUE(listFiles().empty());
        EXPECT_EQ(flash_freespace(), freshSpace);
    }
}

// A spare whose state reads erased over a table of dead entries only is
// erased before the copy goes in: the entries would stand in its way.
TEST(FlashFault, ASpareIsErasedWhenItsTableIsNot)
{
    const int sector = 64 << 10;
    EmulatedCardScope scope(1 << 20, sector);
    ASSERT_EQ(flash_format(nullptr), 0);
    Image& b = scope.card->bytes();
    // Sector 4, the first spare, with every entry dead.
    for (int e = 1; e < 64; ++e)
        b[size_t(4 * sector + kEntryTable + 6 * e)] = b[size_t(4 * sector + kEntryTable + 6 * e + 1)] = 0x00;
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(flash_geometry().freesec, 4);
    ASSERT_EQ(putFile("first", pattern(3000, 1)), 0);
    EXPECT_EQ(findFile("first") / sector, 4);
    flash_unmount();
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(readable(), (Files{{"first", pattern(3000, 1)}}));
}

// An entry in use whose sequence number is the top of the range (as an
// image from elsewhere may hold): the numbers given out next never wrap round
// to ones the files hold, where the new file would find, and its delete
// free, blocks of another. With every number above the highest spent, the
// put fails by name and writes nothing.
TEST(FlashFault, ASequenceNumberAtTheTopIsNeverFollowedByOnesInUse)
{
    const int sector = 64 << 10;
    for (const std::uint32_t top : {0xFFFFFFFFu, 0xFFFFFFFEu}) {
        SCOPED_TRACE(testing::Message() << std::hex << top);
        EmulatedCardScope scope(1 << 20, sector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        const Files before = {{"first", pattern(3000, 1)}, {"second", pattern(3000, 2)}};
        for (const auto& [name, data] : before)
            ASSERT_EQ(putFile(name.c_str(), data), 0);
        const FlashGeometry geo = flash_geometry();
        flash_unmount();
        // The next free entry, as a data block in use.
        Image& b = scope.card->bytes();
        const size_t entry = size_t(geo.writesec * sector + kEntryTable + 6 * geo.writeblk);
        const std::uint8_t stray[6] = {0x0F, std::uint8_t(top >> 24), std::uint8_t(top >> 16),
                                       std::uint8_t(top >> 8), std::uint8_t(top), 0xF0};
        std::copy_n(stray, 6, b.begin() + long(entry));
        const Image damaged = b;
        ASSERT_EQ(flash_mount(), 0);
        const int rc = putFile("new", pattern(3000, 3));
        Files expected = before;
        if (top == 0xFFFFFFFEu) {
            EXPECT_EQ(rc, FLASH_ECORRUPT);
            EXPECT_TRUE(b == damaged) << "the refused put wrote to the card";
        } else {
            ASSERT_EQ(rc, 0);
            expected["new"] = pattern(3000, 3);
        }
        EXPECT_EQ(readable(), expected);
        if (rc == 0) {
            ASSERT_EQ(flash_delete(findFile("new")), 0);
            expected.erase("new");
        }
        flash_unmount();
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(readable(), expected);
    }
}

// A number written into a header's index past the file's end (in the slot
// that ends the index, or after it), naming a data block of another file:
// deleting the file frees its own blocks only.
TEST(FlashFault, ADeleteFreesNoBlockPastTheEndOfItsIndex)
{
    const int sector = 64 << 10;
    for (const int slot : {1, 5}) {
        SCOPED_TRACE(slot);
        EmulatedCardScope scope(1 << 20, sector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putFile("short", pattern(100, 1)), 0);
        ASSERT_EQ(putFile("other", pattern(3000, 2)), 0);
        const int header = findFile("short");
        const int blksize = flash_geometry().blksize;
        flash_unmount();
        // "other": header at block 3, data blocks 4 to 6 (sequence numbers 4 to 6).
        Image& b = scope.card->bytes();
        ASSERT_EQ(seqAt(b, entryOf(header, sector, blksize) + 6 * 3), 4u);
        const size_t at = size_t(header + 64 + 4 * slot);
        ASSERT_EQ(b[at], 0xFF);
        b[at] = b[at + 1] = b[at + 2] = 0x00;
        b[at + 3] = 0x05;
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(flash_delete(findFile("short")), 0);
        EXPECT_EQ(readable(), (Files{{"other", pattern(3000, 2)}}));
        EXPECT_EQ(flash_blocksinuse(4), 4);
    }
}

// The entry of the block in use numbered `seq`; -1 when there is none.
int entryNumbered(const Image& b, int sector, int blksize, std::uint32_t seq)
{
    for (int s = 4; s < int(b.size()) / sector; ++s)
        for (int e = 1; e < sector / blksize; ++e) {
            const int entry = s * sector + kEntryTable + 6 * e;
            if (b[size_t(entry)] == 0x0F && seqAt(b, entry) == seq)
                return entry;
        }
    return -1;
}

// One bit cleared inside the part of A's index a read follows makes it name
// a block of B: a data slot (0x12 becomes 0x02, B's first data block), or
// the number of the header's next index block (0x1F1 becomes 0xF1, B's
// index block). Deleting A frees none of B's blocks, and a put filling the
// card, which takes the blocks A's delete freed, leaves B whole.
TEST(FlashFault, ADeleteFreesNoBlockAnotherFileHolds)
{
    const int sector = 64 << 10;
    struct Case
    {
        const char* what;
        int bSize, aSize;
        int offset;            // in A's header, of the byte damaged
        std::uint8_t from, to; // the byte's value, and with the bit cleared
        std::uint32_t named;   // B's block A then names
        std::uint8_t type;     // its type
    };
    // B takes sequence numbers 1 up, A those after it, one per block: a
    // header, its 239 slots of data, an index block, its data. A reaches
    // past the first sector, so that the blocks its delete frees there are
    // reclaimed by a compaction.
    const Case cases[] = {
        {"a data slot", 5000, 60000, 64 + 4 * 10 + 3, 0x12, 0x02, 2, 0xF0},
        {"the next index block", 253 * 1024 + 500, 239 * 1024 + 500, 1024 - 4 + 2, 0x01, 0x00, 0xF1, 0xFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedCardScope scope(1 << 20, sector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        const std::vector<char> bData = pattern(c.bSize, 1);
        ASSERT_EQ(putFile("B", bData), 0);
        ASSERT_EQ(putFile("A", pattern(c.aSize, 2)), 0);
        const int header = findFile("A");
        const int blksize = flash_geometry().blksize;
        ASSERT_EQ(blksize, 1024);
        flash_unmount();
        Image& b = scope.card->bytes();
        const int named = entryNumbered(b, sector, blksize, c.named);
        ASSERT_GE(named, 0);
        EXPECT_EQ(b[size_t(named + 5)], c.type);
        EXPECT_LT(named, entryOf(header, sector, blksize)) << "not a block of B";
        ASSERT_EQ(b[size_t(header + c.offset)], c.from);
        b[size_t(header + c.offset)] = c.to;

        ASSERT_EQ(flash_mount(), 0);
        const int roomBefore = flash_freespace();
        ASSERT_EQ(flash_delete(findFile("A")), 0);
        EXPECT_EQ(readable(), (Files{{"B", bData}}));
        // A header already deleted is no file: a second delete frees nothing
        // and counts nothing free twice.
        const int inUse = flash_blocksinuse(4);
        EXPECT_EQ(flash_delete(header), FLASH_EINVAL);
        EXPECT_EQ(flash_blocksinuse(4), inUse);
        // More than fitted before: C takes blocks A's delete freed.
        const int room = flash_freespace();
        ASSERT_GT(room, roomBefore);
        const std::vector<char> cData = pattern(room, 3);
        ASSERT_EQ(putFile("C", cData), 0);
        flash_unmount();
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(readable(), (Files{{"B", bData}, {"C", cData}}));

        // Nor does the delete of a block that is not a file's header.
        EXPECT_EQ(flash_delete(findFile("B") + blksize), FLASH_EINVAL);
        EXPECT_EQ(readable(), (Files{{"B", bData}, {"C", cData}}));
    }
}

// A worn cell in the header's first index slot: the put fails by name and
// frees every block it took, the data block its index never listed too.
TEST(FlashFault, AFailedPutKeepsNoBlockItsIndexDoesNotList)
{
    const int sector = 64 << 10;
    EmulatedCardScope scope(1 << 20, sector);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putFile("first", pattern(700, 1)), 0);
    const FlashGeometry geo = flash_geometry();
    ASSERT_EQ(flash_blocksinuse(geo.writesec), 2);
    // The next header's first slot, its low byte: the number written there
    // keeps 0xFF.
    scope.card->wornFrom = geo.writesec * sector + geo.writeblk * geo.blksize + 64 + 3;
    scope.card->wornTo = scope.card->wornFrom + 1;
    EXPECT_EQ(putFile("second", pattern(700, 2)), FLASH_EDAMAGED);
    scope.card->wornFrom = scope.card->wornTo = -1;
    EXPECT_EQ(flash_blocksinuse(geo.writesec), 2);
    flash_unmount();
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(flash_blocksinuse(geo.writesec), 2);
    EXPECT_EQ(readable(), (Files{{"first", pattern(700, 1)}}));
}

// A worn cell anywhere in the next free entries, one or two bytes wide: the put reads back whole, or
// fails by name; either way the card mounts and every earlier file reads.
TEST(FlashFault, AWornCellInTheNextEntriesLeavesTheCardMountable)
{
    for (const CardGeometry& g : {kGeometries[0], kGeometries[1]}) {
        SCOPED_TRACE(g.name);
        EmulatedCardScope scope(g.total, g.sector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        // The write sector keeps free entries on both geometries.
        const Files before = {{"first", pattern(1500, 1)}, {"second", pattern(300, 2)}};
        for (const auto& [name, data] : before)
            ASSERT_EQ(putFile(name.c_str(), data), 0);
        const FlashGeometry geo = flash_geometry();
        ASSERT_NE(geo.writesec, 0);
        flash_unmount();
        const Image base = scope.card->bytes();
        // The next entries of the write sector, and the first of the spare
        // (where a compaction puts the rest).
        std::vector<int> places;
        for (int e = geo.writeblk; e < std::min(geo.blkcount, geo.writeblk + 4); ++e)
            places.push_back(geo.writesec * g.sector + kEntryTable + 6 * e);
        for (int e = 1; e < std::min(geo.blkcount, 4); ++e)
            places.push_back(geo.freesec * g.sector + kEntryTable + 6 * e);
        for (int width : {1, 2}) {
            for (int entry : places) {
                for (int at = entry; at < entry + 6; ++at) {
                    SCOPED_TRACE(testing::Message() << "worn " << width << " at " << std::hex << at);
                    scope.card->bytes() = base;
                    ASSERT_EQ(flash_mount(), 0);
                    scope.card->wornFrom = at;
                    scope.card->wornTo = at + width;
                    const std::vector<char> fresh = pattern(2500, 9);
                    const int rc = putFile("fresh", fresh);
                    EXPECT_TRUE(rc == 0 || rc == FLASH_EDAMAGED) << rc;
                    scope.card->wornFrom = scope.card->wornTo = -1;
                    flash_unmount();
                    ASSERT_EQ(flash_mount(), 0);
                    Files expected = before;
                    if (rc == 0)
                        expected["fresh"] = fresh;
                    EXPECT_EQ(readable(), expected);
                    // The card goes on taking files.
                    EXPECT_EQ(putFile("more", pattern(500, 4)), 0);
                    flash_unmount();
                }
            }
        }
    }
}

} // namespace

namespace {

// The emulated programmer behind a link that breaks: once `breakOn` is
// reached, every report of that command fails to go out (a cable pulled).
class BreakingLink : public HidTransport
{
public:
    BreakingLink(std::unique_ptr<HidTransport> inner, const int* breakOn)
        : m_inner(std::move(inner)), m_breakOn(breakOn)
    {
    }
    int open(std::uint16_t vendor, std::uint16_t product) override { return m_inner->open(vendor, product); }
    int write(const std::uint8_t report[65]) override
    {
        return report[3] == *m_breakOn ? -1 : m_inner->write(report);
    }
    int read(std::uint8_t report[65], int timeoutMs) override { return m_inner->read(report, timeoutMs); }
    void close() override { m_inner->close(); }

private:
    std::unique_ptr<HidTransport> m_inner;
    const int* m_breakOn;
};

} // namespace

// A put that fails says whose fault it was: the programmer refusing to
// program a cell is the card's damage; a link that broke or answered out of
// turn is an I/O error, which the window shows as such (the card is not
// blamed for the cable). Every file put before reads as it was.
TEST(FlashFault, AFailedWriteBlamesTheCardOnlyWhenTheProgrammerRefusedIt)
{
    const struct
    {
        const char* what;
        int status; // the programmer's answer to the data report, or
        bool broken; // the link breaks on it
        int expected;
    } cases[] = {{"a cell that would not program", 4, false, FLASH_EDAMAGED},
        {"an answer out of turn", 5, false, FLASH_EIO}, {"the link broken", 0, true, FLASH_EIO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedCardScope scope(1 << 20, 4 << 10);
        int breakOn = -1;
        FLS_setTransportFactory([&] {
            return std::unique_ptr<HidTransport>(new BreakingLink(scope.card->transport(), &breakOn));
        });
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putFile("kept", pattern(5000, 3)), 0);
        if (c.broken)
            breakOn = FLS_CMD_WRITE_DATA;
        else
            scope.card->failNext(FLS_CMD_WRITE_DATA, c.status);
        EXPECT_EQ(putFile("new", pattern(3000, 4)), c.expected);
        breakOn = -1;
        flash_reset();
        ASSERT_EQ(flash_mount(), 0);
        std::vector<char> back;
        ASSERT_NE(findFile("kept"), 0);
        EXPECT_EQ(getFile(findFile("kept"), back), 0);
        EXPECT_EQ(back, pattern(5000, 3));
        flash_unmount();
    }
}
