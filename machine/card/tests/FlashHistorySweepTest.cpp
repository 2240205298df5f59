// Cards with a history of structured and random files (many puts, names
// put again, puts until "Flash card is full", compactions), one fault of
// the card's own kind at a time: every bit of the sector states and block
// tables (the sequence numbers among them), of the files' index slots and
// of their size and check word fields cleared before a mount, and a worn
// block in the spare at each put's compaction. Then the work a card in use
// sees (puts that compact, deletes, a put that does not fit, a new mount).
// No file ever reads whole with bytes other than its own. A file whose own
// bytes the fault left alone reads as put, unless the card's bytes alone
// show that nothing tells its bytes from another's (judged here from the
// card's tables and blocks by trying every reading): then it is refused
// as damaged.
#include "machine/card/tests/CardCopies.h"
#include "machine/card/tests/CardHistory.h"
#include "machine/card/tests/CardTestUtil.h"

#include <map>
#include <sstream>

namespace {

using Image = std::vector<std::uint8_t>;
using history::Files;

struct SweepCard
{
    const char* name;
    int total, sector;
    // Of the table bytes of entries not in use, every n-th only.
    int freeEntryStride;
};

const SweepCard kCards[] = {
    {"8 x 8K", 0x40000 + 8 * (8 << 10), 8 << 10, 1},
    {"13 x 8K", 0x40000 + 13 * (8 << 10), 8 << 10, 1},
    {"4 x 64K", 0x40000 + 4 * (64 << 10), 64 << 10, 16},
};

class HistorySweep : public ::testing::TestWithParam<SweepCard>
{
protected:
    EmulatedCardScope scope{GetParam().total, GetParam().sector};
    EmulatedCard& card() { return *scope.card; }

    void SetUp() override
    {
        card().strict = false;
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        made = history::makeStructuredHistory(card());
        ASSERT_GE(made.moves, 2);
        ASSERT_TRUE(history::spareBeforeFiles());
        ASSERT_EQ(history::readable(), made.files);
        files = history::layouts(card());
        ASSERT_EQ(files.size(), made.files.size());
        geometry = flash_geometry();
        base = card().bytes();
        flash_unmount();
    }

    // The bytes a cleared bit is tried in: the sector states and block
    // tables, every file's index slots up to the one after its last and the
    // last of each index block, and its size and check word.
    std::vector<int> places() const
    {
        const int sector = GetParam().sector, blk = geometry.blksize;
        std::vector<int> at;
        for (int s = geometry.topsec; s < geometry.nsec; ++s) {
            at.push_back(s * sector);
            at.push_back(s * sector + 1);
            for (int e = 1; e < geometry.blkcount; ++e) {
                const int entry = s * sector + history::kTable + 6 * e;
                const bool inUse = base[size_t(entry)] == 0x0F;
                for (int i = 0; i < 6; ++i)
                    if (inUse || (entry + i) % GetParam().freeEntryStride == 0)
                        at.push_back(entry + i);
            }
        }
        for (const auto& [name, file] : files) {
            // The name, the type letter, the size and check word.
            for (int i = 0; i < 32; ++i)
                at.push_back(file.header + i);
            at.push_back(file.header + 36);
            for (int i = 56; i < 64; ++i)
                at.push_back(file.header + i);
            // The erased rest of the last block: the first bytes past the
            // size (the pad byte of an odd size), one in the middle, the last.
            if (const int n = int(file.size % std::uint32_t(blk)); n != 0 && !file.data.empty() && file.data.back() != 0)
                for (const int i : {n, n + 1, (n + blk) / 2, blk - 1})
                    if (i < blk)
                        at.push_back(file.data.back() + i);
            const size_t used = std::min<size_t>(file.numbers.size() + 1, size_t(blk - 68) / 4);
            for (size_t i = 0; i < 4 * used; ++i)
                at.push_back(file.header + 64 + int(i));
            for (int i = blk - 4; i < blk; ++i)
                at.push_back(file.header + i);
        }
        return at;
    }

