// Deleting a file: the blocks it holds are the ones a read of it follows,
// and of those only the ones no other file holds are freed. A stray bit in
// an index may make it name a block of another file; freeing that block
// would lose the other file, so the damaged file's claim on it is dropped
// instead (the block it named before the damage stays in use, listed by
// nothing: a block kept, never a file lost).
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

} // namespace flashfs

int flash_delete(int address)
{
    using namespace flashfs;
    file_info info;
    if (!mounted || !inFs(address) || flash_stat(address, &info) != 0)
        return FLASH_FAIL(FLASH_EINVAL);
    return deleteFile(address, blocksNeeded(info));
}
