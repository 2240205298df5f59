// Deleting a file: the blocks it holds are the ones a read of it follows,
// and of those only the ones no other file holds are freed. A stray bit in
// an index may make it name a block of another file; freeing that block
// would lose the other file, so the damaged file's claim on it is dropped
// instead (the block it named before the damage stays in use, listed by
// nothing: a block kept, never a file lost).
#include "machine/card/FlashFs.h"

#include "machine/card/FlashFsCard.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace flashfs {

namespace {

// What files are found by, read from the block tables once per delete:
// every header in use, and the index blocks in use by sequence number (the
// first in card order, the one flash_find gives).
struct Directory
{
    std::vector<int> headers;
    std::unordered_map<std::uint32_t, int> index;
};

int readDirectory(Directory* dir)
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
            if (entry[0] != 0x0F)
                continue;
            if (entry[5] == FLASH_BLK_HEADER)
                dir->headers.push_back(blockAddress(s, e));
            else if (entry[5] == FLASH_BLK_INDEX)
                dir->index.emplace(get32(entry + 1), blockAddress(s, e));
        }
    }
    return 0;
}

// Per index block (header first), the data sequence numbers it lists.
struct Holding
{
    std::vector<int> index;
    std::vector<std::vector<std::uint32_t>> data;
};

// The blocks a file holds are the ones a read of it follows: its index
// slots in order up to the first empty one, and once the file was closed no
// more than its size needs (`limit`). A number past them (a stray write)
// may name a block of another file. Only the slots that count are read.
int heldBlocks(int address, long limit, const Directory& dir, Holding* held)
{
    std::vector<unsigned char> listing;
    long listed = 0;
    for (int at = address;;) {
        // A chain that comes back lists nothing new.
        if (std::find(held->index.begin(), held->index.end(), at) != held->index.end())
            return 0;
        if (held->index.size() > 127)
            return FLASH_FAIL(FLASH_EIO);
        held->index.push_back(at);
        held->data.emplace_back();
        const int first = at == address ? 64 : 0;
        const long room = (blksize - 4 - first) / 4;
        const long want = std::min(room, limit - listed);
        // The number of the next index block counts only when the file
        // goes on past this block's slots.
        const bool more = limit - listed > room;
        const int bytes = int(want) * 4 + (more ? 4 : 0);
        if (bytes == 0)
            return 0;
        listing.resize(size_t(bytes));
        if (readBytes(at + first, listing.data(), bytes) != 0)
            return FLASH_FAIL(FLASH_EIO);
        for (long i = 0; i < want; ++i) {
            const std::uint32_t seq = get32(&listing[size_t(4 * i)]);
            if (seq == 0 || seq == kNone)
                return 0;
            held->data.back().push_back(seq);
            ++listed;
        }
        if (!more)
            return 0;
        const auto next = dir.index.find(get32(&listing[size_t(4 * room)]));
        if (next == dir.index.end())
            return 0;
        at = next->second;
    }
}

// The data blocks a directory record says a file holds at most; every slot
// up to the first empty one while its writing was never finished.
long blocksNeeded(const file_info& info)
{
    return flash_unfinished(&info) ? long(0x7FFFFFFF) : (long(info.size) + blksize - 1) / blksize;
}

// What the files other than the one at `address` hold: the sequence
// numbers of their data blocks, and the addresses of their headers and
// index blocks.
struct Claims
{
    std::unordered_set<std::uint32_t> data;
    std::unordered_set<int> blocks;
};

int othersHold(int address, const Directory& dir, Claims* claims)
{
    for (const int header : dir.headers) {
        if (header == address)
            continue;
        file_info info;
        if (flash_stat(header, &info) != 0)
            return FLASH_FAIL(FLASH_EIO);
        Holding held;
        if (const int rc = heldBlocks(header, blocksNeeded(info), dir, &held); rc != 0)
            return rc;
        claims->blocks.insert(held.index.begin(), held.index.end());
        for (const auto& listed : held.data)
            claims->data.insert(listed.begin(), listed.end());
    }
    return 0;
}

} // namespace

int deleteFile(int address, long limit)
{
    Directory dir;
    if (const int rc = readDirectory(&dir); rc != 0)
        return rc;
    // Only a file's header in use: any other block's bytes would be taken
    // for an index.
    if (std::find(dir.headers.begin(), dir.headers.end(), address) == dir.headers.end())
        return FLASH_FAIL(FLASH_EINVAL);
    Holding held;
    if (const int rc = heldBlocks(address, limit, dir, &held); rc != 0)
        return rc;
    Claims others;
    if (const int rc = othersHold(address, dir, &others); rc != 0)
        return rc;
    // From the end backwards: a delete cut off leaves a file that no longer
    // reads whole, never blocks listed by nothing.
    int hint = 0;
    for (size_t i = held.index.size(); i-- > 0;) {
        for (auto seq = held.data[i].rbegin(); seq != held.data[i].rend(); ++seq) {
            if (others.data.count(*seq) != 0)
                continue; // another file's block
            int at = hint;
            if (flash_find(&at, FLASH_BLK_DATA, *seq, 1) != 0)
                continue; // already gone
            hint = at;
            if (const int rc = freeBlock(at); rc != 0)
                return rc;
        }
        if (others.blocks.count(held.index[i]) != 0)
            continue;
        if (const int rc = freeBlock(held.index[i]); rc != 0)
            return rc;
    }
    return 0;
}

} // namespace flashfs

int flash_delete(int address)
{
    using namespace flashfs;
    file_info info;
    if (!mounted || !inFs(address) || flash_stat(address, &info) != 0)
        return FLASH_FAIL(FLASH_EINVAL);
    return deleteFile(address, blocksNeeded(info));
}
