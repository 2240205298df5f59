// The card's files: a header block with the directory record and the
// first index slots, index continuation blocks and data blocks found by
// their sequence numbers; writing through a block-sized buffer, reading
// with the check word compared at the end (FlashFsDelete.cpp deletes).
#include "machine/card/FlashFs.h"

#include "machine/card/CardLink.h"
#include "machine/card/FlashFsCard.h"

#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace flashfs;

int flash_stat(int address, file_info* info)
{
    unsigned char h[kHeaderImage];
    if (!mounted || !inFs(address) || readBytes(address, h, kHeaderImage) != 0)
        return FLASH_FAIL(FLASH_EINVAL);
    std::memcpy(info->name, h, 32);
    info->time = get32(h + 32);
    info->type = char(h[36]);
    info->cksum = get32(h + 56);
    info->size = get32(h + 60);
    return 0;
}

int flash_create(const file_info* info, file_handle* fh)
{
    if (!mounted)
        return FLASH_FAIL(FLASH_EINVAL);
    unsigned char h[kHeaderImage];
    std::memset(h, 0xFF, sizeof h);
    std::memset(h, 0, 32);
    std::memcpy(h, info->name, strnlen(info->name, 32));
    put32(h + 32, info->time);
    h[36] = std::uint8_t(info->type);
    int at = 0;
    const int rc = newBlock(FLASH_BLK_HEADER, h, kHeaderImage, &at, nullptr);
    if (rc != 0)
        return rc;
    *fh = file_handle();
    fh->mode = 1;
    fh->hdr = at;
    fh->slot = at + 64;
    holdSector(fh, 0, at);
    holdSector(fh, 1, at);
    return 0;
}

