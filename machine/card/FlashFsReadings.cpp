// Which bytes are a file's where its numbers are held by more than one
// block. The file's check word is what tells them apart, and it cannot tell
// every two apart: a whole block's share of it depends only on the block's
// words summed by position modulo 16, so blocks of zeros, of one byte value,
// of 0xFF or of one 32-byte record repeated all add the same. So every
// reading of the repeated numbers is tried (holders of the same bytes are
// one), and a file is given its bytes only when exactly one reading gives
// its check word; two readings of different bytes that both give it leave
// nothing to tell the file's from others', and the file is refused.
#include "machine/card/FlashFsCard.h"

#include "machine/card/FlashFs.h"

#include <algorithm>

namespace flashfs {

namespace {

// At most this many readings of one way through a file's index are tried.
constexpr long kMaxReadings = 1L << 16;

// The file's bytes in its data block i: a whole block before the last; in
// the last, the rest and the pad byte an odd size leaves.
int fileBytesIn(std::uint32_t size, size_t i)
{
    const long left = long(size) - long(i) * blksize;
    return int(std::min<long>(blksize, std::max<long>((left + 1) & ~1L, 0)));
}

bool allErased(const std::vector<unsigned char>& bytes, size_t from)
{
    return std::all_of(bytes.begin() + long(std::min(from, bytes.size())), bytes.end(),
                       [](unsigned char c) { return c == 0xFF; });
}

std::uint16_t turnLeft(std::uint16_t v, int by)
{
    by &= 15;
    return by == 0 ? v : std::uint16_t(v << by | v >> (16 - by));
}

// One holder of a number whose bytes no holder before it has.
struct Candidate
{
    int at = 0;
    std::uint32_t word = 0; // the check word of its n bytes alone
    std::uint64_t digest = 0;
};

// The holders of a number that differ in their first n bytes, the first
// of each kind in card order. With tailFrom >= 0, only holders whose bytes
// from there to the end of the block are erased (a file's last block),
// unless none is: a cleared bit in the erased rest leaves the file's own
// block there, and the check word judges then; *kinds counts the others
// too.
int distinct(const std::vector<int>& held, int n, int tailFrom, std::vector<Candidate>* out, int* kinds)
{
    out->clear();
    std::vector<std::vector<unsigned char>> seen, taken;
    const int length = tailFrom >= 0 ? blksize : n;
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    for (const int at : held) {
        if (length > 0 && readBytes(at, bytes.data(), length) != 0)
            return FLASH_FAIL(FLASH_EIO);
        const std::vector<unsigned char> own(bytes.begin(), bytes.begin() + n);
        if (std::find(seen.begin(), seen.end(), own) == seen.end())
            seen.push_back(own);
        if ((tailFrom >= 0 && !allErased(bytes, size_t(tailFrom)))
            || std::find(taken.begin(), taken.end(), own) != taken.end())
            continue;
        taken.push_back(own);
        out->push_back({at, flash_checkword(own.data(), n), digestOf(own.data(), n)});
    }
    *kinds = int(seen.size());
    return out->empty() && tailFrom >= 0 ? distinct(held, n, -1, out, kinds) : 0;
}

// The readings of one way through a file's index: every holder of each
// data number read once, and the readings whose shares add up to the
// file's check word counted. The word of a file is the word of its blocks
// one after another: A turned left once a word and B summed, so a block's
// A counts turned left by the number of words after it, and its B as it
// is.
class DataSearch
{
public:
    enum Outcome { None, One, Several, TooMany };

    DataSearch(const Census& census, const FileBlocks& way, std::uint32_t size) : census(census), size(size)
    {
        for (const auto& listed : way.data)
            seqs.insert(seqs.end(), listed.begin(), listed.end());
    }

    // At most `picks` numbers may hold blocks of different bytes.
    int run(std::uint32_t expect, int picks, Outcome* outcome)
    {
        *outcome = None;
        if (const int rc = gather(); rc != 0 || missing)
            return rc;
        std::vector<size_t> repeated;
        long readings = 1;
        for (size_t i = 0; i < candidates.size(); ++i) {
            picks -= kinds[i] > 1;
            if (candidates[i].size() > 1) {
                repeated.push_back(i);
                readings *= long(candidates[i].size());
            }
            if (picks < 0 || readings > kMaxReadings) {
                *outcome = TooMany;
                return 0;
            }
        }
        const int found = tryReadings(repeated, expect);
        *outcome = found == 0 ? None : found == 1 ? One : Several;
        return 0;
    }

