// Where the card cannot tell a file's bytes from others: the holders of a
// sequence number repeated by a cleared bit whose bytes both give the
// file's check word, an index slot naming another file's block, a size
// field a bit short, and a compaction's copy into a worn block of the
// spare. A file never reads whole with bytes other than its own: one that
// cannot be told apart is refused as damaged, every other one reads as put.
#include "machine/card/tests/CardHistory.h"
#include "machine/card/tests/CardTestUtil.h"

namespace {

using Image = std::vector<std::uint8_t>;
using history::Files;
using history::readable;

constexpr int kSector = 64 << 10;
constexpr int kBlock = 1024;
constexpr int kFirst = 4 * kSector; // the first file-system sector of a 1 MiB card

int entryOf(int block) { return kFirst + 128 + 6 * block; }
int blockAt(int block) { return kFirst + block * kBlock; }

// Swaps two blocks of the first sector with their table entries: the
// places compaction could have given them.
void swapBlocks(Image& b, int one, int two)
{
    std::swap_ranges(b.begin() + blockAt(one), b.begin() + blockAt(one) + kBlock, b.begin() + blockAt(two));
    std::swap_ranges(b.begin() + entryOf(one), b.begin() + entryOf(one) + 6, b.begin() + entryOf(two));
}

std::uint32_t seqOf(const Image& b, int block) { return history::seqAt(b, entryOf(block) + 1); }

// Opens and reads a file whole: 0 with its bytes, or the failure.
int readBack(const char* name, std::vector<char>* data)
{
    const int at = findFile(name);
    return at == 0 ? FLASH_EOF : getFile(at, *data);
}

// Two files of three blocks of 1 KiB on a fresh card: G (header 1, data 2
// to 4 in blocks 1 to 4) and F (header 5, data 6 to 8 in blocks 5 to 8),
// their middle blocks of the fills given, the others random. F's middle
// block is moved ahead of G's (blocks 3 and 7 swap places), and one bit
// cleared in its number (7, 0b111, becomes 3, 0b011) makes it repeat the
// number of G's middle block. Where both middle blocks give G's check word
// and differ, nothing tells which is G's: G is refused as damaged. Where
// they agree byte for byte, or only G's own gives its check word, G reads
// as put. F lost its block and never reads whole.
TEST(FlashTellApart, ARepeatedNumberWhoseHoldersBothPassIsRefused)
{
    struct Case
    {
        Fill g, f;
    };
    const Case cases[] = {
        {Fill::Zeros, Fill::Constant},  {Fill::Records, Fill::Erased}, {Fill::Constant, Fill::Records},
        {Fill::Zeros, Fill::Zeros},     {Fill::Random, Fill::Random},  {Fill::Random, Fill::Zeros},
        {Fill::Erased, Fill::Random},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "G's middle block " << fillName(c.g) << ", F's " << fillName(c.f));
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
        ASSERT_EQ(seqOf(b, 3), 3u);
        ASSERT_EQ(seqOf(b, 7), 7u);
        swapBlocks(b, 3, 7);
        b[size_t(entryOf(3) + 4)] &= std::uint8_t(~0x04);
        ASSERT_EQ(seqOf(b, 3), 3u);
        ASSERT_EQ(seqOf(b, 7), 3u);

        // The witness, by hand: G's bytes with F's middle block in place of
        // its own, and whether they give G's check word.
        std::vector<char> other = g;
        std::copy(fMiddle.begin(), fMiddle.end(), other.begin() + kBlock);
        const bool apart = other == g || checkWordByHand(other) != checkWordByHand(g);

        ASSERT_EQ(flash_mount(), 0);
        for (int round = 0; round < 2; ++round) {
            std::vector<char> back;
            const int rc = readBack("G", &back);
            if (apart) {
                EXPECT_EQ(rc, 0);
                EXPECT_TRUE(back == g) << "G read whole with bytes not its own";
            } else {
                EXPECT_EQ(rc, FLASH_EDATA);
            }
            if (round == 0) {
                EXPECT_NE(readBack("F", &back), 0);
                // A delete of F, which lost its block, changes nothing for G.
                ASSERT_EQ(flash_delete(findFile("F")), 0);
            }
        }
        // A file put after them reads back; G stays as it was.
        ASSERT_EQ(putFile("H", pattern(5000, 5)), 0);
        flash_unmount();
        ASSERT_EQ(flash_mount(), 0);
        std::vector<char> back;
        EXPECT_EQ(readBack("G", &back), apart ? 0 : FLASH_EDATA);
        EXPECT_EQ(readBack("H", &back), 0);
        EXPECT_TRUE(back == pattern(5000, 5));
    }
}