    // One trial: the bit cleared (bit < 0: none), the work done with a
    // worn block in the spare (0: none). An empty string when every
    // property held.
    std::string trial(int at, int bit, int wornSpareBlock)
    {
        card().bytes() = base;
        if (bit >= 0)
            card().bytes()[size_t(at)] &= std::uint8_t(~(1u << bit));
        const Image damaged = card().bytes();
        if (const int rc = flash_mount(); rc != 0)
            return "mount " + std::to_string(rc);
        if (card().bytes() != damaged)
            return "the mount wrote to the card";
        // A cleared bit never passes for a delete cut off, neither by the
        // bytes nor by the card.
        int byCard = 0;
        takenForDeletes += copies::partDeletedFiles(card(), geometry.blksize, &byCard);
        takenForDeletesByCard += byCard;
        Files intact;
        const Files now = history::readable();
        for (const auto& [name, file] : files) {
            const std::vector<char>& put = made.files.at(name);
            const auto read = now.find(name);
            if (read != now.end() && !history::readsAsPut(put, read->second))
                return "\"" + name + "\" read whole with bytes not its own";
            const bool tail = bit >= 0 && history::pastSize(file, at, geometry.blksize);
            if (bit >= 0 && history::owns(file, at, GetParam().sector, geometry.blksize) && !tail)
                continue;
            // The rule before refused every file of a name another
            // finished file has; the rule now only where the card does not
            // tell which the name means.
            const copies::ByName named = copies::byName(card(), geometry.blksize, file.header);
            const bool twin = history::sharesName(card(), geometry.blksize, file.header);
            if (twin != (named != copies::ByName::Alone))
                return "\"" + name + "\": the two judges of its name's other files disagree";
            if (named == copies::ByName::SetAside) {
                ++setAside;
                std::vector<char> data;
                if (const int rc = getFile(file.header, data); rc != FLASH_EDATA)
                    return "\"" + name + "\", part deleted beside a whole file of its name, read with "
                        + std::to_string(rc);
                continue;
            }
            if (named == copies::ByName::Refused) {
                ++refusedByName;
                std::vector<char> data;
                if (const int rc = getFile(file.header, data); rc != FLASH_ESAMENAME)
                    return "\"" + name + "\", whose name another file has, read with " + std::to_string(rc);
                // The rule before took the first file of the name in card
                // order: the renamed one, where it comes first.
                oldServedOther += findFile(name.c_str()) != file.header;
                continue;
            }
            if (!history::toldApart(card(), geometry.blksize, file)) {
                ++refused;
                std::vector<char> data;
                if (const int rc = getFile(file.header, data); rc != FLASH_EDATA)
                    return "\"" + name + "\", which cannot be told apart, read with " + std::to_string(rc);
                continue;
            }
            if (read == now.end() || read->second != put)
                return "the fault lost \"" + name + "\", which it left alone";
            // The rule before refused a last block not erased past the size,
            // and a file another finished file had the name of.
            oldRefusedTail += tail;
            oldRefusedName += twin;
            intact[name] = put;
        }
        history::Work work;
        work.wornSpareBlock = wornSpareBlock;
        return history::workAfterFault(card(), intact, made.files, work);
    }

