// The faults that lie beside a file's blocks: a cleared bit in a header's
// name that gives it another file's name, a cleared bit in the erased rest
// of a file's last block, and two cleared bits together (one making
// another file's block repeat a number of this file, one in this file's
// own block of that number). Cards are made as `cardtool` makes them (a
// put of whole files on a fresh card), the fault is cleared into the
// card's bytes, and the reader's answer is checked: no file ever reads
// whole, or is deleted, as another; a file is refused only where the card
// cannot tell.
#include "machine/card/tests/CardCopies.h"
#include "machine/card/tests/CardHistory.h"
#include "machine/card/tests/CardTestUtil.h"

namespace {

using Image = std::vector<std::uint8_t>;

constexpr int kSector = 64 << 10;
constexpr int kBlock = 1024;
constexpr int kFirst = 4 * kSector; // the first file-system sector of a 1 MiB card

int entryOf(int block) { return kFirst + 128 + 6 * block; }
int blockAt(int block) { return kFirst + block * kBlock; }

// The header blocks of the first sector, from the card's bytes: their
// names, by block.
std::map<int, std::string> headersByHand(const Image& b)
{
    std::map<int, std::string> out;
    for (int e = 1; e < kSector / kBlock; ++e)
        if (b[size_t(entryOf(e))] == 0x0F && b[size_t(entryOf(e) + 5)] == FLASH_BLK_HEADER) {
            const char* name = reinterpret_cast<const char*>(&b[size_t(blockAt(e))]);
            out[e] = std::string(name, strnlen(name, 32));
        }
    return out;
}

int headerNamed(const Image& b, const std::string& name)
{
    for (const auto& [block, n] : headersByHand(b))
        if (n == name)
            return block;
    return 0;
}

// One bit cleared in a name byte gives a file the name of another: "y00"
// (0x79) becomes "x00" (0x78), "x01" ("1", 0x31) becomes "x00" ("0",
// 0x30). Nothing on the card tells which of the two x00 was put as x00: a
// lookup by that name is refused (12), neither opens (ls lists both as
// damaged), and the other files read as put. A file of another type of
// the name is another file, untouched; a delete by address (a row the
// user chose in the card manager) still deletes just that file, and the
// one left then reads whole.
TEST(FlashNames, TwoFinishedFilesOfOneNameAndTypeAreNeitherReadNorDeletedByName)
{
    struct Case
    {
        const char* renamed;
        int byte, bit;
    };
    const Case cases[] = {{"y00", 0, 0}, {"x01", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renamed);
        EmulatedCardScope scope(1 << 20, kSector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        const std::vector<char> x = pattern(3000, 1), renamed = pattern(10321, 2), other = pattern(700, 3);
        ASSERT_EQ(putFile("x00", x), 0);
        ASSERT_EQ(putFile(c.renamed, renamed), 0);
        ASSERT_EQ(putFile("other", other), 0);
        file_info scanInfo = makeInfo("x00", FLASH_TYPE_SCAN);
        file_handle fh;
        ASSERT_EQ(flash_create(&scanInfo, &fh), 0);
        ASSERT_EQ(flash_write(&fh, other.data(), 500), 0);
        ASSERT_EQ(flash_close(&fh), 0);
        flash_unmount();
        Image& b = scope.card->bytes();
        const int victim = headerNamed(b, c.renamed);
        ASSERT_NE(victim, 0);
        b[size_t(blockAt(victim) + c.byte)] &= std::uint8_t(~(1u << c.bit));
        ASSERT_EQ(headersByHand(b)[victim], "x00");
        const Image damaged = b;

        ASSERT_EQ(flash_mount(), 0);
        int at = 0;
        EXPECT_EQ(flash_findname("x00", FLASH_TYPE_PROJECT, &at), FLASH_ESAMENAME);
        EXPECT_EQ(at, 0);
        EXPECT_EQ(flash_findname(c.renamed, FLASH_TYPE_PROJECT, &at), FLASH_EOF);
        std::vector<char> back;
        EXPECT_EQ(getFile(blockAt(1), back), FLASH_ESAMENAME);
        EXPECT_EQ(getFile(blockAt(victim), back), FLASH_ESAMENAME);
        ASSERT_EQ(flash_findname("other", FLASH_TYPE_PROJECT, &at), 0);
        EXPECT_EQ(getFile(at, back), 0);
        EXPECT_EQ(back, other);
        ASSERT_EQ(flash_findname("x00", FLASH_TYPE_SCAN, &at), 0);
        EXPECT_EQ(getFile(at, back), 0);
        EXPECT_EQ(back, std::vector<char>(other.begin(), other.begin() + 500));
        EXPECT_STREQ(flash_errstr(FLASH_ESAMENAME), "Two files of that name: nothing tells them apart");
        EXPECT_EQ(b, damaged) << "a lookup wrote to the card";

        // The user deletes the renamed file's row: the one left is x00.
        ASSERT_EQ(flash_delete(blockAt(victim)), 0);
        ASSERT_EQ(flash_findname("x00", FLASH_TYPE_PROJECT, &at), 0);
        EXPECT_EQ(at, blockAt(1));
        EXPECT_EQ(getFile(at, back), 0);
        EXPECT_EQ(back, x);
        flash_unmount();
    }
}

// A put cut off by the power while it replaces a file of its name leaves
// an unfinished file of the name beside the finished one: that is no
// second file (it never reads), and the old one is still found and read.
TEST(FlashNames, AnUnfinishedFileOfTheNameLeavesTheFinishedOneFound)
{
    EmulatedCardScope scope(1 << 20, kSector);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const std::vector<char> old = pattern(5000, 4);
    ASSERT_EQ(putFile("tray", old), 0);
    scope.card->powerCutAfter = 3000;
    EXPECT_NE(putFile("tray", pattern(9000, 5)), 0);
    scope.card->restorePower();
    flash_unmount();
    ASSERT_EQ(flash_mount(), 0);
    int named = 0;
    for (const std::string& n : listFiles())
        named += n == "tray";
    EXPECT_EQ(named, 2) << "the cut put left no file of the name";
    int at = 0;
    ASSERT_EQ(flash_findname("tray", FLASH_TYPE_PROJECT, &at), 0);
    std::vector<char> back;
    EXPECT_EQ(getFile(at, back), 0);
    EXPECT_EQ(back, old);
    flash_unmount();
}

// Opens a file by name and reads it whole: 0 with its bytes, or the failure.
int readNamed(const char* name, std::vector<char>* data)
{
    int at = 0;
    if (const int rc = flash_findname(name, FLASH_TYPE_PROJECT, &at); rc != 0)
        return rc;
    return getFile(at, *data);
}

// Two copies of one name, the second put after the first as a replace
// puts it, then one change of the card's bytes: what the name reads. A
// delete cut off (its dead marks written from the end of the file back)
// leaves a copy part deleted, and the whole copy beside it is the file of
// the name; everything else that leaves a copy short of blocks (a cleared
// bit in an entry, a block freed in the middle, an index slot naming a
// block another file freed) is no delete, and the name is refused as two
// whole copies are. The judge by the card's bytes agrees with the card.
TEST(FlashNames, ACopyADeleteCutOffLeftPartDeletedIsToldApartFromTheWholeOne)
{
    enum Reads { Old, New, Refused };
    struct Case
    {
        const char* what;
        int oldMarks, newMarks; // dead marks (two bytes each) a cut-off delete wrote
        // A change of the card's bytes: the old copy's blocks (header,
        // then data), the numbers a deleted file "gone" had.
        std::function<void(Image&, const history::Layout&, const std::vector<std::uint32_t>&)> change;
        Reads reads;
    };
    const auto lastSlot = [](Image& b, const history::Layout& old, const std::vector<std::uint32_t>& gone) {
        // A cleared bit in the old copy's last slot that names a data
        // block "gone" had, freed and marked dead long ago.
        const int slot = old.header + 64 + 4 * int(old.numbers.size() - 1);
        const std::uint32_t n = history::seqAt(b, slot);
        for (int bit = 0; bit < 32; ++bit)
            if ((n >> bit & 1) && std::find(gone.begin(), gone.end(), n & ~(1u << bit)) != gone.end()) {
                b[size_t(slot + 3 - bit / 8)] &= std::uint8_t(~(1u << bit % 8));
                return;
            }
        ADD_FAILURE() << "no bit of the last slot names a block of gone";
    };
    const auto entryOfBlock = [](int block) { return block / kSector * kSector + 128 + 6 * (block % kSector / kBlock); };
    const Case cases[] = {
        {"the old copy part deleted, two of its blocks freed", 2, 0, nullptr, New},
        {"the old copy part deleted, all its data freed, its header left", 9, 0, nullptr, New},
        {"the new copy part deleted, the old one whole", 0, 1, nullptr, Old},
        {"both copies whole", 0, 0, nullptr, Refused},
        {"both copies part deleted", 2, 2, nullptr, Refused},
        {"a cleared bit took the old copy's last block out of use",
         0, 0,
         [&](Image& b, const history::Layout& old, const std::vector<std::uint32_t>&) {
             b[size_t(entryOfBlock(old.data.back()))] &= 0xFE;
         },
         Refused},
        {"a middle block of the old copy marked dead",
         0, 0,
         [&](Image& b, const history::Layout& old, const std::vector<std::uint32_t>&) {
             b[size_t(entryOfBlock(old.data[4]))] = 0;
             b[size_t(entryOfBlock(old.data[4]) + 1)] = 0;
         },
         Refused},
        {"a cleared bit in the old copy's last slot names a block another file freed", 0, 0, lastSlot, Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedCardScope scope(1 << 20, kSector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        const std::vector<char> old = pattern(9000, 1), fresh = pattern(8000, 2), other = pattern(700, 3);
        // A file given out many numbers, then deleted whole: dead marks
        // the old copy's numbers sit among.
        ASSERT_EQ(putFile("gone", pattern(16 * kBlock, 4)), 0);
        const std::vector<std::uint32_t> gone = history::layouts(*scope.card).at("gone").numbers;
        ASSERT_EQ(flash_delete(findFile("gone")), 0);
        int oldAt = 0, newAt = 0;
        ASSERT_EQ(putFile("tray", old, &oldAt), 0);
        const history::Layout oldLayout = history::layouts(*scope.card).at("tray");
        ASSERT_EQ(oldLayout.numbers.size(), 9u);
        ASSERT_EQ(putFile("other", other), 0);
        ASSERT_EQ(putFile("tray", fresh, &newAt), 0);
        // Deletes cut off by the power after their first marks.
        for (const auto& [at, marks] : {std::pair{oldAt, c.oldMarks}, std::pair{newAt, c.newMarks}}) {
            if (marks == 0)
                continue;
            scope.card->powerCutAfter = 2 * marks;
            EXPECT_NE(flash_delete(at), 0);
            scope.card->restorePower();
            flash_unmount();
            ASSERT_EQ(flash_mount(), 0);
        }
        flash_unmount();
        if (c.change)
            c.change(scope.card->bytes(), oldLayout, gone);
        const Image before = scope.card->bytes();
        ASSERT_EQ(flash_mount(), 0);
        const int blk = flash_geometry().blksize;

        // The bytes' judgement, and the card's.
        for (const auto& [at, marks] : {std::pair{oldAt, c.oldMarks}, std::pair{newAt, c.newMarks}}) {
            bool part = false;
            ASSERT_EQ(flash_partdeleted(at, &part), 0);
            EXPECT_EQ(part, marks > 0) << "the copy at " << at;
            EXPECT_EQ(copies::partDeleted(*scope.card, blk, at), marks > 0) << "the copy at " << at;
        }
        int named = 0;
        const int rc = flash_findname("tray", FLASH_TYPE_PROJECT, &named);
        std::vector<char> back;
        switch (c.reads) {
        case Refused:
            EXPECT_EQ(rc, FLASH_ESAMENAME);
            EXPECT_EQ(copies::byName(*scope.card, blk, oldAt), copies::ByName::Refused);
            EXPECT_EQ(getFile(oldAt, back), FLASH_ESAMENAME);
            EXPECT_EQ(getFile(newAt, back), FLASH_ESAMENAME);
            break;
        case Old:
        case New: {
            const int owner = c.reads == New ? newAt : oldAt, aside = c.reads == New ? oldAt : newAt;
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(named, owner);
            EXPECT_EQ(copies::byName(*scope.card, blk, owner), copies::ByName::Owner);
            EXPECT_EQ(copies::byName(*scope.card, blk, aside), copies::ByName::SetAside);
            ASSERT_EQ(getFile(owner, back), 0);
            EXPECT_EQ(back, c.reads == New ? fresh : old);
            EXPECT_EQ(getFile(aside, back), FLASH_EDATA);
            break;
        }
        }
        ASSERT_EQ(readNamed("other", &back), 0);
        EXPECT_EQ(back, other);
        EXPECT_EQ(scope.card->bytes(), before) << "a lookup wrote to the card";

        // The copy set aside deleted by its row: the name's file is left,
        // and alone.
        if (c.reads != Refused) {
            ASSERT_EQ(flash_delete(c.reads == New ? oldAt : newAt), 0);
            EXPECT_EQ(readNamed("tray", &back), 0);
            EXPECT_EQ(back, c.reads == New ? fresh : old);
            EXPECT_EQ(listFiles().size(), 2u);
        }
        flash_unmount();
    }
}

// A delete cut off leaves its file part deleted: alone with its name, the
// name finds it, it is refused as damaged, and a second delete frees every
// block left.
TEST(FlashNames, ALonePartDeletedFileIsFoundRefusedAndDeletedAgain)
{
    EmulatedCardScope scope(1 << 20, kSector);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putFile("tray", pattern(9000, 1)), 0);
    scope.card->powerCutAfter = 6;
    EXPECT_NE(flash_delete(findFile("tray")), 0);
    scope.card->restorePower();
    flash_unmount();
    ASSERT_EQ(flash_mount(), 0);
    int at = 0;
    ASSERT_EQ(flash_findname("tray", FLASH_TYPE_PROJECT, &at), 0);
    bool part = false;
    ASSERT_EQ(flash_partdeleted(at, &part), 0);
    EXPECT_TRUE(part);
    std::vector<char> back;
    EXPECT_EQ(getFile(at, back), FLASH_EDATA);
    ASSERT_EQ(flash_delete(at), 0);
    EXPECT_EQ(flash_findname("tray", FLASH_TYPE_PROJECT, &at), FLASH_EOF);
    int inUse = 0;
    for (int sector = 0; sector < flash_geometry().nsec; ++sector)
        inUse += flash_blocksinuse(sector);
    EXPECT_EQ(inUse, 0) << "blocks of the file left in use";
    EXPECT_EQ(flash_partdeleted(blockAt(3), &part), FLASH_EINVAL) << "no header in use";
    flash_unmount();
}

// Every set bit of bytes past the size of a file's last block cleared in
// turn, the pad byte of an odd size among them (the first bytes past the
// size, some in the middle of the rest, the last): the file's bytes and
// its check word are intact, and no longer size whose rest is erased
// gives its check word, so it reads whole as put. The rule before refused
// every one of them (the block was not erased past the size). Files of
// every fill, of odd and even sizes.
TEST(FlashTail, AClearedBitPastTheSizeLeavesAnIntactFileWhole)
{
    int trials = 0, oldRefusals = 0;
    for (const Fill fill : {Fill::Zeros, Fill::Constant, Fill::Records, Fill::Erased, Fill::Random})
        for (const int size : {3000, 2999, 2049}) {
            SCOPED_TRACE(testing::Message() << fillName(fill) << ", " << size << " bytes");
            const std::vector<char> data = filled(fill, size, 7);
            EmulatedCardScope scope(1 << 20, kSector);
            ASSERT_EQ(flash_format(nullptr), 0);
            ASSERT_EQ(flash_mount(), 0);
            ASSERT_EQ(putFile("tail", data), 0);
            flash_unmount();
            const Image base = scope.card->bytes();
            // Header in block 1, data in blocks 2, 3, 4: the last one's
            // bytes past the size.
            const int last = blockAt(1 + (size + kBlock - 1) / kBlock);
            const int past = size % kBlock;
            for (const int offset : {past, past + 1, past + 2, (past + kBlock) / 2, kBlock - 1})
                for (int bit = 0; bit < 8; ++bit) {
                    SCOPED_TRACE(testing::Message() << "bit " << bit << " at " << offset << " of the last block");
                    scope.card->bytes() = base;
                    ASSERT_EQ(scope.card->bytes()[size_t(last + offset)], 0xFF);
                    scope.card->bytes()[size_t(last + offset)] &= std::uint8_t(~(1u << bit));
                    ++trials;
                    oldRefusals += !std::all_of(scope.card->bytes().begin() + last + past,
                                                scope.card->bytes().begin() + last + kBlock,
                                                [](std::uint8_t c) { return c == 0xFF; });
                    ASSERT_EQ(flash_mount(), 0);
                    std::vector<char> back;
                    EXPECT_EQ(readNamed("tail", &back), 0);
                    EXPECT_EQ(back, data);
                    flash_unmount();
                }
        }
    EXPECT_EQ(oldRefusals, trials);
    RecordProperty("trials", trials);
}

// A size a bit short leaves the file's own bytes past it: the check word
// also holds for the longer size the bytes allow (the true one), and the
// file is refused, as before; the bytes are spelled out here, two blocks
// of random bytes and 100 of the third, the size field's bit 2 (4) cleared.
TEST(FlashTail, ASizeABitShortIsStillRefused)
{
    const std::vector<char> data = pattern(2 * kBlock + 100, 9);
    EmulatedCardScope scope(1 << 20, kSector);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putFile("short", data), 0);
    flash_unmount();
    Image& b = scope.card->bytes();
    ASSERT_EQ(history::seqAt(b, blockAt(1) + 60), std::uint32_t(data.size()));
    b[size_t(blockAt(1) + 63)] &= std::uint8_t(~0x04);
    ASSERT_EQ(history::seqAt(b, blockAt(1) + 60), std::uint32_t(data.size() - 4));
    // The check word of the true size, spelled out, is the header's.
    ASSERT_EQ(history::seqAt(b, blockAt(1) + 56), checkWordByHand(data));
    ASSERT_EQ(flash_mount(), 0);
    std::vector<char> back;
    EXPECT_EQ(readNamed("short", &back), FLASH_EDATA);
    flash_unmount();
}

// Two faults. Files G and F of three blocks of 1 KiB (G: header 1, data 2
// to 4; F: header 5, data 6 to 8), their middle blocks of the fills
// given. F's middle block is moved ahead of G's (blocks 3 and 7 swap
// places); one cleared bit in its number (7 becomes 3) makes it repeat
// G's middle number, and a second cleared bit lands in G's own middle
// block. Where F's block gives G's check word and G's damaged one does
// not, the rule before read G whole with F's bytes. The card holds the
// evidence: F lists 7, which no block holds, one bit above 3, and F's
// block gives F its check word there: G is refused. Where F's block does
// not give G's check word (random bytes), G's damaged block fails and G
// is refused as damaged either way; with the second bit left out, G reads
// as put.
TEST(FlashBorrowed, ABlockAnotherFileLostToAClearedBitIsNeverReadAsTheFilesOwn)
{
    struct Case
    {
        Fill g, f;
        bool secondBit;
        bool oldReadWrong; // what the rule before gave
    };
    const Case cases[] = {
        {Fill::Constant, Fill::Zeros, true, true},     {Fill::Records, Fill::Constant, true, true},
        {Fill::Constant, Fill::Records, true, true},   {Fill::Random, Fill::Random, true, false},
        {Fill::Random, Fill::Random, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "G's middle block " << fillName(c.g) << ", F's " << fillName(c.f)
                                        << (c.secondBit ? ", a bit cleared in G's own" : ""));
        EmulatedCardScope scope(1 << 20, kSector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        std::vector<char> g = pattern(3 * kBlock, 1), f = pattern(3 * kBlock, 2);
        const std::vector<char> gMiddle = filled(c.g, kBlock, 3), fMiddle = filled(c.f, kBlock, 4);
        std::copy(gMiddle.begin(), gMiddle.end(), g.begin() + kBlock);
        std::copy(fMiddle.begin(), fMiddle.end(), f.begin() + kBlock);
        ASSERT_EQ(putFile("G", g), 0);
        ASSERT_EQ(putFile("F", f), 0);
        flash_unmount();
        Image& b = scope.card->bytes();
        std::swap_ranges(b.begin() + blockAt(3), b.begin() + blockAt(3) + kBlock, b.begin() + blockAt(7));
        std::swap_ranges(b.begin() + entryOf(3), b.begin() + entryOf(3) + 6, b.begin() + entryOf(7));
        b[size_t(entryOf(3) + 4)] &= std::uint8_t(~0x04);
        ASSERT_EQ(history::seqAt(b, entryOf(3) + 1), 3u);
        ASSERT_EQ(history::seqAt(b, entryOf(7) + 1), 3u);
        // G's own middle block now lies in block 7: its first set bit.
        if (c.secondBit) {
            const auto it = std::find_if(b.begin() + blockAt(7), b.begin() + blockAt(7) + kBlock,
                                         [](std::uint8_t v) { return v != 0; });
            ASSERT_NE(it, b.begin() + blockAt(7) + kBlock);
            *it &= std::uint8_t(*it - 1);
        }
        // The witness, by hand: G read with F's middle block.
        std::vector<char> withF = g;
        std::copy(fMiddle.begin(), fMiddle.end(), withF.begin() + kBlock);
        std::vector<char> withOwn(g);
        std::copy(b.begin() + blockAt(7), b.begin() + blockAt(7) + kBlock, withOwn.begin() + kBlock);
        const std::uint32_t gWord = checkWordByHand(g);
        const bool fPasses = checkWordByHand(withF) == gWord, ownPasses = checkWordByHand(withOwn) == gWord;
        EXPECT_EQ(fPasses && !ownPasses && withF != g, c.oldReadWrong);

        ASSERT_EQ(flash_mount(), 0);
        std::vector<char> back;
        const int rc = readNamed("G", &back);
        if (!c.secondBit && !fPasses) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(back, g);
        } else {
            EXPECT_EQ(rc, FLASH_EDATA);
        }
        EXPECT_NE(readNamed("F", &back), 0);
        flash_unmount();
    }
}

} // namespace