// F, put first, and G of nine random data blocks each (F's numbers 2 to 10,
// G's 12 to 20). The first r of F's data blocks are given the numbers of
// G's (r faults), so that for r of G's numbers another file's block lies
// ahead in card order. Up to 8 repeated numbers G's check word tells apart,
// however the other blocks lie; with 9, G is refused as damaged. Where the
// holders agree byte for byte (both files all zeros), G reads as put
// however many numbers repeat.
TEST(FlashTellApart, UpToEightRepeatedNumbersInAFileAreToldApart)
{
    for (const Fill fill : {Fill::Random, Fill::Zeros}) {
        for (int r = 1; r <= 9; ++r) {
            SCOPED_TRACE(testing::Message() << fillName(fill) << ", " << r << " repeated");
            EmulatedCardScope scope(1 << 20, kSector);
            ASSERT_EQ(flash_format(nullptr), 0);
            ASSERT_EQ(flash_mount(), 0);
            const std::vector<char> f = filled(fill, 9 * kBlock, 1), g = filled(fill, 9 * kBlock, 2);
            ASSERT_EQ(putFile("F", f), 0);
            ASSERT_EQ(putFile("G", g), 0);
            flash_unmount();
            Image& b = scope.card->bytes();
            for (int i = 0; i < r; ++i) {
                ASSERT_EQ(seqOf(b, 12 + i), std::uint32_t(12 + i));
                std::copy_n(b.begin() + entryOf(12 + i) + 1, 4, b.begin() + entryOf(2 + i) + 1);
            }
            ASSERT_EQ(flash_mount(), 0);
            std::vector<char> back;
            const bool apart = r <= 8 || fill == Fill::Zeros;
            EXPECT_EQ(readBack("G", &back), apart ? 0 : FLASH_EDATA);
            if (apart) {
                EXPECT_TRUE(back == g) << "G read whole with bytes not its own";
            }
            EXPECT_NE(readBack("F", &back), 0);
            flash_unmount();
            ASSERT_EQ(flash_mount(), 0);
            EXPECT_EQ(readBack("G", &back), apart ? 0 : FLASH_EDATA);
            if (apart) {
                EXPECT_TRUE(back == g);
            }
        }
    }
}

