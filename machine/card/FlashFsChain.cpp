// Following a file's blocks by their numbers when a number is held twice.
// Numbers are unique as the allocator gives them out, but a stray cleared
// bit in an entry can make a block repeat the number of another file's
// block. The mount keeps both (nothing tells it which is which), and
// compaction may move either ahead of the other, so the first holder in
// card order proves nothing: a file takes, among the holders of a repeated
// number, the ones its own check word accepts.
#include "machine/card/FlashFsCard.h"

#include "machine/card/FlashFs.h"

#include <algorithm>
#include <functional>

namespace flashfs {

namespace {

constexpr int kMaxIndexBlocks = 128; // the header and 127 continuations
// At most this many ways through an index whose continuation numbers are
// repeated; past it only the first holder is followed.
constexpr size_t kMaxChains = 8;
// At most this many block reads per needed block while the check word
// chooses among holders.
constexpr long kReadsPerBlock = 16;

std::uint64_t key(int type, std::uint32_t seq) { return std::uint64_t(type) << 32 | seq; }

bool endsChain(std::uint32_t seq) { return seq == 0 || seq == kNone; }

// Every entry in use of the valid sectors the bookkeeping counts, in card
// order: where a search for a block looks.
int forEachInUse(const std::function<void(int address, int type, std::uint32_t seq)>& visit)
{
    std::vector<unsigned char> table;
    for (int s = topsec; s < nsec; ++s) {
        if (salloc[s] == 0)
            continue;
        unsigned char st[2];
        if (readState(s, st) != 0)
            return FLASH_FAIL(FLASH_EIO);
        if (!isValidState(st))
            continue;
        if (readTable(s, table) != 0)
            return FLASH_FAIL(FLASH_EIO);
        for (int e = 1; e < blkcount; ++e) {
            const unsigned char* entry = &table[size_t(128 + 6 * e)];
            if (entry[0] == 0x0F)
                visit(blockAddress(s, e), entry[5], get32(entry + 1));
        }
    }
    return 0;
}

// The ways through a file's index. The blocks a file holds are the ones a
// read of it follows: its index slots in order up to the first empty one,
// and once the file was closed no more than its size needs (the limit); a
// number past them (a stray write) may name a block of another file, so
// only the slots that count are read. At each continuation number held by
// more than one index block, one way per holder, the first holder first
// (so the first way is what a plain search in card order follows).
class ChainWalk
{
public:
    ChainWalk(const Census& census, int header, long limit) : census(census), header(header), limit(limit) {}

    int run(std::vector<FileBlocks>* ways)
    {
        out = ways;
        walk(FileBlocks(), header);
        return rc;
    }

private:
    // Reads the slots of the index block at `at` that count: as many as the
    // limit still needs, and the continuation number when the file goes on
    // past them.
    void walk(FileBlocks chain, int at)
    {
        if (rc != 0)
            return;
        // A chain that comes back lists nothing new.
        if (std::find(chain.index.begin(), chain.index.end(), at) != chain.index.end())
            return finish(chain);
        if (chain.index.size() >= size_t(kMaxIndexBlocks)) {
            rc = FLASH_FAIL(FLASH_EIO);
            return;
        }
        chain.index.push_back(at);
        chain.data.emplace_back();
        const int first = at == header ? 64 : 0;
        const long room = (blksize - 4 - first) / 4;
        const long want = std::min(room, limit - chain.listed);
        const bool more = limit - chain.listed > room;
        const int bytes = int(want) * 4 + (more ? 4 : 0);
        if (bytes == 0)
            return finish(chain);
        std::vector<unsigned char> listing(static_cast<size_t>(bytes));
        if (readBytes(at + first, listing.data(), bytes) != 0) {
            rc = FLASH_FAIL(FLASH_EIO);
            return;
        }
        for (long i = 0; i < want; ++i) {
            const std::uint32_t seq = get32(&listing[size_t(4 * i)]);
            if (endsChain(seq))
                return finish(chain);
            chain.data.back().push_back(seq);
            ++chain.listed;
        }
        if (!more)
            return finish(chain);
        const std::uint32_t next = get32(&listing[size_t(4 * room)]);
        if (endsChain(next))
            return finish(chain);
        const std::vector<int>& held = census.holders(FLASH_BLK_INDEX, next);
        if (held.empty())
            return finish(chain);
        chain.links.push_back(next);
        for (size_t h = 1; h < held.size() && ways < kMaxChains; ++h) {
            ++ways;
            walk(chain, held[h]);
        }
        walk(std::move(chain), held[0]);
    }