namespace {

// Blocks a failed flush allocated that the file's index does not reach (a
// slot whose write did not take, an index block listing nothing yet) are
// freed: the delete that follows goes by the index only, and would keep
// them for ever. The write fails with `rc` either way.
int unlisted(int rc, int block, int freshIndex = 0)
{
    for (const int address : {block, freshIndex})
        if (address != 0 && freeBlock(address) != 0)
            qDebug("flash_write: could not free the unlisted block at %#x", address);
    return rc;
}

int flush(file_handle* fh)
{
    int n = fh->pos;
    if (n == 0)
        return 0;
    const int data = n;
    if (n & 1)
        fh->buffer[n++] = char(0xFF);
    int rc;
    if (fh->cur != 0 && fh->left >= n) {
        rc = flash_put(fh->cur + (blksize - fh->left), fh->buffer, n);
        if (rc != 0)
            return rc;
        fh->left -= n;
    } else {
        const int slotBase = sectorStart(sectorOf(fh->slot)) + blockOf(fh->slot) * blksize;
        int idx = 0;
        if (fh->slot - slotBase == blksize - 4) {
            std::uint32_t seq = 0;
            if ((rc = newBlock(FLASH_BLK_INDEX, nullptr, 0, &idx, &seq)) != 0)
                return rc;
            unsigned char s[4];
            put32(s, seq);
            if ((rc = flash_put(fh->slot, s, 4)) != 0)
                return unlisted(rc, idx);
            fh->slot = idx;
            holdSector(fh, 1, idx);
        }
        int blk = 0;
        std::uint32_t seq = 0;
        if ((rc = newBlock(FLASH_BLK_DATA, fh->buffer, n, &blk, &seq)) != 0)
            return unlisted(rc, 0, idx);
        unsigned char s[4];
        put32(s, seq);
        if ((rc = flash_put(fh->slot, s, 4)) != 0)
            return unlisted(rc, blk, idx);
        fh->slot += 4;
        fh->cur = blk;
        fh->left = blksize - n;
        holdSector(fh, 2, blk);
    }
    fh->cksum = flash_checkword(reinterpret_cast<unsigned char*>(fh->buffer), n, fh->cksum);
    fh->size += std::uint32_t(data);
    fh->pos = 0;
    return 0;
}

// A file whose data could not all be written must not stay on the card as a
// valid file: it is deleted, and the handle keeps the failure.
int failWrite(file_handle* fh, int rc)
{
    if (fh->error == 0) {
        fh->error = rc;
        const int hdr = fh->hdr;
        releaseAll(fh);
        // Only the blocks this handle listed: a slot whose write did not
        // take may name a block of another file.
        if (hdr != 0 && deleteFile(hdr, (long(fh->size) + blksize - 1) / blksize) != 0)
            qDebug("flash_write: could not delete the unfinished file at %#x", hdr);
    }
    return fh->error;
}

// The block of this type and number a read of the file takes: the holder
// picked when the file was opened where the number is repeated on the card,
// else the one a search finds.
int locate(const file_handle* fh, int type, std::uint32_t seq, int* at)
{
    for (int i = 0; i < fh->npicks; ++i)
        if (fh->picks[i].seq == seq && fh->picks[i].type == type)
            return findPicked(fh->picks[i], at);
    *at = 0;
    return flash_find(at, type, seq, 0);
}

int fill(file_handle* fh)
{
    for (int hops = 0; hops < 4096; ++hops) {
        unsigned char s[4];
        int rc = readBytes(fh->slot, s, 4);
        if (rc != 0)
            return rc;
        const std::uint32_t seq = get32(s);
        if (seq == 0 || seq == kNone)
            return FLASH_FAIL(FLASH_EOF);
        const int slotBase = sectorStart(sectorOf(fh->slot)) + blockOf(fh->slot) * blksize;
        int at = 0;
        if (fh->slot - slotBase != blksize - 4) {
            if ((rc = locate(fh, FLASH_BLK_DATA, seq, &at)) != 0)
                return rc;
            fh->cur = at;
            fh->left = blksize;
            fh->slot += 4;
            holdSector(fh, 2, at);
            return 0;
        }
        if ((rc = locate(fh, FLASH_BLK_INDEX, seq, &at)) != 0)
            return rc;
        fh->slot = at;
        holdSector(fh, 1, at);
    }
    return FLASH_FAIL(FLASH_EDATA);
}

// Folds bytes read into the running check word, 16-bit words across reads.
void foldRead(file_handle* fh, const unsigned char* p, int n)
{
    if (n > 0 && fh->half >= 0) {
        const unsigned char word[2] = {std::uint8_t(fh->half), p[0]};
        fh->cksum = flash_checkword(word, 2, fh->cksum);
        fh->half = -1;
        ++p;
        --n;
    }
    fh->cksum = flash_checkword(p, n & ~1, fh->cksum);
    if (n & 1)
        fh->half = p[n - 1];
}

// At the end of a file read in order: the pad byte of an odd size (0xFF)
// joins the last word, and the sum must be the one the header gives.
int verifyEnd(file_handle* fh)
{
    fh->verify = false;
    if (fh->half >= 0) {
        // The pad byte as the writer gave it: the card's byte there lies
        // past the size, where a cleared bit says nothing of the file.
        const unsigned char word[2] = {std::uint8_t(fh->half), 0xFF};
        fh->cksum = flash_checkword(word, 2, fh->cksum);
        fh->half = -1;
    }
    return fh->cksum == fh->expect ? 0 : FLASH_FAIL(FLASH_EDATA);
}

// Whether the blocks a file's index gives are the ones its size needs, as
// they were given out: exactly as many, listed in the order they were
// given out, a size no other the last block's bytes allow could stand for
// (a size a bit short leaves the file's own bytes past it), and told apart
// from any other holder of a repeated number, also from a block another
// file lost to a cleared bit. 0, or 9.
int holdsItsSize(const Census& census, int address, const file_info& info, const FileBlocks& blocks)
{
    const long need = (long(info.size) + blksize - 1) / blksize;
    if (blocks.ambiguous || blocks.listed != need || blocks.more || (info.size == 0 && info.cksum != 0)
        || !listedInOrder(census, address, blocks))
        return FLASH_FAIL(FLASH_EDATA);
    bool doubt = false;
    if (need > 0 && blocks.blocks.back() != 0) {
        if (const int rc = sizeInDoubt(blocks.blocks.back(), info.size, info.cksum, &doubt); rc != 0)
            return rc;
    }
    if (!doubt && !blocks.picks.empty()) {
        if (const int rc = mayBeBorrowed(census, address, blocks, &doubt); rc != 0)
            return rc;
    }
    return doubt ? FLASH_FAIL(FLASH_EDATA) : 0;
}

// The files of the card whose name is `name` (as a record holds it) and
// whose type is `type` (0: any): the finished ones, and the first
// unfinished one (0 when none is). Headers of one number are one file's:
// a compaction cut off leaves its copy beside the block it copied (a
// cleared bit in a name leaves the header's number as it was).
int namesakes(const Census& census, const char* name, int type, std::vector<int>* finished, int* unfinished)
{
    const size_t length = strnlen(name, 32);
    finished->clear();
    *unfinished = 0;
    std::vector<std::uint32_t> numbers;
    int at = 0;
    int rc;
    while ((rc = flash_dir(&at, 0)) == 0) {
        file_info info;
        if (flash_stat(at, &info) != 0 || (type != 0 && std::uint8_t(info.type) != type)
            || strnlen(info.name, 32) != length || std::memcmp(info.name, name, length) != 0)
            continue;
        const std::uint32_t number = census.headerNumber(at);
        if (flash_unfinished(&info)) {
            if (*unfinished == 0)
                *unfinished = at;
        } else if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
            numbers.push_back(number);
            finished->push_back(at);
        }
    }
    return rc == FLASH_EOF ? 0 : rc;
}

