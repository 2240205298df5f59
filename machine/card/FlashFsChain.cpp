// Following a file's blocks by their numbers when a number is held twice.
// Numbers are unique as the allocator gives them out, but a stray cleared
// bit in an entry can make a block repeat the number of another file's
// block. The mount keeps both (nothing tells it which is which), and
// compaction may move either ahead of the other, so the first holder in
// card order proves nothing: a file takes, among the holders of a repeated
// number, the ones its own check word accepts. The check word cannot tell
// every two blocks apart (a block of zeros, of one byte value, of 0xFF or
// of one repeated 32-byte record adds the same to it as any other), so a
// file is taken only when exactly one reading gives it; when two readings
// of different bytes do, nothing tells the file's bytes, and it is refused.
#include "machine/card/FlashFsCard.h"

#include "machine/card/FlashFs.h"

#include <algorithm>
#include <functional>

namespace flashfs {

namespace {

constexpr int kMaxIndexBlocks = 128; // the header and 127 continuations
// At most this many ways through an index whose continuation numbers are
// repeated; past it only the first holder is followed, and a file read
// whole is refused (its other ways were not tried).
constexpr size_t kMaxChains = 8;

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
// index blocks of different bytes, one way per kind, the first holder
// first (so the first way is what a plain search in card order follows).
class ChainWalk
{
public:
    ChainWalk(const Census& census, int header, long limit) : census(census), header(header), limit(limit) {}

    // *complete: every way was followed.
    int run(std::vector<FileBlocks>* ways, bool* complete)
    {
        out = ways;
        walk(FileBlocks(), header);
        *complete = !cut;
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
        const std::vector<int>& all = census.holders(FLASH_BLK_INDEX, next);
        // Holders of the same bytes list the same: one way for them.
        std::vector<int> held = all;
        if (all.size() > 1 && (rc = distinctBlocks(all, blksize, &held)) != 0)
            return;
        if (held.empty())
            return finish(chain);
        chain.links.push_back(next);
        for (size_t h = 1; h < held.size(); ++h) {
            if (ways >= kMaxChains) {
                cut = true;
                break;
            }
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
    bool cut = false;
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

} // namespace

int Census::take()
{
    m_holders.clear();
    m_headers.clear();
    m_headerNumbers.clear();
    return forEachInUse([this](int address, int type, std::uint32_t seq) {
        if (type == FLASH_BLK_HEADER) {
            m_headers.push_back(address);
            m_headerNumbers[address] = seq;
        } else if (type == FLASH_BLK_DATA || type == FLASH_BLK_INDEX) {
            m_holders[key(type, seq)].push_back(address);
        }
    });
}

std::uint32_t Census::headerNumber(int address) const
{
    const auto it = m_headerNumbers.find(address);
    return it == m_headerNumbers.end() ? 0 : it->second;
}

const std::vector<int>& Census::holders(int type, std::uint32_t seq) const
{
    static const std::vector<int> none;
    const auto it = m_holders.find(key(type, seq));
    return it == m_holders.end() ? none : it->second;
}

int findPicked(const file_pick& pick, int* address)
{
    std::vector<int> held;
    int rc = forEachInUse([&](int at, int type, std::uint32_t seq) {
        if (type == pick.type && seq == pick.seq)
            held.push_back(at);
    });
    std::vector<unsigned char> bytes(static_cast<size_t>(std::clamp(pick.length, 0, blksize)));
    for (size_t i = 0; rc == 0 && i < held.size(); ++i) {
        if (readBytes(held[i], bytes.data(), int(bytes.size())) != 0)
            return FLASH_FAIL(FLASH_EIO);
        if (digestOf(bytes.data(), int(bytes.size())) == pick.digest) {
            *address = held[i];
            return 0;
        }
    }
    return rc != 0 ? rc : FLASH_FAIL(FLASH_EOF);
}

bool listedInOrder(const Census& census, int header, const FileBlocks& blocks)
{
    std::uint32_t last = census.headerNumber(header);
    for (size_t i = 0; i < blocks.data.size(); ++i) {
        if (i > 0 && i - 1 < blocks.links.size()) {
            if (blocks.links[i - 1] <= last)
                return false;
            last = blocks.links[i - 1];
        }
        for (const std::uint32_t seq : blocks.data[i]) {
            if (seq <= last)
                return false;
            last = seq;
        }
    }
    return true;
}

int followFile(const Census& census, int header, long limit, bool checkEnd, FileBlocks* out)
{
    std::vector<FileBlocks> ways;
    bool complete = true;
    if (const int rc = ChainWalk(census, header, limit).run(&ways, &complete); rc != 0)
        return rc;
    firstHolders(census, &ways.front());
    // A finished file read whole: its check word chooses among the holders
    // of repeated numbers, on a way that lists exactly the blocks it needs
    // in the order they were given out.
    file_info info;
    if (!((ways.size() > 1 || repeatedNumbers(census, ways.front()) > 0) && flash_stat(header, &info) == 0
          && !flash_unfinished(&info) && limit == (long(info.size) + blksize - 1) / blksize)) {
        *out = std::move(ways.front());
        return checkEnd ? listsMore(census, header, limit, out) : 0;
    }
    for (FileBlocks& way : ways)
        if (const int rc = listsMore(census, header, limit, &way); rc != 0)
            return rc;
    FileBlocks first = ways.front();
    std::vector<FileBlocks> whole;
    for (FileBlocks& way : ways)
        if (way.listed == limit && !way.more && listedInOrder(census, header, way))
            whole.push_back(std::move(way));
    return chooseReading(census, {info.size, info.cksum, complete}, whole, std::move(first), out);
}

} // namespace flashfs
