// Deleting a file: the blocks it holds are the ones a read of it follows,
// and of those only the ones no other file holds are freed. A stray bit in
// an index may make it name a block of another file; freeing that block
// would lose the other file, so the damaged file's claim on it is dropped
// instead (the block it named before the damage stays in use, listed by
// nothing: a block kept, never a file lost). A delete cut off by the power
// leaves its file part deleted, which the card's bytes show (partDeleted).
#include "machine/card/FlashFs.h"

#include "machine/card/FlashFsCard.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace flashfs {

namespace {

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

int othersHold(int address, const Census& census, Claims* claims)
{
    for (const int header : census.headers()) {
        if (header == address)
            continue;
        file_info info;
        if (flash_stat(header, &info) != 0)
            return FLASH_FAIL(FLASH_EIO);
        FileBlocks held;
        if (const int rc = followFile(census, header, blocksNeeded(info), false, &held); rc != 0)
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
    Census census;
    if (const int rc = census.take(); rc != 0)
        return rc;
    // Only a file's header in use: any other block's bytes would be taken
    // for an index.
    const std::vector<int>& headers = census.headers();
    if (std::find(headers.begin(), headers.end(), address) == headers.end())
        return FLASH_FAIL(FLASH_EINVAL);
    FileBlocks held;
    if (const int rc = followFile(census, address, limit, false, &held); rc != 0)
        return rc;
    Claims others;
    if (const int rc = othersHold(address, census, &others); rc != 0)
        return rc;
    // From the end backwards: a delete cut off leaves a file that no longer
    // reads whole, never blocks listed by nothing.
    size_t block = held.blocks.size();
    for (size_t i = held.index.size(); i-- > 0;) {
        for (auto seq = held.data[i].rbegin(); seq != held.data[i].rend(); ++seq) {
            const int at = held.blocks[--block];
            if (at == 0 || others.data.count(*seq) != 0)
                continue; // already gone, or another file's block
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

namespace {

// The entries the card shows marked dead (state 0x00), by type and
// number, in every file-system sector whatever its state: a sector a
// compaction retired keeps its table until it is erased as the spare.
// The mark writes 00 00 over the state and the number's first byte, so
// a number is matched by its low three bytes (a mark cut off after its
// first byte leaves the whole number).
class DeadEntries
{
public:
    int take()
    {
        std::vector<unsigned char> table;
        for (int s = topsec; s < nsec; ++s) {
            if (readTable(s, table) != 0)
                return FLASH_FAIL(FLASH_EIO);
            for (int e = 1; e < blkcount; ++e) {
                const unsigned char* entry = &table[size_t(128 + 6 * e)];
                if (entry[0] == 0x00 && (entry[5] == FLASH_BLK_DATA || entry[5] == FLASH_BLK_INDEX))
                    m_marks.insert(key(entry[5], get32(entry + 1)));
            }
        }
        return 0;
    }

    bool freed(int type, std::uint32_t seq) const
    {
        return m_marks.count(key(type, seq)) != 0 || m_marks.count(key(type, seq & 0x00FFFFFFu)) != 0;
    }

private:
    static std::uint64_t key(int type, std::uint32_t seq) { return std::uint64_t(type) << 32 | seq; }
    std::unordered_set<std::uint64_t> m_marks;
};

// A number a file's index lists: a data block's, or an index block's.
struct Listed
{
    int type;
    std::uint32_t seq;
};

// What a file's index lists, in the order a read meets it, up to the
// blocks its size needs: data numbers, and the number of each index
// block the listing goes on in. The listing stops at an index block no
// block in use holds. *sound is false where it does not read as the
// index a finished file was given: a slot empty before the size's need,
// a number not larger than the one before (numbers are given out rising,
// and a cleared bit in a slot names a smaller one), an index number held
// by blocks of different bytes.
int listingOf(const Census& census, int header, long need, std::vector<Listed>* out, bool* sound)
{
    out->clear();
    *sound = false;
    std::uint32_t last = census.headerNumber(header);
    long listed = 0;
    const auto take = [&](int type, std::uint32_t seq) {
        if (seq == 0 || seq == kNone || seq <= last)
            return false;
        last = seq;
        out->push_back({type, seq});
        return true;
    };
    for (int at = header, hops = 0; hops < 128; ++hops) {
        const int first = at == header ? 64 : 0;
        const long room = (blksize - 4 - first) / 4;
        const long want = std::min(room, need - listed);
        const bool more = need - listed > room;
        std::vector<unsigned char> listing(static_cast<size_t>(4 * (want + (more ? 1 : 0))));
        if (!listing.empty() && readBytes(at + first, listing.data(), int(listing.size())) != 0)
            return FLASH_FAIL(FLASH_EIO);
        for (long i = 0; i < want; ++i, ++listed)
            if (!take(FLASH_BLK_DATA, get32(&listing[size_t(4 * i)])))
                return 0;
        if (!more) {
            *sound = true;
            return 0;
        }
        if (!take(FLASH_BLK_INDEX, get32(&listing[size_t(4 * want)])))
            return 0;
        // Holders of the same bytes (a compaction's copy) list the same.
        std::vector<int> held;
        if (const int rc = distinctBlocks(census.holders(FLASH_BLK_INDEX, out->back().seq), blksize, &held); rc != 0)
            return rc;
        if (held.size() > 1)
            return 0;
        if (held.empty()) {
            *sound = true;
            return 0;
        }
        at = held[0];
    }
    return 0;
}

} // namespace

int partDeleted(const Census& census, int header, bool* part)
{
    *part = false;
    file_info info;
    if (flash_stat(header, &info) != 0)
        return FLASH_FAIL(FLASH_EIO);
    const long need = (long(info.size) + blksize - 1) / blksize;
    if (flash_unfinished(&info) || need == 0)
        return 0;
    std::vector<Listed> listed;
    bool sound = false;
    if (const int rc = listingOf(census, header, need, &listed, &sound); rc != 0 || !sound)
        return rc;
    // A delete frees from the end backwards: the numbers no block holds
    // must be the last ones listed, and at least one.
    size_t kept = 0;
    while (kept < listed.size() && !census.holders(listed[kept].type, listed[kept].seq).empty())
        ++kept;
    if (kept == listed.size())
        return 0;
    for (size_t i = kept; i < listed.size(); ++i)
        if (!census.holders(listed[i].type, listed[i].seq).empty())
            return 0;
    DeadEntries dead;
    if (const int rc = dead.take(); rc != 0)
        return rc;
    for (size_t i = kept; i < listed.size(); ++i)
        if (!dead.freed(listed[i].type, listed[i].seq))
            return 0;
    *part = true;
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
