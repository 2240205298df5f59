#pragma once
// A card with a history, as a card in use has one: several sectors, files
// put and deleted until compactions have moved blocks more than once and
// the spare lies before sectors holding files; and the work that follows a
// fault on such a card (puts that compact, deletes, a put that does not
// fit, a new mount), with every file that read whole checked after each
// step. For the card's tests and the fuzz target of its file system.
#include "machine/card/tests/CardFiles.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>

namespace history {

using Files = std::map<std::string, std::vector<char>>;

// Eight sectors of 8 KiB above the firmware area, seven blocks in each.
constexpr int kSector = 8 << 10;
constexpr int kTotal = 0x40000 + 8 * kSector;
constexpr int kTable = 128;

// Every file that reads back whole, by name.
inline Files readable()
{
    Files files;
    int address = 0;
    while (flash_dir(&address, 0) == 0) {
        file_info info;
        std::vector<char> data;
        if (flash_stat(address, &info) == 0 && getFile(address, data) == 0)
            files[std::string(info.name, strnlen(info.name, 32))] = data;
    }
    return files;
}

// Whether a sector after the spare holds blocks in use.
inline bool spareBeforeFiles()
{
    const FlashGeometry g = flash_geometry();
    for (int s = g.freesec + 1; g.freesec != 0 && s < g.nsec; ++s)
        if (flash_blocksinuse(s) > 0)
            return true;
    return false;
}

struct Made
{
    Files files;
    int compactions = 0; // the spare moved
    int moves = 0;       // puts whose compactions copied blocks
};

// File sizes grow with the sectors, so that every card fills alike.
inline int scaled(const EmulatedCard& card, int bytes)
{
    return int(long(bytes) * card.sectorSize() / kSector);
}

// What the histories below share: files put and deleted by age, the
// compactions counted.
class HistoryMaker
{
public:
    explicit HistoryMaker(EmulatedCard& card) : card(card), spare(flash_geometry().freesec) {}

    // Puts a file: 0 or the failure. A name already on the card is
    // replaced as the program's upload replaces it: the new file written,
    // then the old one deleted.
    int put(const std::string& name, const std::vector<char>& data)
    {
        const int old = findFile(name.c_str());
        const long copies = card.copies;
        int fresh = 0;
        const int rc = putFile(name.c_str(), data, &fresh);
        made.moves += card.copies > copies;
        if (flash_geometry().freesec != spare) {
            spare = flash_geometry().freesec;
            ++made.compactions;
        }
        if (rc != 0)
            return rc;
        // The old file, wherever compaction moved it: the one of that name
        // that is not the new one.
        for (int at = 0; old != 0 && flash_dir(&at, 0) == 0;) {
            file_info info;
            if (at != fresh && flash_stat(at, &info) == 0 && name == std::string(info.name, strnlen(info.name, 32))) {
                flash_delete(at);
                break;
            }
        }
        made.files[name] = data;
        order.erase(std::remove(order.begin(), order.end(), name), order.end());
        order.push_back(name);
        return 0;
    }

    // Deletes the i-th oldest file, if there is one.
    void remove(size_t i)
    {
        if (order.size() <= i)
            return;
        flash_delete(findFile(order[i].c_str()));
        made.files.erase(order[i]);
        order.erase(order.begin() + long(i));
    }