// Of several finished files of one name and type, the one the name means:
// the one that is not part deleted where all the others are (a replace
// writes the new file whole before it deletes the old, and a power cut
// can leave the old one part deleted beside it). 12 where the card does
// not tell which: two or more are not part deleted (a cleared bit in a
// name gives a file another's), or all are.
int wholeNamesake(const Census& census, const std::vector<int>& finished, int* address)
{
    *address = 0;
    for (const int at : finished) {
        bool part = false;
        if (const int rc = partDeleted(census, at, &part); rc != 0)
            return rc;
        if (part)
            continue;
        if (*address != 0)
            return FLASH_FAIL(FLASH_ESAMENAME);
        *address = at;
    }
    return *address == 0 ? FLASH_FAIL(FLASH_ESAMENAME) : 0;
}

} // namespace

int flash_open(int address, file_handle* fh)
{
    file_info info;
    if (!mounted || address == 0 || flash_stat(address, &info) != 0)
        return FLASH_FAIL(FLASH_EINVAL);
    // The size is checked against the card before anyone sizes a buffer by
    // it, and the index must list exactly the blocks it needs.
    if (flash_unfinished(&info))
        return FLASH_FAIL(FLASH_EDATA);
    const long need = (long(info.size) + blksize - 1) / blksize;
    Census census;
    FileBlocks blocks;
    if (const int rc = census.take(); rc != 0)
        return rc;
    // Another finished file of this name and type: only the file the name
    // means reads (12 where nothing tells which); a copy part deleted
    // beside it is no file of the name any more, and damaged.
    std::vector<int> namesake;
    int unfinished = 0;
    if (const int rc = namesakes(census, info.name, std::uint8_t(info.type), &namesake, &unfinished); rc != 0)
        return rc;
    if (namesake.size() > 1) {
        int owner = 0;
        if (const int rc = wholeNamesake(census, namesake, &owner); rc != 0)
            return rc;
        if (census.headerNumber(owner) != census.headerNumber(address))
            return FLASH_FAIL(FLASH_EDATA);
    }
    if (const int rc = followFile(census, address, need, true, &blocks); rc != 0)
        return rc;
    if (const int rc = holdsItsSize(census, address, info, blocks); rc != 0)
        return rc;
    *fh = file_handle();
    for (const file_pick& pick : blocks.picks)
        if (fh->npicks < file_handle::kMaxPicks)
            fh->picks[fh->npicks++] = pick;
    fh->mode = 0;
    fh->hdr = address;
    fh->slot = address + 64;
    fh->size = info.size;
    fh->expect = info.cksum;
    fh->verify = true;
    holdSector(fh, 0, address);
    holdSector(fh, 1, address);
    return 0;
}

int flash_read(file_handle* fh, char* buffer, int* length)
{
    if (fh->mode != 0 || *length < 0)
        return FLASH_FAIL(FLASH_EINVAL);
    const long remaining = long(fh->size) - fh->pos;
    int want = int(std::min<long>(*length, std::max<long>(remaining, 0)));
    int done = 0;
    while (done < want) {
        if (fh->left == 0) {
            int rc = fill(fh);
            if (rc != 0) {
                *length = done;
                // The size promised more: the file lost blocks.
                if (rc == FLASH_EOF)
                    rc = FLASH_FAIL(FLASH_EDATA);
                return rc;
            }
        }
        const int n = std::min(fh->left, want - done);
        auto* out = reinterpret_cast<unsigned char*>(buffer + done);
        const int rc = readBytes(fh->cur + (blksize - fh->left), out, n);
        if (rc != 0) {
            *length = done;
            return rc;
        }
        if (fh->verify)
            foldRead(fh, out, n);
        fh->left -= n;
        fh->pos += n;
        done += n;
    }
    *length = done;
    if (fh->verify && std::uint32_t(fh->pos) == fh->size)
        return verifyEnd(fh);
    return 0;
}

