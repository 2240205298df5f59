#pragma once
// Copies of one name on a card, judged from the card's bytes alone: which
// finished files share a name and type, which of them a delete cut off
// left part deleted, and so which one the name means. And the sweep of a
// road that writes, cut by the power after every byte it programs, with
// the rule before (two finished files of a name: neither reads) and the
// rule now side by side on the same cards. For the card's tests and the
// roads' tests above it.
#include "machine/card/tests/CardHistory.h"

#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <string>

namespace copies {

using Image = std::vector<std::uint8_t>;

inline bool validSector(const Image& b, int s, int sector)
{
    return b[size_t(s * sector)] == 0xA3 && b[size_t(s * sector + 1)] == 0x3A;
}

inline int firstSector(int sector) { return (0x40000 + sector - 1) / sector; }

// The blocks in use of valid sectors of this type and number, in card
// order.
inline std::vector<int> inUse(const EmulatedCard& card, int blk, int type, std::uint32_t seq)
{
    const Image& b = card.bytes();
    const int sector = card.sectorSize();
    std::vector<int> out;
    for (int s = firstSector(sector); s < card.totalSize() / sector; ++s)
        for (int e = 1; e < sector / blk && validSector(b, s, sector); ++e) {
            const int entry = history::entryAddress(card, s, e);
            if (b[size_t(entry)] == 0x0F && b[size_t(entry + 5)] == type && history::seqAt(b, entry + 1) == seq)
                out.push_back(s * sector + e * blk);
        }
    return out;
}

// Whether any sector's table, whatever the sector's state, shows an entry
// of this type and number marked dead: 00 written over the state, and 00
// over the number's first byte unless the mark was cut off after its
// first byte.
inline bool markedDead(const EmulatedCard& card, int blk, int type, std::uint32_t seq)
{
    const Image& b = card.bytes();
    const int sector = card.sectorSize();
    for (int s = firstSector(sector); s < card.totalSize() / sector; ++s)
        for (int e = 1; e < sector / blk; ++e) {
            const int entry = history::entryAddress(card, s, e);
            const std::uint32_t n = history::seqAt(b, entry + 1);
            if (b[size_t(entry)] == 0x00 && b[size_t(entry + 5)] == type && (n == seq || n == (seq & 0x00FFFFFFu)))
                return true;
        }
    return false;
}

inline std::uint32_t headerNumber(const EmulatedCard& card, int blk, int header)
{
    const int sector = card.sectorSize();
    return history::seqAt(card.bytes(), header / sector * sector + history::kTable + 6 * (header % sector / blk) + 1);
}

// The size a header gives, and whether it was written whole: a size above
// every block the card holds was never written whole.
inline bool finishedSize(const EmulatedCard& card, int blk, int header, std::uint32_t* size)
{
    const int sector = card.sectorSize();
    const long capacity = long(card.totalSize() / sector - firstSector(sector)) * (sector / blk - 1) * blk;
    *size = history::seqAt(card.bytes(), header + 60);
    return long(*size) <= capacity;
}

// Whether a delete cut off left the finished file at `header` part
// deleted, from the bytes: its index, read slot by slot (the header's
// from byte 64, each block's last four bytes the next block's number),
// lists numbers rising from its header's; of what it lists up to its
// size's need (and the index blocks it goes on in) a last run, at least
// one, is in no valid sector's table in use, each marked dead somewhere,
// and everything before that run is in use. An index block held by blocks
// of different bytes, an empty slot or a number out of order: not a cut
// delete.
inline bool partDeleted(const EmulatedCard& card, int blk, int header)
{
    const Image& b = card.bytes();
    std::uint32_t size = 0;
    if (!finishedSize(card, blk, header, &size) || size == 0)
        return false;
    const long need = (long(size) + blk - 1) / blk;
    std::vector<std::pair<int, std::uint32_t>> listed;
    std::uint32_t last = headerNumber(card, blk, header);
    const auto take = [&](int type, std::uint32_t n) {
        if (n == 0 || n == 0xFFFFFFFFu || n <= last)
            return false;
        listed.push_back({type, last = n});
        return true;
    };
    bool ended = false;
    for (int at = header, slot = header + 64; !ended;) {
        if (slot == at + blk - 4) {
            if (!take(FLASH_BLK_INDEX, history::seqAt(b, slot)))
                return false;
            const std::vector<int> held = inUse(card, blk, FLASH_BLK_INDEX, listed.back().second);
            for (const int h : held)
                if (!std::equal(b.begin() + held[0], b.begin() + held[0] + blk, b.begin() + h))
                    return false;
            if (held.empty())
                break;
            at = slot = held[0];
            continue;
        }
        if (!take(FLASH_BLK_DATA, history::seqAt(b, slot)))
            return false;
        slot += 4;
        ended = long(std::count_if(listed.begin(), listed.end(),
                                   [](const auto& l) { return l.first == FLASH_BLK_DATA; }))
            == need;
    }
    size_t kept = 0;
    while (kept < listed.size() && !inUse(card, blk, listed[kept].first, listed[kept].second).empty())
        ++kept;
    if (kept == listed.size())
        return false;
    for (size_t i = kept; i < listed.size(); ++i)
        if (!inUse(card, blk, listed[i].first, listed[i].second).empty()
            || !markedDead(card, blk, listed[i].first, listed[i].second))
            return false;
    return true;
}

// The record's 32 name bytes and its type letter: what a lookup by name
// compares.
inline std::string nameKey(const EmulatedCard& card, int header)
{
    const Image& b = card.bytes();
    std::string key(b.begin() + header, b.begin() + header + 32);
    key.push_back(char(b[size_t(header + 36)]));
    return key;
}

inline std::string nameKey(const std::string& name, char type)
{
    std::string key(32, '\0');
    key.replace(0, std::min<size_t>(name.size(), 32), name.substr(0, 32));
    key.push_back(type);
    return key;
}

// The finished files of valid sectors whose name and type are `key`: one
// header per number (a compaction's copy is the same file), in card order.
inline std::vector<int> namesakes(const EmulatedCard& card, int blk, const std::string& key)
{
    const Image& b = card.bytes();
    const int sector = card.sectorSize();
    std::vector<int> out;
    std::vector<std::uint32_t> numbers;
    for (int s = firstSector(sector); s < card.totalSize() / sector; ++s)
        for (int e = 1; e < sector / blk && validSector(b, s, sector); ++e) {
            const int entry = history::entryAddress(card, s, e), at = s * sector + e * blk;
            std::uint32_t size = 0;
            const std::uint32_t number = history::seqAt(b, entry + 1);
            if (b[size_t(entry)] == 0x0F && b[size_t(entry + 5)] == FLASH_BLK_HEADER && finishedSize(card, blk, at, &size)
                && nameKey(card, at) == key && std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
                numbers.push_back(number);
                out.push_back(at);
            }
        }
    return out;
}

// Of the finished files of a name, the ones not part deleted.
inline std::vector<int> wholeOnes(const EmulatedCard& card, int blk, const std::vector<int>& all)
{
    std::vector<int> out;
    for (const int at : all)
        if (!partDeleted(card, blk, at))
            out.push_back(at);
    return out;
}

// What a lookup of the name of the file at `header` makes of it.
enum class ByName {
    Alone,    // no other finished file has the name
    Owner,    // others have it, all part deleted, this one not: it is the file of the name
    SetAside, // part deleted beside the one file of the name that is not
    Refused,  // others have it and nothing tells which the name means
};

inline ByName byName(const EmulatedCard& card, int blk, int header)
{
    const std::vector<int> all = namesakes(card, blk, nameKey(card, header));
    if (all.size() < 2)
        return ByName::Alone;
    const std::vector<int> whole = wholeOnes(card, blk, all);
    if (whole.size() != 1)
        return ByName::Refused;
    return headerNumber(card, blk, whole[0]) == headerNumber(card, blk, header) ? ByName::Owner : ByName::SetAside;
}

// The finished files of the mounted card the bytes show part deleted,
// and of those the ones the card does too.
inline int partDeletedFiles(const EmulatedCard& card, int blk, int* byCard = nullptr)
{
    int n = 0;
    for (int at = 0; flash_dir(&at, 0) == 0;) {
        n += partDeleted(card, blk, at);
        bool part = false;
        if (byCard && flash_partdeleted(at, &part) == 0)
            *byCard += part;
    }
    return n;
}

// A road that writes, on the mounted card: what it does, and the name of
// the file it writes, replaces or deletes (a project, '9').
struct Road
{
    std::string label;
    std::string name;
    std::vector<char> fresh; // the bytes it writes under the name, if any
    std::function<int()> run;
};

// What a lookup of the road's name reads whole: nothing, the bytes the
// name held before the road, or the road's own.
enum Read { Nothing = 0, Before = 1, Fresh = 2 };

inline const char* readName(int r)
{
    static const char* const names[] = {"nothing", "the file before", "the road's file"};
    return names[r];
}

// The figures of one road's sweep.
struct Tally
{
    long programmed = 0, cuts = 0;
    long before[3] = {}, now[3] = {}; // by Read, under the rule before and now
    // Cut points where the two rules differ, by what each read and why.
    std::map<std::string, long> differences;
    long partDeleted = 0; // cut points that left a copy of the name part deleted
    std::vector<std::string> failures;
};

// Why the rule now reads the name where the rule before did not: the
// copies of the name, whole or part deleted, and which bytes each holds.
inline std::string whyNow(const EmulatedCard& card, int blk, const std::vector<int>& all, std::uint32_t oldNumber)
{
    int wholeOld = 0, wholeNew = 0, partOld = 0, partNew = 0;
    for (const int at : all) {
        const bool old = headerNumber(card, blk, at) <= oldNumber;
        if (partDeleted(card, blk, at))
            (old ? partOld : partNew) += 1;
        else
            (old ? wholeOld : wholeNew) += 1;
    }
    std::string why;
    const auto add = [&](int n, const char* what) {
        if (n > 0)
            why += (why.empty() ? "" : ", ") + std::to_string(n) + " " + what;
    };
    add(wholeOld, "old copy whole");
    add(partOld, "old copy part deleted");
    add(wholeNew, "new copy whole");
    add(partNew, "new copy part deleted");
    return why;
}

// The road cut by the power after every byte it programs (every
// `stride`-th before `denseFrom`, every one from there, and the last),
// each cut on the same card `base`: the card
// mounted again without writing, every other file of `files` (what read
// whole before, by name) read as it was, no file read whole with bytes
// that were never its, and the road's name looked up. The rule before is
// the lookup now wherever the name has one finished file; where it has
// more, the rule before refused it. The bytes judge which copy the name
// means, and which copies are part deleted; the card must agree.
inline Tally sweep(EmulatedCard& card, const Image& base, const history::Files& files, const Road& road, long stride,
                   long denseFrom = std::numeric_limits<long>::max())
{
    Tally t;
    const auto restore = [&] {
        flash_unmount();
        card.restorePower();
        card.bytes() = base;
    };
    restore();
    if (flash_mount() != 0) {
        t.failures.push_back("the card does not mount");
        return t;
    }
    const int blk = flash_geometry().blksize;
    const std::string key = nameKey(road.name, FLASH_TYPE_PROJECT);
    // The copy the name held before the road: the first given out.
    std::uint32_t oldNumber = 0;
    for (const int at : namesakes(card, blk, key))
        oldNumber = oldNumber == 0 ? headerNumber(card, blk, at) : std::min(oldNumber, headerNumber(card, blk, at));
    const long before = card.bytesProgrammed;
    if (const int rc = road.run(); rc != 0)
        t.failures.push_back(road.label + " failed uncut: " + std::to_string(rc));
    t.programmed = card.bytesProgrammed - before;
    const auto had = files.find(road.name);
    for (long cut = 0; cut <= t.programmed;
         cut = cut == t.programmed ? cut + 1 : std::min({t.programmed, cut + stride, std::max(denseFrom, cut + 1)})) {
        const auto fail = [&](const std::string& why) {
            t.failures.push_back(road.label + " cut after " + std::to_string(cut) + ": " + why);
        };
        restore();
        if (flash_mount() != 0) {
            fail("no mount before the road");
            continue;
        }
        card.powerCutAfter = cut;
        road.run();
        card.restorePower();
        flash_unmount();
        const Image left = card.bytes();
        if (const int rc = flash_mount(); rc != 0) {
            fail("no mount after the cut: " + std::to_string(rc));
            continue;
        }
        if (card.bytes() != left)
            fail("the mount wrote to the card");
        ++t.cuts;
        const history::Files now = history::readable();
        for (const auto& [name, data] : files)
            if (name != road.name && (!now.count(name) || now.at(name) != data))
                fail("\"" + name + "\" lost or changed");
        for (const auto& [name, data] : now)
            if (name == road.name ? data != road.fresh && (had == files.end() || data != had->second)
                                  : !files.count(name))
                fail("\"" + name + "\" read whole with bytes that were never its");
        // The lookup now, and what the bytes say it must give.
        int at = 0;
        const int rc = flash_findname(road.name.c_str(), FLASH_TYPE_PROJECT, &at);
        Read read = Nothing;
        std::vector<char> data;
        if (rc == 0 && getFile(at, data) == 0)
            read = had != files.end() && data == had->second ? Before : data == road.fresh ? Fresh : Nothing;
        const std::vector<int> all = namesakes(card, blk, key);
        bool anyPart = false;
        for (const int copy : all) {
            bool part = false;
            if (flash_partdeleted(copy, &part) != 0 || part != partDeleted(card, blk, copy))
                fail("the card and the bytes disagree on whether a copy is part deleted");
            anyPart = anyPart || part;
        }
        t.partDeleted += anyPart;
        if (all.size() > 1) {
            const std::vector<int> whole = wholeOnes(card, blk, all);
            if (whole.size() == 1 ? rc != 0 || headerNumber(card, blk, at) != headerNumber(card, blk, whole[0])
                                  : rc != FLASH_ESAMENAME)
                fail("the lookup gives " + std::to_string(rc) + " where the bytes tell "
                     + std::to_string(whole.size()) + " whole copies of " + std::to_string(all.size()));
        }
        // The rule before refused a name two finished files have.
        const Read was = all.size() > 1 ? Nothing : read;
        ++t.before[was];
        ++t.now[read];
        if (was != read)
            ++t.differences[std::string(readName(was)) + " before, " + readName(read) + " now: "
                            + whyNow(card, blk, all, oldNumber)];
    }
    restore();
    return t;
}

// The tally as the rows of a table: cut points, what the name read under
// each rule, and each difference with its reason.
inline std::string table(const std::string& label, const Tally& t)
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "[ %s ] %ld bytes programmed, %ld cut points; before: %ld nothing, %ld the file before, %ld the "
                  "road's file; now: %ld nothing, %ld the file before, %ld the road's file; %ld left a copy part "
                  "deleted\n",
                  label.c_str(), t.programmed, t.cuts, t.before[Nothing], t.before[Before], t.before[Fresh],
                  t.now[Nothing], t.now[Before], t.now[Fresh], t.partDeleted);
    std::string out = line;
    for (const auto& [why, n] : t.differences)
        out += "    " + std::to_string(n) + " cut points: " + why + "\n";
    return out;
}

} // namespace copies