    // The reading taken: a block per data number.
    std::vector<int> blocks() const
    {
        std::vector<int> at;
        for (size_t i = 0; i < candidates.size(); ++i)
            at.push_back(candidates[i][chosen[i]].at);
        return at;
    }

    // Its bytes, as digests: two readings agree when these do.
    std::vector<std::uint64_t> digests() const
    {
        std::vector<std::uint64_t> d;
        for (size_t i = 0; i < candidates.size(); ++i)
            d.push_back(candidates[i][chosen[i]].digest);
        return d;
    }

    // The holders taken for the numbers held by blocks of different bytes.
    std::vector<file_pick> picks() const
    {
        std::vector<file_pick> out;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (kinds[i] > 1) {
                file_pick p;
                p.seq = seqs[i];
                p.type = FLASH_BLK_DATA;
                p.length = fileBytesIn(size, i);
                p.digest = candidates[i][chosen[i]].digest;
                out.push_back(p);
            }
        return out;
    }

private:
    // Every holder of every number read; the shares of each.
    int gather()
    {
        candidates.assign(seqs.size(), {});
        kinds.assign(seqs.size(), 0);
        for (size_t i = 0; i < seqs.size(); ++i) {
            const bool last = i + 1 == seqs.size();
            const int tail = last ? int(long(size) - long(i) * blksize) : -1;
            const int rc = distinct(census.holders(FLASH_BLK_DATA, seqs[i]), fileBytesIn(size, i), tail,
                                    &candidates[i], &kinds[i]);
            if (rc != 0)
                return rc;
            if (candidates[i].empty()) {
                missing = true;
                return 0;
            }
        }
        // Each block's share of the file's word.
        shares.assign(seqs.size(), {});
        long wordsAfter = 0;
        for (size_t i = seqs.size(); i-- > 0;) {
            for (const Candidate& c : candidates[i])
                shares[i].push_back(std::uint32_t(turnLeft(std::uint16_t(c.word >> 16), int(wordsAfter % 16))) << 16
                                    | (c.word & 0xFFFFu));
            wordsAfter += fileBytesIn(size, i) / 2;
        }
        return 0;
    }

    // The number of readings giving `expect`, up to two; the first is
    // left in `chosen`.
    int tryReadings(const std::vector<size_t>& repeated, std::uint32_t expect)
    {
        std::uint32_t fixed = 0;
        for (size_t i = 0; i < shares.size(); ++i)
            if (shares[i].size() == 1)
                fixed ^= shares[i][0];
        std::vector<size_t> pick(seqs.size(), 0);
        int found = 0;
        for (;;) {
            std::uint32_t word = fixed;
            for (const size_t i : repeated)
                word ^= shares[i][pick[i]];
            if (word == expect && ++found == 1)
                chosen = pick;
            if (found > 1)
                return found;
            size_t k = 0;
            for (; k < repeated.size(); ++k) {
                const size_t i = repeated[k];
                if (++pick[i] < shares[i].size())
                    break;
                pick[i] = 0;
            }
            if (k == repeated.size())
                return found;
        }
    }

    const Census& census;
    const std::uint32_t size;
    std::vector<std::uint32_t> seqs;
    std::vector<std::vector<Candidate>> candidates;
    // How many holders of each number differ in the file's bytes, those
    // that cannot be its block too: more than one needs a pick.
    std::vector<int> kinds;
    std::vector<std::vector<std::uint32_t>> shares;
    std::vector<size_t> chosen;
    bool missing = false;
};

// The index blocks of a way that another holder of their number with
// other bytes could stand for: each must be picked.
int linkPicks(const Census& census, const FileBlocks& way, std::vector<file_pick>* picks)
{
    picks->clear();
    std::vector<unsigned char> bytes(static_cast<size_t>(blksize));
    for (size_t i = 0; i < way.links.size(); ++i) {
        std::vector<int> held;
        if (const int rc = distinctBlocks(census.holders(FLASH_BLK_INDEX, way.links[i]), blksize, &held); rc != 0)
            return rc;
        if (held.size() < 2)
            continue;
        if (readBytes(way.index[i + 1], bytes.data(), blksize) != 0)
            return FLASH_FAIL(FLASH_EIO);
        file_pick p;
        p.seq = way.links[i];
        p.type = FLASH_BLK_INDEX;
        p.length = blksize;
        p.digest = digestOf(bytes.data(), blksize);
        picks->push_back(p);
    }
    return 0;
}

// Nothing taken: the first holder of each number held once, none of the
// others (a delete frees no block that may be another file's).
void noReading(const Census& census, FileBlocks* way)
{
    way->blocks.clear();
    way->picks.clear();
    for (const auto& listed : way->data)
        for (const std::uint32_t seq : listed) {
            const std::vector<int>& held = census.holders(FLASH_BLK_DATA, seq);
            way->blocks.push_back(held.size() == 1 ? held[0] : 0);
        }
}

} // namespace

std::uint64_t digestOf(const unsigned char* bytes, int n)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < n; ++i)
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

