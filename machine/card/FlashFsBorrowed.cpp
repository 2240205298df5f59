// Evidence that a block a file takes for a repeated number is another
// file's. A cleared bit in a block's entry makes it repeat the number of
// another file's block, and the file's check word then chooses between the
// holders. Under one fault the file's own block is among them, intact; a
// second cleared bit in that block can leave the other file's block the
// only one the check word takes, and the file would read whole with the
// other file's bytes. The first bit leaves a trace: the other file lists a
// number no block holds any more, one bit set above the repeated one, and
// the borrowed block gives that file its check word in that place.
#include "machine/card/FlashFsCard.h"

#include "machine/card/FlashFs.h"

#include <algorithm>
#include <bit>

namespace flashfs {

namespace {

// A repeated data number of a file, and the block the file takes for it.
struct TakenBlock
{
    std::uint32_t seq = 0;
    int at = 0;
};

std::vector<TakenBlock> takenForRepeated(const Census& census, const FileBlocks& blocks)
{
    std::vector<TakenBlock> taken;
    size_t k = 0;
    for (const auto& listed : blocks.data)
        for (const std::uint32_t seq : listed) {
            const int at = k < blocks.blocks.size() ? blocks.blocks[k] : 0;
            ++k;
            if (at != 0 && census.holders(FLASH_BLK_DATA, seq).size() > 1)
                taken.push_back({seq, at});
        }
    return taken;
}

// Whether `lost` could have become `seq` by one cleared bit.
bool oneBitAbove(std::uint32_t lost, std::uint32_t seq)
{
    return lost != seq && (lost & seq) == seq && std::popcount(lost ^ seq) == 1;
}

// Another file's blocks as a read of it takes them, with the block at
// `at` in place of its data block `place`: whether they give its check
// word. A block of it not found leaves nothing to judge by (false).
int givesCheckWord(const file_info& info, const std::vector<int>& blocks, size_t place, int at, bool* gives)
{
    *gives = false;
    std::vector<unsigned char> bytes(info.size);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int from = i == place ? at : blocks[i];
        const long start = long(i) * blksize;
        const int n = int(std::min<long>(blksize, long(info.size) - start));
        if (from == 0)
            return 0;
        if (n > 0 && readBytes(from, bytes.data() + start, n) != 0)
            return FLASH_FAIL(FLASH_EIO);
    }
    if (info.size & 1)
        bytes.push_back(0xFF); // the pad byte, as written
    *gives = flash_checkword(bytes.data(), int(bytes.size())) == info.cksum;
    return 0;
}

// Whether the block taken for `taken.seq` is the one holder of it that
// gives the other file (header `other`) its check word in place `place`.
int onlyTakenFits(const Census& census, const file_info& info, const FileBlocks& theirs, size_t place,
                  const TakenBlock& taken, bool* fits)
{
    *fits = false;
    bool gives = false;
    if (const int rc = givesCheckWord(info, theirs.blocks, place, taken.at, &gives); rc != 0 || !gives)
        return rc;
    std::vector<int> kinds;
    if (const int rc = distinctBlocks(census.holders(FLASH_BLK_DATA, taken.seq), blksize, &kinds); rc != 0)
        return rc;
    for (const int at : kinds) {
        if (at == taken.at)
            continue;
        if (const int rc = givesCheckWord(info, theirs.blocks, place, at, &gives); rc != 0 || gives)
            return rc;
    }
    *fits = true;
    return 0;
}

} // namespace

int mayBeBorrowed(const Census& census, int header, const FileBlocks& blocks, bool* borrowed)
{
    *borrowed = false;
    const std::vector<TakenBlock> taken = takenForRepeated(census, blocks);
    if (taken.empty())
        return 0;
    for (const int other : census.headers()) {
        file_info info;
        if (other == header || flash_stat(other, &info) != 0 || flash_unfinished(&info))
            continue;
        const long need = (long(info.size) + blksize - 1) / blksize;
        FileBlocks theirs;
        if (const int rc = followFile(census, other, need, false, &theirs); rc != 0)
            return rc;
        if (theirs.listed != need)
            continue;
        size_t place = 0;
        for (const auto& listed : theirs.data)
            for (const std::uint32_t lost : listed) {
                const size_t i = place++;
                if (!census.holders(FLASH_BLK_DATA, lost).empty() || i >= theirs.blocks.size())
                    continue;
                for (const TakenBlock& t : taken) {
                    if (!oneBitAbove(lost, t.seq))
                        continue;
                    if (const int rc = onlyTakenFits(census, info, theirs, i, t, borrowed); rc != 0 || *borrowed)
                        return rc;
                }
            }
    }
    return 0;
}

} // namespace flashfs
