// Every byte of a small card's file-system area, one fault at a time: a
// stray cleared bit there before a mount, a worn cell (a program there
// reports success and keeps the bits) or a bad block (erases and programs
// touching it fail) there during a put. No mount changes the card, the card
// always mounts again, and no file that read back before a put or a mount
// is lost or changed by it; a put that reports success reads back. The same
// on a card with a history, through the puts, deletes and compactions that
// follow the fault.
#include "machine/card/tests/CardHistory.h"
#include "machine/card/tests/CardTestUtil.h"

#include <algorithm>
#include <sstream>

namespace {

using Image = std::vector<std::uint8_t>;
using history::Files;
using history::readable;

// Five sectors of 4 KiB above the firmware area: three blocks each.
constexpr int kSector = 4 << 10;
constexpr int kTotal = 0x40000 + 5 * kSector;

bool keeps(const Files& now, const Files& before)
{
    return std::includes(now.begin(), now.end(), before.begin(), before.end());
}

enum Fault { StrayBit, WornCell, BadBlock };

class Sweep
{
public:
    explicit Sweep(EmulatedCard& card) : card(card) {}

    // One trial; an empty string when every property held.
    std::string run(const Image& base, Fault fault, int at, int bit)
    {
        card.bytes() = base;
        if (fault == StrayBit)
            card.bytes()[size_t(at)] &= std::uint8_t(~(1u << bit));
        const Image damaged = card.bytes();
        if (const int rc = flash_mount(); rc != 0)
            return "mount " + std::to_string(rc);
        if (card.bytes() != damaged)
            return "the mount wrote to the card";
        Files expected = readable();
        if (fault == WornCell) {
            card.wornFrom = at;
            card.wornTo = at + 1;
        } else if (fault == BadBlock) {
            card.badFrom = at;
            card.badTo = at + 1;
        }
        const std::vector<char> fresh = pattern(700, 9);
        const int rc = putFile("new", fresh);
        card.wornFrom = card.wornTo = card.badFrom = card.badTo = -1;
        if (rc == 0)
            expected.emplace("new", fresh);
        if (!keeps(readable(), expected))
            return "put (" + std::to_string(rc) + ") lost a file";
        flash_unmount();
        const Image written = card.bytes();
        if (const int again = flash_mount(); again != 0)
            return "mount after the put (" + std::to_string(rc) + ") failed: " + std::to_string(again);
        if (card.bytes() != written)
            return "the second mount wrote to the card";
        if (!keeps(readable(), expected))
            return "a file was lost after the put (" + std::to_string(rc) + ") and a mount";
        flash_unmount();
        return {};
    }

private:
    EmulatedCard& card;
};

TEST(FlashSweep, NoFaultAtAnyByteLosesAFileToAPutOrAMount)
{
    EmulatedCardScope scope(kTotal, kSector);
    // Flash as it is: a program ANDs, whatever the cell held.
    scope.card->strict = false;
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putFile("one", pattern(500, 1)), 0);
    ASSERT_EQ(putFile("two", pattern(1500, 2)), 0);
    ASSERT_EQ(putFile("gone", pattern(300, 3)), 0);
    ASSERT_EQ(flash_delete(findFile("gone")), 0);
    ASSERT_EQ(readable().size(), 2u);
    flash_unmount();
    const Image base = scope.card->bytes();
    // The faults count where the put goes: the new file fits.
    {
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putFile("new", pattern(700, 9)), 0);
        flash_unmount();
    }

    Sweep sweep(*scope.card);
    std::vector<std::string> failures;
    int trials = 0;
    for (int at = 0x40000; at < kTotal; ++at) {
        const int offset = (at - 0x40000) % kSector;
        // Every bit of the sector state and the block table, one bit (a
        // different one from byte to byte) of the rest.
        const bool table = offset < 128 + 6 * 4;
        for (int bit = table ? 0 : at % 8; bit < (table ? 8 : at % 8 + 1); ++bit) {
            ++trials;
            if (std::string why = sweep.run(base, StrayBit, at, bit); !why.empty())
                failures.push_back("stray bit " + std::to_string(bit) + " at " + std::to_string(at) + ": " + why);
        }
        for (Fault f : {WornCell, BadBlock}) {
            ++trials;
            if (std::string why = sweep.run(base, f, at, 0); !why.empty())
                failures.push_back(std::string(f == WornCell ? "worn cell" : "bad block") + " at "
                                   + std::to_string(at) + ": " + why);
        }
    }
    std::ostringstream first;
    for (size_t i = 0; i < std::min<size_t>(failures.size(), 12); ++i)
        first << failures[i] << '\n';
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << trials << " trials failed:\n" << first.str();
    EXPECT_GT(trials, 3 * (kTotal - 0x40000));
}