    history::Made made;
    history::Layouts files;
    FlashGeometry geometry{};
    Image base;
    int refused = 0;
    // Refused because another file has the name; of those, the ones the
    // rule before would have read as the other file; intact files the
    // rule before refused for a bit past their size.
    int refusedByName = 0, oldServedOther = 0, oldRefusedTail = 0;
    // Files the rule now reads, or refuses as part deleted, where the rule
    // before refused their name; files the bytes (and the card) judged part
    // deleted after a fault.
    int oldRefusedName = 0, setAside = 0, takenForDeletes = 0, takenForDeletesByCard = 0;
};

TEST_P(HistorySweep, NoFileReadsWholeWithOtherBytesAndEveryOtherReadsAsPut)
{
    std::vector<std::string> failures;
    int trials = 0;
    const auto run = [&](int at, int bit, int worn) {
        ++trials;
        std::string why = trial(at, bit, worn);
        flash_unmount();
        if (!why.empty())
            failures.push_back((bit >= 0 ? "bit " + std::to_string(bit) + " at " + std::to_string(at)
                                         : "block " + std::to_string(worn) + " of the spare worn")
                               + ": " + why);
    };
    // Every bit in an ordinary build; the sanitizer builds, many times
    // slower, take the bits of every 5th byte on the larger cards.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const size_t stride = GetParam().total > kCards[0].total ? 5 : 1;
#else
    const size_t stride = 1;
#endif
    const std::vector<int> bytes = places();
    for (size_t i = 0; i < bytes.size(); i += stride)
        for (int bit = 0; bit < 8; ++bit)
            if (base[size_t(bytes[i])] & (1u << bit))
                run(bytes[i], bit, -1);
    for (int block = 1; block < geometry.blkcount; ++block)
        run(0, -1, block);
    std::ostringstream first;
    for (size_t i = 0; i < std::min<size_t>(failures.size(), 12); ++i)
        first << failures[i] << '\n';
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << trials << " trials failed:\n" << first.str();
    // The structured files make some files impossible to tell apart.
    EXPECT_GT(refused, 0);
    RecordProperty("trials", trials);
    RecordProperty("refused", refused);
    RecordProperty("refusedByName", refusedByName);
    RecordProperty("oldServedOther", oldServedOther);
    RecordProperty("oldRefusedTail", oldRefusedTail);
    RecordProperty("oldRefusedName", oldRefusedName);
    RecordProperty("setAside", setAside);
    RecordProperty("takenForDeletes", takenForDeletes);
    std::printf("[ %s ] %d trials; refused as not told apart %d, by name %d (the rule before read the other file "
                "for %d), part deleted beside a whole namesake %d; intact files the rule before refused for a bit "
                "past their size %d, for their name %d; files a fault left looking part deleted %d (the card: %d)\n",
                GetParam().name, trials, refused, refusedByName, oldServedOther, setAside, oldRefusedTail,
                oldRefusedName, takenForDeletes, takenForDeletesByCard);
    // Names and tails were swept: a name bit gave some file another's name,
    // and intact files with a bit past their size read whole.
    EXPECT_GT(refusedByName, 0);
    EXPECT_GT(oldRefusedTail, 0);
    // One cleared bit never makes a file look part deleted, so the rule now
    // refuses by name exactly where the rule before did.
    EXPECT_EQ(takenForDeletes, 0);
    EXPECT_EQ(takenForDeletesByCard, 0);
    EXPECT_EQ(setAside, 0);
    EXPECT_EQ(oldRefusedName, 0);
}

// Two faults of a targeted class: a cleared bit in the number of a data
// block of a file F makes it repeat the number of a data block of another
// file X, and a second cleared bit lands in X's own block of that number
// (its first set bit in X's bytes there, and its last). No file reads
// whole with bytes not its own, then or after X is deleted (which loses
// no file the faults left alone). Counted: the trials, the ones where X is
// refused, and the ones where the rule before read X whole with F's bytes
// (the by-hand judge finds exactly one reading of X's check word, with
// F's block).
TEST_P(HistorySweep, TwoFaultsNeverReadAFileWithAnotherFilesBlock)
{
    const int sector = GetParam().sector, blk = geometry.blksize;
    std::map<std::uint32_t, std::pair<std::string, size_t>> byNumber;
    for (const auto& [name, file] : files)
        for (size_t i = 0; i < file.numbers.size(); ++i)
            byNumber[file.numbers[i]] = {name, i};
    std::vector<std::string> failures;
    int trials = 0, xRefused = 0, oldReadWrong = 0;
    const auto fail = [&](const std::string& why) { failures.push_back(why); };
    for (const auto& [fName, f] : files)
        for (const int fBlock : f.data)
            for (int bit = 0; bit < 32 && fBlock != 0; ++bit) {
                const int entry = fBlock / sector * sector + history::kTable + 6 * (fBlock % sector / blk);
                const std::uint32_t m = history::seqAt(base, entry + 1);
                const auto hit = byNumber.find(m & ~(1u << bit));
                if (!(m & (1u << bit)) || hit == byNumber.end() || hit->second.first == fName)
                    continue;
                const history::Layout& x = files.at(hit->second.first);
                const size_t place = hit->second.second;
                const int xBlock = x.data[place];
                const int n = std::min<int>(blk, int(x.size) - int(place) * blk);
                for (const bool last : {false, true}) {
                    card().bytes() = base;
                    Image& b = card().bytes();
                    b[size_t(entry + 4 - bit / 8)] &= std::uint8_t(~(1u << bit % 8));
                    int at = -1;
                    for (int i = 0; i < n; ++i) {
                        const int k = last ? n - 1 - i : i;
                        if (b[size_t(xBlock + k)] != 0) {
                            at = xBlock + k;
                            break;
                        }
                    }
                    if (at < 0)
                        continue;
                    b[size_t(at)] &= std::uint8_t(b[size_t(at)] - 1);
                    ++trials;
                    const std::string what = "bit " + std::to_string(bit) + " of a number of \"" + fName
                        + "\", a bit of \"" + hit->second.first + "\"'s block " + std::to_string(place) + ": ";
                    // The rule before: exactly one reading of X's holders
                    // gives its check word, and it is not X's own bytes.
                    history::Layout judged = x;
                    oldReadWrong += history::oneReadingOtherThan(card(), blk, judged, made.files.at(hit->second.first));
                    if (flash_mount() != 0) {
                        fail(what + "no mount");
                        continue;
                    }
                    const history::Files now = history::readable();
                    for (const auto& [name, data] : now)
                        if (made.files.count(name) && !history::readsAsPut(made.files.at(name), data))
                            fail(what + "\"" + name + "\" read whole with bytes not its own");
                    int byCard = 0;
                    if (copies::partDeletedFiles(card(), blk, &byCard) + byCard != 0)
                        fail(what + "a file looks part deleted");
                    xRefused += now.count(hit->second.first) == 0;
                    flash_delete(x.header);
                    const history::Files after = history::readable();
                    for (const auto& [name, data] : now)
                        if (name != hit->second.first && name != fName && after.count(name) == 0)
                            fail(what + "deleting \"" + hit->second.first + "\" lost \"" + name + "\"");
                    for (const auto& [name, data] : after)
                        if (made.files.count(name) && !history::readsAsPut(made.files.at(name), data))
                            fail(what + "after the delete \"" + name + "\" read whole with bytes not its own");
                    flash_unmount();
                }
            }
    std::ostringstream first;
    for (size_t i = 0; i < std::min<size_t>(failures.size(), 12); ++i)
        first << failures[i] << '\n';
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures in " << trials << " trials:\n" << first.str();
    EXPECT_GT(trials, 0);
    RecordProperty("trials", trials);
    RecordProperty("xRefused", xRefused);
    RecordProperty("oldReadWrong", oldReadWrong);
    std::printf("[ %s ] %d two-fault trials; the file X refused %d; a rule taking the one reading its check word "
                "gives would have read X with the other file's bytes %d\n",
                GetParam().name, trials, xRefused, oldReadWrong);
}

INSTANTIATE_TEST_SUITE_P(Cards, HistorySweep, ::testing::ValuesIn(kCards),
                         [](const ::testing::TestParamInfo<SweepCard>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