int flash_seek(file_handle* fh, int position)
{
    if (fh->mode != 0 || position < 0 || std::uint32_t(position) > fh->size)
        return FLASH_FAIL(FLASH_EINVAL);
    // Only a read in order from the start can check the whole file.
    fh->verify = position == 0;
    fh->cksum = 0;
    fh->half = -1;
    const int blockStart = fh->pos - (fh->left > 0 ? blksize - fh->left : 0);
    if (position < blockStart || (fh->left == 0 && position < fh->pos)) {
        fh->slot = fh->hdr + 64;
        fh->cur = 0;
        fh->left = 0;
        fh->pos = 0;
        holdSector(fh, 1, fh->hdr);
    }
    for (;;) {
        const int skip = position - fh->pos;
        if (skip <= fh->left) {
            fh->left -= skip;
            fh->pos = position;
            return 0;
        }
        fh->pos += fh->left;
        fh->left = 0;
        if (fh->pos == position)
            return 0;
        const int rc = fill(fh);
        if (rc != 0)
            return rc;
    }
}

int flash_write(file_handle* fh, const char* data, int length)
{
    if (fh->mode != 1 || length < 0)
        return FLASH_FAIL(FLASH_EINVAL);
    if (fh->error)
        return fh->error;
    while (length > 0) {
        if (fh->pos == int(sizeof fh->buffer)) {
            const int rc = flush(fh);
            if (rc != 0)
                return failWrite(fh, rc);
        }
        const int n = std::min(length, int(sizeof fh->buffer) - fh->pos);
        std::memcpy(fh->buffer + fh->pos, data, size_t(n));
        fh->pos += n;
        data += n;
        length -= n;
    }
    return 0;
}

int flash_close(file_handle* fh)
{
    if (fh->mode != 1) {
        releaseAll(fh);
        return 0;
    }
    if (fh->error)
        return fh->error;
    int rc = flush(fh);
    if (rc == 0) {
        // The check word first, then the size's low half and last its high
        // half: a size cut off part way keeps a high half of 0xFFFF, above
        // any card, so a file whose closing was cut off never passes for a
        // complete one of another length. The bytes are the same in the end.
        unsigned char word[4];
        put32(word, fh->cksum);
        rc = flash_put(fh->hdr + 56, word, 4);
        put32(word, fh->size);
        if (rc == 0)
            rc = flash_put(fh->hdr + 62, word + 2, 2);
        if (rc == 0)
            rc = flash_put(fh->hdr + 60, word, 2);
    }
    if (rc != 0)
        return failWrite(fh, rc);
    releaseAll(fh);
    fh->mode = 0;
    return 0;
}

int flash_tell(const file_handle* fh)
{
    return fh->mode == 1 ? int(fh->size) + fh->pos : fh->pos;
}

bool flash_unfinished(const file_info* info)
{
    if (!mounted)
        return info->size == kNone;
    const long capacity = long(nsec - topsec) * (blkcount - 1) * blksize;
    return long(info->size) > capacity;
}

int flash_findname(const char* name, int type, int* address)
{
    if (!mounted)
        return FLASH_FAIL(FLASH_EINVAL);
    Census census;
    if (const int rc = census.take(); rc != 0)
        return rc;
    std::vector<int> finished;
    int unfinished = 0;
    if (const int rc = namesakes(census, name, type, &finished, &unfinished); rc != 0)
        return rc;
    int at = finished.empty() ? unfinished : finished.front();
    if (finished.size() > 1) {
        if (const int rc = wholeNamesake(census, finished, &at); rc != 0)
            return rc;
    }
    if (at == 0)
        return FLASH_FAIL(FLASH_EOF);
    *address = at;
    return 0;
}

int flash_partdeleted(int address, bool* part)
{
    *part = false;
    if (!mounted || !inFs(address))
        return FLASH_FAIL(FLASH_EINVAL);
    Census census;
    if (const int rc = census.take(); rc != 0)
        return rc;
    const std::vector<int>& headers = census.headers();
    if (std::find(headers.begin(), headers.end(), address) == headers.end())
        return FLASH_FAIL(FLASH_EINVAL);
    return partDeleted(census, address, part);
}

int flash_cksum(int address, unsigned* sum)
{
    file_handle fh;
    int rc = flash_open(address, &fh);
    if (rc != 0)
        return rc;
    unsigned value = 0;
    long remaining = fh.size;
    while (remaining > 0) {
        rc = fill(&fh);
        if (rc != 0)
            break;
        const int n = int(std::min<long>(blksize, (remaining + 1) & ~1L));
        rc = FLS_cksum(fh.cur, n, &value);
        if (rc != 0) {
            rc = FLASH_FAIL(FLASH_EIO);
            break;
        }
        remaining -= blksize;
    }
    releaseAll(&fh);
    if (rc == 0)
        *sum = value;
    return rc;
}