int distinctBlocks(const std::vector<int>& held, int n, std::vector<int>* out)
{
    std::vector<Candidate> found;
    int kinds = 0;
    if (const int rc = distinct(held, n, -1, &found, &kinds); rc != 0)
        return rc;
    out->clear();
    for (const Candidate& c : found)
        out->push_back(c.at);
    return 0;
}

int sizeInDoubt(int address, std::uint32_t size, std::uint32_t cksum, bool* doubt)
{
    *doubt = false;
    const long need = (long(size) + blksize - 1) / blksize;
    if (need == 0)
        return 0;
    std::vector<unsigned char> block(static_cast<size_t>(blksize));
    if (readBytes(address, block.data(), blksize) != 0)
        return FLASH_FAIL(FLASH_EIO);
    const int n = int(long(size) - (need - 1) * blksize);
    if (allErased(block, size_t(n)))
        return 0;
    // The sum of the file's words before its last, half-filled one: the
    // check word taken back by that word (the pad byte 0xFF, as written).
    int even = n & ~1;
    std::uint16_t a = std::uint16_t(cksum >> 16), b = std::uint16_t(cksum);
    if (n & 1) {
        const std::uint16_t w = std::uint16_t(block[size_t(even)] << 8 | 0xFF);
        a = turnLeft(std::uint16_t(a ^ w), 15);
        b = std::uint16_t(b ^ w);
    }
    // Every longer size the block's bytes allow: erased past it.
    int last = blksize;
    while (last > 0 && block[size_t(last - 1)] == 0xFF)
        --last;
    // Word by word from there: a size ending in the word's first byte (the
    // pad 0xFF after it) or in its second.
    for (int at = even; at + 1 < blksize; at += 2) {
        for (const int longer : {at + 1, at + 2}) {
            const std::uint16_t w = std::uint16_t(block[size_t(at)] << 8 | (longer == at + 2 ? block[size_t(at + 1)] : 0xFF));
            const std::uint32_t word = std::uint32_t(turnLeft(a, 1) ^ w) << 16 | std::uint16_t(b ^ w);
            if (longer > n && longer >= last && word == cksum) {
                *doubt = true;
                return 0;
            }
        }
        const std::uint16_t w = std::uint16_t(block[size_t(at)] << 8 | block[size_t(at + 1)]);
        a = std::uint16_t(turnLeft(a, 1) ^ w);
        b = std::uint16_t(b ^ w);
    }
    return 0;
}

int chooseReading(const Census& census, const WholeFile& file, std::vector<FileBlocks>& ways, FileBlocks&& first,
                  FileBlocks* out)
{
    FileBlocks* taken = nullptr;
    std::vector<std::uint64_t> bytes;
    bool ambiguous = !file.everyWay;
    for (FileBlocks& way : ways) {
        if (ambiguous)
            break;
        std::vector<file_pick> links;
        if (const int rc = linkPicks(census, way, &links); rc != 0)
            return rc;
        DataSearch search(census, way, file.size);
        DataSearch::Outcome outcome = DataSearch::None;
        if (const int rc = search.run(file.cksum, file_handle::kMaxPicks - int(links.size()), &outcome); rc != 0)
            return rc;
        if (outcome == DataSearch::None)
            continue;
        // Another reading of other bytes, or readings not tried: nothing
        // tells which is the file's.
        if (outcome != DataSearch::One || (taken && search.digests() != bytes)) {
            ambiguous = true;
            break;
        }
        if (taken)
            continue;
        taken = &way;
        bytes = search.digests();
        way.blocks = search.blocks();
        way.picks = links;
        const std::vector<file_pick> data = search.picks();
        way.picks.insert(way.picks.end(), data.begin(), data.end());
    }
    if (taken && !ambiguous) {
        *out = std::move(*taken);
        return 0;
    }
    *out = std::move(first);
    noReading(census, out);
    out->ambiguous = ambiguous;
    return 0;
}

} // namespace flashfs