    void finish(FileBlocks& chain)
    {
        if (rc == 0)
            out->push_back(std::move(chain));
    }

    const Census& census;
    const int header;
    const long limit;
    std::vector<FileBlocks>* out = nullptr;
    size_t ways = 1;
    int rc = 0;
};

// Whether a way that reached the limit lists a number past it: in the next
// slot, or first in the next index block when the listing ran out.
int listsMore(const Census& census, int header, long limit, FileBlocks* way)
{
    way->more = false;
    if (way->listed != limit)
        return 0;
    const int at = way->index.back();
    const int slot = (at == header ? 64 : 0) + 4 * int(way->data.back().size());
    unsigned char s[4];
    if (readBytes(at + slot, s, 4) != 0)
        return FLASH_FAIL(FLASH_EIO);
    std::uint32_t seq = get32(s);
    if (slot == blksize - 4 && !endsChain(seq)) {
        const std::vector<int>& held = census.holders(FLASH_BLK_INDEX, seq);
        if (held.empty())
            return 0;
        if (readBytes(held[0], s, 4) != 0)
            return FLASH_FAIL(FLASH_EIO);
        seq = get32(s);
    }
    way->more = !endsChain(seq);
    return 0;
}

// Chooses, block by block, holders of the data numbers whose bytes give the
// file's check word; only the repeated numbers branch.
class DataSearch
{
public:
    DataSearch(const Census& census, const FileBlocks& chain, std::uint32_t size)
        : census(census), size(size), budget(kReadsPerBlock * (chain.listed + 1))
    {
        for (const auto& listed : chain.data)
            seqs.insert(seqs.end(), listed.begin(), listed.end());
        chosen.assign(seqs.size(), 0);
        bytes.resize(size_t(blksize));
    }

    // 0 with *accepted set when a choice gives `expect`; chosen() holds it.
    int run(std::uint32_t expect, bool* accepted)
    {
        *accepted = false;
        return from(0, 0, expect, accepted);
    }

    const std::vector<int>& blocks() const { return chosen; }

private:
    int from(size_t i, std::uint32_t word, std::uint32_t expect, bool* accepted)
    {
        for (; i < seqs.size(); ++i) {
            const std::vector<int>& held = census.holders(FLASH_BLK_DATA, seqs[i]);
            if (held.empty())
                return 0;
            if (held.size() > 1) {
                for (const int at : held) {
                    std::uint32_t w = word;
                    if (const int rc = fold(i, at, &w); rc != 0 || budget < 0)
                        return rc;
                    if (const int rc = from(i + 1, w, expect, accepted); rc != 0 || *accepted)
                        return rc;
                }
                return 0;
            }
            if (const int rc = fold(i, held[0], &word); rc != 0 || budget < 0)
                return rc;
        }
        *accepted = word == expect;
        return 0;
    }

    // Folds data block i, taken from `at`, into the check word: the file's
    // bytes in it and the pad byte an odd size leaves, as a read does.
    int fold(size_t i, int at, std::uint32_t* word)
    {
        --budget;
        chosen[i] = at;
        const long left = long(size) - long(i) * blksize;
        const int n = int((std::min<long>(blksize, std::max<long>(left, 0)) + 1) & ~1L);
        if (n > 0 && readBytes(at, bytes.data(), n) != 0)
            return FLASH_FAIL(FLASH_EIO);
        *word = flash_checkword(bytes.data(), n, *word);
        return 0;
    }