    Made made;

private:
    EmulatedCard& card;
    int spare;
    std::vector<std::string> order; // oldest first
};

// On a mounted, formatted card: files of different sizes put, one of the
// older ones deleted after every third put, the two oldest when a put does
// not fit; 24 puts at least, more until compactions have copied blocks
// twice and the spare lies before a sector holding files.
inline Made makeHistory(EmulatedCard& card)
{
    HistoryMaker history(card);
    for (int i = 0; i < 200 && (i < 24 || history.made.moves < 2 || !spareBeforeFiles()); ++i) {
        const std::string name = "file " + std::to_string(i);
        if (history.put(name, pattern(scaled(card, 500 + (i * 1733) % 5200), 100 + i)) != 0) {
            history.remove(0);
            history.remove(0);
        }
        if (i % 3 == 2)
            history.remove(1);
    }
    return history.made;
}

// The same with half the files structured (zeros, 32-byte records, one
// byte value, a middle KiB of zeros, 0xFF), as machine scans and programs
// with empty regions are, and names that come back (a put replaces the
// file of its name). Puts go on until one has ended with "Flash card is
// full", 40 at least, and as above.
inline Made makeStructuredHistory(EmulatedCard& card)
{
    static const Fill fills[] = {Fill::Zeros, Fill::Random, Fill::Records, Fill::Constant,
                                 Fill::ZeroMiddle, Fill::Random, Fill::Erased, Fill::Random};
    HistoryMaker history(card);
    int full = 0;
    for (int i = 0; i < 300 && (i < 40 || history.made.moves < 2 || full == 0 || !spareBeforeFiles()); ++i) {
        const std::string name = "y" + std::to_string(100 + i % 23).substr(1);
        if (const int rc = history.put(name, filled(fills[i % 8], scaled(card, 500 + (i * 1733) % 5200), 100 + i));
            rc != 0) {
            full += rc == FLASH_EFULL;
            history.remove(0);
            history.remove(0);
        }
        if (i % 5 == 4)
            history.remove(2);
    }
    return history.made;
}

inline std::uint32_t seqAt(const std::vector<std::uint8_t>& b, int at)
{
    return std::uint32_t(b[size_t(at)]) << 24 | std::uint32_t(b[size_t(at + 1)]) << 16
        | std::uint32_t(b[size_t(at + 2)]) << 8 | b[size_t(at + 3)];
}

inline int entryAddress(const EmulatedCard& card, int s, int e)
{
    return s * card.sectorSize() + kTable + 6 * e;
}

// The files whose blocks the mounted card's tables list, by the address of
// each block's table entry: a file's header and the data blocks its
// header's index names (continuation blocks are not followed).
inline std::map<int, std::string> owners(const EmulatedCard& card)
{
    const std::vector<std::uint8_t>& b = card.bytes();
    const FlashGeometry g = flash_geometry();
    const int sector = card.sectorSize();
    std::map<std::uint32_t, std::string> bySeq;
    std::map<int, std::string> out;
    int address = 0;
    while (flash_dir(&address, 0) == 0) {
        file_info info;
        if (flash_stat(address, &info) != 0)
            continue;
        const std::string name(info.name, strnlen(info.name, 32));
        out[entryAddress(card, address / sector, (address % sector) / g.blksize)] = name;
        for (int slot = address + 64; slot < address + g.blksize - 4 && seqAt(b, slot) != 0xFFFFFFFFu; slot += 4)
            bySeq[seqAt(b, slot)] = name;
    }
    for (int s = g.topsec; s < g.nsec; ++s)
        for (int e = 1; e < g.blkcount; ++e) {
            const int entry = entryAddress(card, s, e);
            const auto it = bySeq.find(seqAt(b, entry + 1));
            if (b[size_t(entry)] == 0x0F && b[size_t(entry + 5)] == FLASH_BLK_DATA && it != bySeq.end())
                out[entry] = it->second;
        }
    return out;
}

// The addresses of the data blocks in use of valid sectors that hold this
// number, in card order.
inline std::vector<int> holders(const EmulatedCard& card, std::uint32_t seq)
{
    const std::vector<std::uint8_t>& b = card.bytes();
    const FlashGeometry g = flash_geometry();
    std::vector<int> out;
    for (int s = g.topsec; s < g.nsec; ++s) {
        const int start = s * card.sectorSize();
        for (int e = 1; e < g.blkcount && b[size_t(start)] == 0xA3 && b[size_t(start + 1)] == 0x3A; ++e) {
            const int entry = entryAddress(card, s, e);
            if (b[size_t(entry)] == 0x0F && b[size_t(entry + 5)] == FLASH_BLK_DATA && seqAt(b, entry + 1) == seq)
                out.push_back(start + e * g.blksize);
        }
    }
    return out;
}

// Whether a file read whole as `read` holds what was put: the same bytes,
// or all of them but a tail of 0xFF bytes. A size field a few bits short
// over such a tail leaves the card byte for byte as a put of the shorter
// file leaves it (the erased rest of the last block holds 0xFF too), which
// no reader can tell from it.
inline bool readsAsPut(const std::vector<char>& put, const std::vector<char>& read)
{
    return read.size() <= put.size() && std::equal(read.begin(), read.end(), put.begin())
        && std::all_of(put.begin() + long(read.size()), put.end(), [](char c) { return c == char(0xFF); });
}

// Where a file of a card without faults lies: its header, its index
// continuation blocks and its data blocks, found by their numbers; its
// data numbers in order, its size and check word.
struct Layout
{
    int header = 0;
    std::vector<int> index;
    std::vector<std::uint32_t> numbers;
    std::vector<int> data;
    std::uint32_t size = 0, cksum = 0;
};
using Layouts = std::map<std::string, Layout>;

// The layouts of the files of the mounted card, read from its bytes.
inline Layouts layouts(const EmulatedCard& card)
{
    const std::vector<std::uint8_t>& b = card.bytes();
    const int blk = flash_geometry().blksize;
    Layouts out;
    int address = 0;
    while (flash_dir(&address, 0) == 0) {
        file_info info;
        if (flash_stat(address, &info) != 0)
            continue;
        Layout& file = out[std::string(info.name, strnlen(info.name, 32))];
        file.header = address;
        file.size = info.size;
        file.cksum = info.cksum;
        const size_t need = (info.size + std::uint32_t(blk) - 1) / std::uint32_t(blk);
        for (int block = address, slot = address + 64; file.numbers.size() < need; slot += 4) {
            if (slot == block + blk - 4) {
                int next = 0;
                if (flash_find(&next, FLASH_BLK_INDEX, seqAt(b, slot), 0) != 0)
                    break;
                file.index.push_back(block = slot = next);
            }
            int at = 0;
            file.numbers.push_back(seqAt(b, slot));
            file.data.push_back(flash_find(&at, FLASH_BLK_DATA, file.numbers.back(), 0) == 0 ? at : 0);
        }
    }
    return out;
}

// Whether the card byte at `address` lies in the rest of a file's last
// data block, past its size: no byte of the file's.
inline bool pastSize(const Layout& file, int address, int blk)
{
    const int n = int(file.size % std::uint32_t(blk));
    return n != 0 && !file.data.empty() && address >= file.data.back() + n && address < file.data.back() + blk;
}

// Whether the card byte at `address` is one of a file's own: of its
// blocks, their table entries or their sectors' states.
inline bool owns(const Layout& file, int address, int sector, int blk)
{
    std::vector<int> blocks = file.index;
    blocks.insert(blocks.end(), file.data.begin(), file.data.end());
    blocks.push_back(file.header);
    for (const int at : blocks) {
        const int s = at / sector, entry = s * sector + kTable + 6 * ((at % sector) / blk);
        if ((address >= at && address < at + blk) || (address >= entry && address < entry + 6)
            || address == s * sector || address == s * sector + 1)
            return true;
    }
    return false;
}

// Whether the check word `cksum` also holds for a size longer than the
// file's whose rest of the last block is erased: the file's bytes `whole`
// (its size), then the bytes of its last block `last` from the size on.
// Spelled out word by word, as checkWordByHand does.
inline bool longerSizeFits(const std::vector<char>& whole, const std::uint8_t* last, int blk, std::uint32_t cksum)
{
    const int n = int(whole.size()) - int((whole.size() - 1) / size_t(blk)) * blk;
    int end = blk;
    while (end > 0 && last[end - 1] == 0xFF)
        --end;
    if (end <= n)
        return false;
    std::uint32_t a = 0, b = 0;
    const auto fold = [&](std::uint32_t& fa, std::uint32_t& fb, std::uint32_t w) {
        fa = ((fa << 1 | fa >> 15) & 0xFFFFu) ^ w;
        fb ^= w;
    };
    const size_t start = whole.size() - size_t(n); // the last block's first byte
    for (size_t i = 0; i + 1 < start; i += 2)
        fold(a, b, std::uint32_t(std::uint8_t(whole[i])) << 8 | std::uint8_t(whole[i + 1]));
    for (int at = 0; at + 1 < blk; at += 2) {
        const std::uint32_t hi = last[at];
        for (const int longer : {at + 1, at + 2}) {
            std::uint32_t ta = a, tb = b;
            fold(ta, tb, hi << 8 | (longer == at + 2 ? last[at + 1] : 0xFFu));
            if (longer > n && longer >= end && (ta << 16 | tb) == cksum)
                return true;
        }
        fold(a, b, hi << 8 | last[at + 1]);
    }
    return false;
}

// Whether another finished file (a header in use in a valid sector, its
// size whole, its number not this one's: a header of the same number is a
// compaction's copy of it) has this file's name and type: nothing then
// tells which of the two a lookup by name means.
inline bool sharesName(const EmulatedCard& card, int blk, int header)
{
    const std::vector<std::uint8_t>& b = card.bytes();
    const int sector = card.sectorSize();
    const std::uint32_t number = seqAt(b, header / sector * sector + kTable + 6 * (header % sector / blk) + 1);
    // A size above every block the card holds was never written whole.
    const FlashGeometry g = flash_geometry();
    const std::uint32_t capacity = std::uint32_t(long(g.nsec - g.topsec) * (g.blkcount - 1) * g.blksize);
    const auto nameOf = [&](int at) {
        return std::string(reinterpret_cast<const char*>(&b[size_t(at)]), 32) + char(b[size_t(at + 36)]);
    };
    for (int s = 0x40000 / sector; s < card.totalSize() / sector; ++s)
        for (int e = 1; e < sector / blk && b[size_t(s * sector)] == 0xA3 && b[size_t(s * sector + 1)] == 0x3A; ++e) {
            const int entry = s * sector + kTable + 6 * e, at = s * sector + e * blk;
            if (at != header && b[size_t(entry)] == 0x0F && b[size_t(entry + 5)] == FLASH_BLK_HEADER
                && seqAt(b, entry + 1) != number
                && seqAt(b, at + 60) <= capacity && nameOf(at) == nameOf(header))
                return true;
        }
    return false;
}

// What a reader must make of a file whose own bytes are as put, judged
// from the card's bytes alone: the holders of each of its numbers (data
// blocks in use, in sectors marked valid), the readings of the holders of
// different bytes (of the file's bytes in them; where any number is held
// twice, a last block only with nothing past the file's size where one
// holder has nothing there), and the
// readings whose bytes give the file's check word (the pad byte of an odd
// size 0xFF, as written). Exactly one: the file reads as put, unless its
// last block holds bytes past its size and the check word also holds for
// a longer size the block allows. Two of different bytes, or more than 8
// numbers held by blocks of different bytes: nothing tells the file's
// bytes, and it is refused.
// The readings of a file's holders that give its check word: 0, 1 or 2
// (two or more, or too many to try); the bytes of the first, and the last
// block it takes.
inline int passingReadings(const EmulatedCard& card, int blk, const Layout& file, std::vector<char>* bytes,
                           int* lastBlock)
{
    const std::vector<std::uint8_t>& b = card.bytes();
    const int sector = card.sectorSize();
    std::map<std::uint32_t, std::vector<int>> held;
    for (const std::uint32_t n : file.numbers)
        held[n];
    for (int s = 0x40000 / sector; s < card.totalSize() / sector; ++s)
        for (int e = 1; e < sector / blk && b[size_t(s * sector)] == 0xA3 && b[size_t(s * sector + 1)] == 0x3A; ++e) {
            const int entry = s * sector + kTable + 6 * e;
            const auto it = held.find(seqAt(b, entry + 1));
            if (b[size_t(entry)] == 0x0F && b[size_t(entry + 5)] == FLASH_BLK_DATA && it != held.end())
                it->second.push_back(s * sector + e * blk);
        }
    const bool anyHeldTwice
        = std::any_of(held.begin(), held.end(), [](const auto& h) { return h.second.size() > 1; });
    using Bytes = std::vector<char>;
    std::vector<std::vector<Bytes>> choices;
    std::vector<std::vector<int>> places;
    int repeated = 0;
    long readings = 1;
    for (size_t i = 0; i < file.numbers.size(); ++i) {
        // The file's bytes in the block; holders are told apart by these
        // and the pad byte an odd size leaves.
        const int from = int(i) * blk, n = std::min<int>(blk, int(file.size) - from);
        std::vector<Bytes> kinds, plausible;
        std::vector<int> at, kindAt;
        for (const int h : held[file.numbers[i]]) {
            const Bytes own(b.begin() + h, b.begin() + h + std::min(blk, (n + 1) & ~1));
            if (std::find(kinds.begin(), kinds.end(), own) == kinds.end()) {
                kinds.push_back(own);
                kindAt.push_back(h);
            }
            const bool ends = std::all_of(b.begin() + h + n, b.begin() + h + blk, [](std::uint8_t c) { return c == 0xFF; });
            if ((i + 1 < file.numbers.size() || ends || !anyHeldTwice)
                && std::find(plausible.begin(), plausible.end(), own) == plausible.end()) {
                plausible.push_back(own);
                at.push_back(h);
            }
        }
        // No holder erased past the size: the check word judges them all.
        if (plausible.empty()) {
            plausible = kinds;
            at = kindAt;
        }
        repeated += kinds.size() > 1;
        readings *= long(plausible.size());
        choices.push_back(plausible);
        places.push_back(at);
    }
    if (repeated > 8 || readings > (1L << 16))
        return 2;
    if (readings == 0)
        return 0;
    std::vector<size_t> pick(choices.size(), 0), passed;
    int passing = 0;
    for (;;) {
        Bytes whole;
        for (size_t i = 0; i < choices.size(); ++i)
            whole.insert(whole.end(), choices[i][pick[i]].begin(), choices[i][pick[i]].end());
        whole.resize(file.size);
        if (checkWordByHand(whole) == file.cksum && ++passing == 1)
            passed = pick;
        size_t k = 0;
        while (k < choices.size() && ++pick[k] == choices[k].size())
            pick[k++] = 0;
        if (k == choices.size() || passing > 1)
            break;
    }
    if (passing == 1) {
        bytes->clear();
        for (size_t i = 0; i < choices.size(); ++i)
            bytes->insert(bytes->end(), choices[i][passed[i]].begin(), choices[i][passed[i]].end());
        bytes->resize(file.size);
        *lastBlock = places.empty() ? 0 : places.back()[passed.back()];
    }
    return std::min(passing, 2);
}

inline bool toldApart(const EmulatedCard& card, int blk, const Layout& file)
{
    std::vector<char> whole;
    int last = 0;
    if (passingReadings(card, blk, file, &whole, &last) != 1)
        return false;
    return file.numbers.empty() || !longerSizeFits(whole, &card.bytes()[size_t(last)], blk, file.cksum);
}

// What the rule before made of a file (exactly one reading gives its check
// word, so it is read): whether that reading's bytes are not `put`.
inline bool oneReadingOtherThan(const EmulatedCard& card, int blk, const Layout& file, const std::vector<char>& put)
{
    std::vector<char> whole;
    int last = 0;
    return passingReadings(card, blk, file, &whole, &last) == 1 && whole != put;
}

// What the work after a fault is given: worn cells, a bad block (at an
// address, or -1) or a power cut during its first put; where the result of the put that
// does not fit goes; what to call after each step.
struct Work
{
    int wornAt = -1, badAt = -1;
    int wornBytes = 1;
    // A block of the spare, at each put (past the first's worn cell, if
    // any), whose cells keep what they hold: worn where the put's first
    // compaction copies blocks.
    int wornSpareBlock = -1;
    // The power goes after this many bytes of the first put; the card is
    // mounted again when it comes back.
    long powerCutAfter = -1;
    int* fullRc = nullptr;
    std::function<void()> look;
};

// The work after a fault, on the mounted card: a put, a delete, a second
// put, a second delete (the puts compact on a card this full), a put of one
// block more than the free space, and a new mount. `intact` are the files
// that must read whole throughout; `written` what every file ever held, by
// name: no file may read whole with other bytes. What failed, or an empty
// string.
inline std::string workAfterFault(EmulatedCard& card, Files intact, Files written, const Work& work = {})
{
    std::string failure;
    const auto check = [&](const std::string& step) {
        if (work.look)
            work.look();
        const Files now = readable();
        for (const auto& [name, data] : intact)
            if (!now.count(name) || now.at(name) != data) {
                failure = step + " lost \"" + name + "\"";
                return false;
            }
        for (const auto& [name, data] : now)
            if (written.count(name) && !readsAsPut(written.at(name), data)) {
                failure = step + ": \"" + name + "\" read whole with bytes not its own";
                return false;
            }
        return true;
    };
    const auto put = [&](const std::string& name, int size, int seed) {
        const std::vector<char> data = pattern(size, seed);
        if (work.wornSpareBlock > 0 && card.wornFrom < 0) {
            const FlashGeometry g = flash_geometry();
            card.wornFrom = g.freesec * card.sectorSize() + work.wornSpareBlock * g.blksize;
            card.wornTo = card.wornFrom + g.blksize;
        }
        const int rc = putFile(name.c_str(), data);
        card.wornFrom = card.wornTo = -1;
        written[name] = data;
        if (rc == 0)
            intact[name] = data;
        return rc;
    };
    const auto remove = [&](size_t nth) {
        if (intact.size() <= nth)
            return;
        const auto it = std::next(intact.begin(), long(nth));
        flash_delete(findFile(it->first.c_str()));
        intact.erase(it);
    };
    card.wornFrom = work.wornAt;
    card.wornTo = work.wornAt < 0 ? -1 : work.wornAt + work.wornBytes;
    card.badFrom = work.badAt;
    card.badTo = work.badAt < 0 ? -1 : work.badAt + 1;
    card.powerCutAfter = work.powerCutAfter;
    const int first = put("after one", scaled(card, 4000), 7);
    card.badFrom = card.badTo = -1;
    if (card.powerCut()) {
        card.restorePower();
        flash_unmount();
        if (const int rc = flash_mount(); rc != 0)
            return "the card does not mount after a power cut: " + std::to_string(rc);
    }
    card.powerCutAfter = -1;
    if (!check("a put (" + std::to_string(first) + ")"))
        return failure;
    remove(0);
    if (!check("a delete"))
        return failure;
    if (!check("a second put (" + std::to_string(put("after two", scaled(card, 6000), 8)) + ")"))
        return failure;
    remove(1);
    if (!check("a second delete"))
        return failure;
    const int full = put("too big", flash_freespace() + flash_geometry().blksize, 9);
    if (work.fullRc)
        *work.fullRc = full;
    if (!check("a put that does not fit (" + std::to_string(full) + ")"))
        return failure;
    flash_unmount();
    const std::vector<std::uint8_t> image = card.bytes();
    if (const int rc = flash_mount(); rc != 0)
        return "the card does not mount after the work: " + std::to_string(rc);
    if (card.bytes() != image)
        return "a mount wrote to the card";
    check("a new mount");
    return failure;
}

} // namespace history