// A card with a history (compactions have moved blocks more than once, the
// spare lies before sectors holding files), one fault at a time: every bit
// of the sector states and block tables cleared before a mount, a worn cell
// or a bad block at each of their bytes during the next put, the power cut
// after every third byte that put programs (and the card mounted again). Then two
// compacting puts, two deletes, a put that does not fit and a new mount:
// every file that read whole after the fault still does after each step,
// none reads whole with bytes not its own, and a bit cleared in the entry
// of a file's block loses no other file.
TEST(FlashSweep, NoFaultOnACardWithAHistoryLosesAFileToTheWorkThatFollows)
{
    using history::kSector, history::kTable;
    EmulatedCardScope scope(history::kTotal, kSector);
    scope.card->strict = false;
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const history::Made made = history::makeHistory(*scope.card);
    ASSERT_GE(made.moves, 2);
    ASSERT_TRUE(history::spareBeforeFiles());
    ASSERT_EQ(readable(), made.files);
    const Image base = scope.card->bytes();
    const std::map<int, std::string> owner = history::owners(*scope.card);
    const FlashGeometry g = flash_geometry();
    flash_unmount();
    long firstPut = 0; // the bytes the first put of the work programs
    {
        // Without a fault the work compacts and ends with a put that does
        // not fit.
        ASSERT_EQ(flash_mount(), 0);
        scope.card->resetCounters();
        int full = 0;
        history::Work work;
        work.fullRc = &full;
        work.look = [&] {
            if (firstPut == 0)
                firstPut = scope.card->bytesProgrammed;
        };
        EXPECT_EQ(history::workAfterFault(*scope.card, made.files, made.files, work), "");
        EXPECT_EQ(full, FLASH_EFULL);
        EXPECT_GT(scope.card->copies, 0) << "no compaction copied a block";
        flash_unmount();
    }
    ASSERT_GT(firstPut, 0);

    std::vector<std::string> failures;
    int trials = 0;
    const auto trial = [&](int at, int bit, int worn, int bad, long cut = -1) {
        ++trials;
        scope.card->bytes() = base;
        if (bit >= 0)
            scope.card->bytes()[size_t(at)] &= std::uint8_t(~(1u << bit));
        const Image damaged = scope.card->bytes();
        std::string why;
        if (const int rc = flash_mount(); rc != 0)
            why = "mount " + std::to_string(rc);
        else if (scope.card->bytes() != damaged)
            why = "the mount wrote to the card";
        if (why.empty()) {
            const Files intact = readable();
            // A bit in the entry of a file's block damages that file only.
            const int entry = at - (at % kSector - kTable) % 6;
            const auto own = bit >= 0 && at % kSector >= kTable ? owner.find(entry) : owner.end();
            if (own != owner.end())
                for (const auto& [name, data] : made.files)
                    if (name != own->second && !intact.count(name))
                        why = "the fault itself lost \"" + name + "\"";
            history::Work work;
            work.wornAt = worn;
            work.badAt = bad;
            work.powerCutAfter = cut;
            if (why.empty())
                why = history::workAfterFault(*scope.card, intact, made.files, work);
        }
        flash_unmount();
        if (!why.empty())
            failures.push_back((cut >= 0 ? "power cut after " + std::to_string(cut) + " bytes"
                                : bit >= 0 ? "bit " + std::to_string(bit) + " at " + std::to_string(at)
                                : (worn >= 0 ? "worn cell at " : "bad block at ") + std::to_string(at))
                               + ": " + why);
    };
    for (int s = g.topsec; s < g.nsec; ++s)
        for (int at = s * kSector; at < s * kSector + kTable + 6 * g.blkcount; ++at) {
            if (at % kSector == 2)
                at = s * kSector + kTable + 6; // past the reserved bytes and entry 0
            for (int bit = 0; bit < 8; ++bit)
                if (base[size_t(at)] & (1u << bit))
                    trial(at, bit, -1, -1);
            trial(at, -1, at, -1);
            trial(at, -1, -1, at);
        }
    for (long cut = 0; cut < firstPut; cut += 3)
        trial(0, -1, -1, -1, cut);
    std::ostringstream first;
    for (size_t i = 0; i < std::min<size_t>(failures.size(), 12); ++i)
        first << failures[i] << '\n';
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << trials << " trials failed:\n" << first.str();
}

} // namespace