// G of zeros (header 1, data 2 to 4), then F of another fill (header 5,
// data 6 to 8): every bit of F's index slots in use, of the slot after
// them and of the header's last slot, one at a time. F names blocks that
// are not its own (G's, its own twice, none): it reads as put or is
// refused, never whole with G's bytes; G reads as put.
TEST(FlashTellApart, AnIndexSlotNamingAnotherBlockIsNeverReadAsTheFilesOwn)
{
    for (const Fill fill : {Fill::Constant, Fill::Erased, Fill::Records, Fill::Zeros}) {
        SCOPED_TRACE(fillName(fill));
        EmulatedCardScope scope(1 << 20, kSector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        const std::vector<char> g = filled(Fill::Zeros, 3 * kBlock, 1), f = filled(fill, 3 * kBlock, 2);
        ASSERT_EQ(putFile("G", g), 0);
        ASSERT_EQ(putFile("F", f), 0);
        flash_unmount();
        const Image base = scope.card->bytes();
        std::vector<int> bytes;
        for (int i = 0; i < 16; ++i)
            bytes.push_back(blockAt(5) + 64 + i);
        for (int i = kBlock - 4; i < kBlock; ++i)
            bytes.push_back(blockAt(5) + i);
        int refused = 0;
        for (const int at : bytes)
            for (int bit = 0; bit < 8; ++bit) {
                if (!(base[size_t(at)] & (1u << bit)))
                    continue;
                SCOPED_TRACE(testing::Message() << "bit " << bit << " of header byte " << at - blockAt(5));
                scope.card->bytes() = base;
                scope.card->bytes()[size_t(at)] &= std::uint8_t(~(1u << bit));
                ASSERT_EQ(flash_mount(), 0);
                std::vector<char> back;
                if (readBack("F", &back) == 0)
                    EXPECT_TRUE(back == f) << "F read whole with bytes not its own";
                else
                    ++refused;
                EXPECT_EQ(readBack("G", &back), 0);
                EXPECT_TRUE(back == g);
                flash_unmount();
            }
        EXPECT_GT(refused, 0);
    }
}

// A bit of a file's size field or of its check word cleared, each in turn,
// on files of every fill (3,000 bytes: two whole blocks and 952 bytes in
// the third). A shorter size whose bytes left out are not 0xFF, or a check
// word changed, is refused. The one way a file reads whole at another
// size: its bytes left out are all 0xFF, which the erased rest of its last
// block holds too. The card then holds byte for byte what a put of the
// shorter file leaves, which no reader can tell from it.
TEST(FlashTellApart, ASizeOrCheckWordABitOffIsRefusedUnlessTheCardIsAnotherFilesOwn)
{
    const auto putOnFreshCard = [](const std::vector<char>& bytes) {
        EmulatedCardScope scope(1 << 20, kSector);
        EXPECT_EQ(flash_format(nullptr), 0);
        EXPECT_EQ(flash_mount(), 0);
        EXPECT_EQ(putFile("sized", bytes), 0);
        flash_unmount();
        return scope.card->bytes();
    };
    for (const Fill fill : {Fill::Zeros, Fill::Constant, Fill::Records, Fill::Erased, Fill::Random}) {
        SCOPED_TRACE(fillName(fill));
        const std::vector<char> data = filled(fill, 3000, 7);
        const Image base = putOnFreshCard(data);
        const int header = blockAt(1);
        // What read whole at another size, and the card it was read from.
        std::vector<std::pair<std::vector<char>, Image>> shorter;
        {
            EmulatedCardScope scope(1 << 20, kSector);
            for (int at = header + 56; at < header + 64; ++at)
                for (int bit = 0; bit < 8; ++bit) {
                    if (!(base[size_t(at)] & (1u << bit)))
                        continue;
                    SCOPED_TRACE(testing::Message() << "bit " << bit << " of header byte " << at - header);
                    scope.card->bytes() = base;
                    scope.card->bytes()[size_t(at)] &= std::uint8_t(~(1u << bit));
                    ASSERT_EQ(flash_mount(), 0);
                    std::vector<char> back;
                    const int rc = readBack("sized", &back);
                    flash_unmount();
                    if (rc != 0) {
                        EXPECT_EQ(rc, FLASH_EDATA);
                        continue;
                    }
                    ASSERT_LT(back.size(), data.size()) << "a fault that changes nothing";
                    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
                    EXPECT_TRUE(std::all_of(data.begin() + long(back.size()), data.end(),
                                            [](char c) { return c == char(0xFF); }));
                    shorter.emplace_back(back, scope.card->bytes());
                }
        }
        for (const auto& [bytes, card] : shorter)
            EXPECT_TRUE(putOnFreshCard(bytes) == card)
                << "read whole as " << bytes.size() << " bytes, from a card a put of them does not leave";
        EXPECT_EQ(!shorter.empty(), fill == Fill::Erased);
    }
}

// A compaction copying a file's blocks into the spare, where one block of
// the spare is worn (its cells keep what they hold: a copy there stays
// erased, and an erased block gives the check word of a block of zeros or
// of one byte value). Each block of the spare in turn, while files of
// every fill, one with its middle KiB zeros among them, are put and
// deleted until compactions have moved them: every put that reports
// success reads back, and every file reads as put throughout and after a
// new mount.
TEST(FlashTellApart, ACopyIntoAWornBlockOfTheSpareIsNeverTakenForTheBlock)
{
    const int sector = 8 << 10, total = 0x40000 + 4 * sector;
    const Fill fills[] = {Fill::ZeroMiddle, Fill::Zeros, Fill::Constant, Fill::Records, Fill::Random};
    long copies = 0;
    for (int worn = 1; worn < 8; ++worn) {
        SCOPED_TRACE(testing::Message() << "block " << worn << " of the spare worn");
        EmulatedCardScope scope(total, sector);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        Files files;
        for (int i = 0; i < 14; ++i) {
            const std::string name = "file " + std::to_string(i);
            const std::vector<char> data = filled(fills[i % 5], 3000, i);
            const int spare = flash_geometry().freesec;
            scope.card->wornFrom = spare * sector + worn * kBlock;
            scope.card->wornTo = scope.card->wornFrom + kBlock;
            const long before = scope.card->copies;
            const int rc = putFile(name.c_str(), data);
            copies += scope.card->copies - before;
            scope.card->wornFrom = scope.card->wornTo = -1;
            EXPECT_TRUE(rc == 0 || rc == FLASH_EFULL || rc == FLASH_EDAMAGED) << rc;
            if (rc == 0)
                files[name] = data;
            EXPECT_EQ(readable(), files) << "after putting " << name << " (" << rc << ")";
            if (i % 2 == 1 && !files.empty()) {
                ASSERT_EQ(flash_delete(findFile(files.begin()->first.c_str())), 0);
                files.erase(files.begin());
            }
        }
        flash_unmount();
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(readable(), files);
    }
    EXPECT_GT(copies, 0) << "no compaction copied a block";
}

} // namespace