    const Census& census;
    const std::uint32_t size;
    long budget;
    std::vector<std::uint32_t> seqs;
    std::vector<int> chosen;
    std::vector<unsigned char> bytes;
};

// How many of a way's numbers more than one block holds.
size_t repeatedNumbers(const Census& census, const FileBlocks& way)
{
    size_t n = 0;
    for (const std::uint32_t seq : way.links)
        n += census.holders(FLASH_BLK_INDEX, seq).size() > 1;
    for (const auto& listed : way.data)
        for (const std::uint32_t seq : listed)
            n += census.holders(FLASH_BLK_DATA, seq).size() > 1;
    return n;
}

// The first holder of each data number: what a plain search gives.
void firstHolders(const Census& census, FileBlocks* way)
{
    way->blocks.clear();
    for (const auto& listed : way->data)
        for (const std::uint32_t seq : listed) {
            const std::vector<int>& held = census.holders(FLASH_BLK_DATA, seq);
            way->blocks.push_back(held.empty() ? 0 : held[0]);
        }
}

// Records the holder a way took for each repeated number.
int pickRepeated(const Census& census, FileBlocks* way)
{
    way->picks.clear();
    const auto pick = [&](int type, std::uint32_t seq, int at) {
        if (census.holders(type, seq).size() < 2)
            return 0;
        file_pick p;
        p.seq = seq;
        p.type = type;
        way->picks.push_back(p);
        return fingerprint(at, &way->picks.back().print);
    };
    for (size_t i = 0; i < way->links.size(); ++i)
        if (const int rc = pick(FLASH_BLK_INDEX, way->links[i], way->index[i + 1]); rc != 0)
            return rc;
    size_t j = 0;
    for (const auto& listed : way->data)
        for (const std::uint32_t seq : listed)
            if (const int rc = pick(FLASH_BLK_DATA, seq, way->blocks[j++]); rc != 0)
                return rc;
    return 0;
}

} // namespace

int Census::take()
{
    m_holders.clear();
    m_headers.clear();
    return forEachInUse([this](int address, int type, std::uint32_t seq) {
        if (type == FLASH_BLK_HEADER)
            m_headers.push_back(address);
        else if (type == FLASH_BLK_DATA || type == FLASH_BLK_INDEX)
            m_holders[key(type, seq)].push_back(address);
    });
}

const std::vector<int>& Census::holders(int type, std::uint32_t seq) const
{
    static const std::vector<int> none;
    const auto it = m_holders.find(key(type, seq));
    return it == m_holders.end() ? none : it->second;
}

int fingerprint(int address, std::uint32_t* print)
{
    std::vector<unsigned char> block(static_cast<size_t>(blksize));
    if (readBytes(address, block.data(), blksize) != 0)
        return FLASH_FAIL(FLASH_EIO);
    *print = flash_checkword(block.data(), blksize);
    return 0;
}

int findPicked(const file_pick& pick, int* address)
{
    std::vector<int> held;
    int rc = forEachInUse([&](int at, int type, std::uint32_t seq) {
        if (type == pick.type && seq == pick.seq)
            held.push_back(at);
    });
    for (size_t i = 0; rc == 0 && i < held.size(); ++i) {
        std::uint32_t print = 0;
        if ((rc = fingerprint(held[i], &print)) == 0 && print == pick.print) {
            *address = held[i];
            return 0;
        }
    }
    return rc != 0 ? rc : FLASH_FAIL(FLASH_EOF);
}

int followFile(const Census& census, int header, long limit, bool checkEnd, FileBlocks* out)
{
    std::vector<FileBlocks> ways;
    if (const int rc = ChainWalk(census, header, limit).run(&ways); rc != 0)
        return rc;
    firstHolders(census, &ways.front());
    // A finished file read whole: its check word chooses among the holders
    // of repeated numbers, on a way that lists exactly the blocks it needs.
    file_info info;
    if ((ways.size() > 1 || repeatedNumbers(census, ways.front()) > 0) && flash_stat(header, &info) == 0
        && !flash_unfinished(&info) && limit == (long(info.size) + blksize - 1) / blksize) {
        for (FileBlocks& way : ways) {
            if (const int rc = listsMore(census, header, limit, &way); rc != 0)
                return rc;
            if (way.listed != limit || way.more || repeatedNumbers(census, way) > size_t(file_handle::kMaxPicks))
                continue;
            DataSearch search(census, way, info.size);
            bool accepted = false;
            if (const int rc = search.run(info.cksum, &accepted); rc != 0)
                return rc;
            if (!accepted)
                continue;
            way.blocks = search.blocks();
            *out = std::move(way);
            return pickRepeated(census, out);
        }
    }
    *out = std::move(ways.front());
    return checkEnd ? listsMore(census, header, limit, out) : 0;
}

} // namespace flashfs
