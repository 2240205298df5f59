// Every byte of a small card's file-system area, one fault at a time: a
// stray cleared bit there before a mount, a worn cell (a program there
// reports success and keeps the bits) or a bad block (erases and programs
// touching it fail) there during a put. No mount changes the card, the card
// always mounts again, and no file that read back before a put or a mount
// is lost or changed by it; a put that reports success reads back.
#include "machine/card/tests/CardTestUtil.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace {

using Image = std::vector<std::uint8_t>;
using Files = std::set<std::pair<std::string, std::vector<char>>>;

// Five sectors of 4 KiB above the firmware area: three blocks each.
constexpr int kSector = 4 << 10;
constexpr int kTotal = 0x40000 + 5 * kSector;

Files readable()
{
    Files files;
    int address = 0;
    while (flash_dir(&address, 0) == 0) {
        file_info info;
        std::vector<char> data;
        if (flash_stat(address, &info) == 0 && getFile(address, data) == 0)
            files.emplace(std::string(info.name, strnlen(info.name, 32)), data);
    }
    return files;
}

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

} // namespace
