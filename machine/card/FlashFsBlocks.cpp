// Reading, writing and allocating the card's blocks: the raw reads and
// writes, the sector references of open files, and compaction, which moves
// a sector's blocks in use into the spare one when the write sector is used
// up.
#include "machine/card/FlashFsCard.h"

#include "machine/card/CardLink.h"
#include "machine/card/FlashFs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace flashfs {

namespace {

void ref(int s)
{
    if (s >= 0 && s < kMaxSectors)
        ++srefcnt[s];
}

void unref(int s)
{
    if (s >= 0 && s < kMaxSectors && srefcnt[s] > 0)
        --srefcnt[s];
}

} // namespace

namespace {

// Reads n card bytes in pieces the link gives through `ref`.
int readWith(const char* (*ref)(int, int*), int address, unsigned char* out, int n)
{
    while (n > 0) {
        int len = std::min(n, 4096);
        const char* p = ref(address, &len);
        if (!p || len <= 0)
            return FLASH_FAIL(FLASH_EIO);
        std::memcpy(out, p, size_t(len));
        out += len;
        address += len;
        n -= len;
    }
    return 0;
}

// Whether the card holds the bytes just written there, read back from the
// card itself: flash only clears bits, so a byte that was already partly
// programmed (a stray write, a worn cell) keeps the bits it lost, and the
// link's mirror would still show what was sent.
int verifyOnCard(int address, const char* data, int n)
{
    std::vector<unsigned char> back(static_cast<size_t>(n));
    if (readCard(address, back.data(), n) != 0)
        return FLASH_FAIL(FLASH_EIO);
    return std::memcmp(back.data(), data, size_t(n)) == 0 ? 0 : FLASH_FAIL(FLASH_EDAMAGED);
}

} // namespace

int readBytes(int address, unsigned char* out, int n)
{
    return readWith(&FLS_ref, address, out, n);
}

int readCard(int address, unsigned char* out, int n)
{
    return readWith(&FLS_refCard, address, out, n);
}

int checkErased(int address, int n)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    if (readCard(address, bytes.data(), n) != 0)
        return FLASH_FAIL(FLASH_EIO);
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char c) { return c == 0xFF; })
               ? 0
               : FLASH_FAIL(FLASH_EDAMAGED);
}

// What a failed write or copy says: the programmer's own refusal (a cell
// that would not program) is the card's damage; a broken or garbled
// exchange (the link's negative codes, an answer that does not fit) says
// nothing about the card and stays an I/O error.
namespace {
int writeFailure(int rc)
{
    return rc < 0 || rc == 5 ? FLASH_FAIL(FLASH_EIO) : FLASH_FAIL(FLASH_EDAMAGED);
}
} // namespace

int flash_put(int address, const void* data, int length)
{
    if (address < kFirmwareArea || (length & 1))
        return FLASH_FAIL(FLASH_EIO);
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        int n = std::min(length, 4096);
        const int rc = FLS_write(address, p, &n);
        if (rc != 0)
            return writeFailure(rc);
        if (n <= 0)
            return FLASH_FAIL(FLASH_EDAMAGED);
        if (const int bad = verifyOnCard(address, p, n); bad != 0)
            return bad;
        p += n;
        address += n;
        length -= n;
    }
    return 0;
}

int readState(int s, unsigned char st[2]) { return readBytes(sectorStart(s), st, 2); }

int readTable(int s, std::vector<unsigned char>& table)
{
    table.resize(size_t(128 + 6 * blkcount));
    return readBytes(sectorStart(s), table.data(), int(table.size()));
}

int eraseSector(int s)
{
    for (int attempt = 0; attempt < 2; ++attempt)
        if (FLS_erase(sectorStart(s)) == 0)
            return 0;
    return FLASH_FAIL(FLASH_EDAMAGED);
}

void holdSector(file_handle* fh, int which, int address)
{
    const int s = address > 0 ? sectorOf(address) : -1;
    if (fh->refs[which] == s)
        return;
    ref(s);
    unref(fh->refs[which]);
    fh->refs[which] = s;
}

void releaseAll(file_handle* fh)
{
    for (int& r : fh->refs) {
        unref(r);
        r = -1;
    }
}

namespace {

// Copies a block on the card into an erased one and reads the copy back
// from the card, byte for byte against its source. The programmer's check
// words of the two would not do: a copy that stayed erased (a worn block)
// has the check word of a block of zeros or of one byte value.
int copyBlock(int from, int to)
{
    if (const int rc = checkErased(to, blksize); rc != 0)
        return rc;
    std::vector<unsigned char> source(static_cast<size_t>(blksize));
    if (readBytes(from, source.data(), blksize) != 0)
        return FLASH_FAIL(FLASH_EIO);
    if (const int rc = FLS_copy(from, to, blksize); rc != 0)
        return writeFailure(rc);
    return verifyOnCard(to, reinterpret_cast<const char*>(source.data()), blksize);
}

// Marks an entry dead. Where the mark does not take (a worn cell), what the
// card holds there decides: an entry in any form but a block in use is
// passed over by the scan and may stay; one that reads as a block in use
// may not.
int markDead(int address)
{
    static const unsigned char dead[2] = {0, 0};
    if (flash_put(address, dead, 2) == 0)
        return 0;
    unsigned char entry[6];
    if (readCard(address, entry, 6) != 0)
        return FLASH_FAIL(FLASH_EIO);
    return isInUse(entry) ? FLASH_FAIL(FLASH_EDAMAGED) : 0;
}

// The sector compaction empties: the one with the fewest blocks in use
// that no open file holds. Never one whose state is unknown while its
// block table shows blocks in use: nothing proves it was given up, and its
// blocks, not copied, would be lost.
int chooseVictim(int* victim)
{
    for (;;) {
        *victim = -1;
        for (int s = topsec; s < nsec; ++s) {
            if (s == freesec || srefcnt[s] > 0 || skeep[s])
                continue;
            if (*victim < 0 || salloc[s] < salloc[*victim])
                *victim = s;
        }
        if (*victim < 0 || salloc[*victim] > blkcount - 4)
            return FLASH_FAIL(FLASH_EFULL);
        unsigned char st[2];
        if (readState(*victim, st) != 0)
            return FLASH_FAIL(FLASH_EIO);
        if (isValidState(st) || isErasedState(st))
            return 0;
        std::vector<unsigned char> table;
        if (readTable(*victim, table) != 0)
            return FLASH_FAIL(FLASH_EIO);
        if (!holdsBlocks(table, blkcount))
            return 0;
        skeep[*victim] = true;
    }
}

// Copies the victim's blocks in use into the spare, packed from block 1;
// *next receives the first block left free.
int copyInUse(int victim, int spare, int* next)
{
    std::vector<unsigned char> table;
    if (const int rc = readTable(victim, table); rc != 0)
        return rc;
    for (int e = 1; e < blkcount; ++e) {
        const unsigned char* entry = &table[size_t(128 + 6 * e)];
        if (!isInUse(entry))
            continue;
        int failures = 0;
        for (;;) {
            if (*next >= blkcount)
                return FLASH_FAIL(failures ? FLASH_EDAMAGED : FLASH_EIO);
            int r = copyBlock(blockAddress(victim, e), blockAddress(spare, *next));
            if (r == 0)
                r = flash_put(entryAddress(spare, *next), entry, 6);
            if (r == 0) {
                ++salloc[spare];
                ++*next;
                break;
            }
            // The spare is not valid yet: a mark that does not take only
            // ends this compaction, and the spare is erased before reuse.
            if (const int dead = markDead(entryAddress(spare, *next)); dead != 0)
                return dead;
            ++*next;
            if (r != FLASH_EDAMAGED || ++failures >= 3)
                return FLASH_FAIL(r);
        }
    }
    return 0;
}

int compact()
{
    if (freesec == 0)
        return FLASH_FAIL(FLASH_EIO);
    int victim = -1;
    if (const int rc = chooseVictim(&victim); rc != 0)
        return rc;

    const int spare = freesec;
    int rc = 0;
    // A spare is erased unless its state and table read erased: entries
    // left there would become valid with the copy.
    unsigned char st[2];
    if (readState(spare, st) != 0 || st[0] != 0xFF || st[1] != 0xFF
        || checkErased(sectorStart(spare), 128 + 6 * blkcount) != 0) {
        if ((rc = eraseSector(spare)) != 0) {
            salloc[spare] = 0;
            return rc;
        }
    }
    salloc[spare] = 0;
    static const unsigned char filling[2] = {0xF3, 0xFF};
    if ((rc = flash_put(sectorStart(spare), filling, 2)) != 0) {
        salloc[spare] = 0;
        return rc;
    }

    // A victim not valid holds no block in use (chooseVictim saw to it).
    int next = 1;
    if (readState(victim, st) != 0)
        rc = FLASH_FAIL(FLASH_EIO);
    else if (isValidState(st))
        rc = copyInUse(victim, spare, &next);
    if (rc != 0) {
        salloc[spare] = 0;
        return rc;
    }
    static const unsigned char valid[2] = {0xA3, 0x3A};
    static const unsigned char retired[2] = {0, 0};
    if ((rc = flash_put(sectorStart(spare), valid, 2)) != 0) {
        flash_put(sectorStart(spare), retired, 2);
    } else if ((rc = flash_put(sectorStart(victim), retired, 2)) != 0) {
        // The copy is valid and its source may be too: the card, read
        // again, tells what each now is (the source to be retired before
        // any change, or kept, never erased as the spare while it holds
        // the only copy).
    }
    if (rc != 0) {
        const int again = rescanCard();
        return again != 0 ? again : rc;
    }
    writesec = spare;
    writeblk = next;
    freesec = victim;
    salloc[victim] = 0;
    return 0;
}

} // namespace

int retirePending()
{
    static const unsigned char retired[2] = {0, 0};
    for (int s = topsec; s < nsec; ++s) {
        if (sretire[s] == kKeep)
            continue;
        // A spare that cannot be retired is erased when compaction takes
        // it; a compaction's source that cannot be retired stops every
        // change, since a block deleted in its copy would come back.
        if (flash_put(sectorStart(s), retired, 2) != 0 && sretire[s] == kCopySource) {
            unsigned char st[2];
            if (readCard(sectorStart(s), st, 2) != 0 || !isErasedState(st))
                return FLASH_FAIL(FLASH_EDAMAGED);
        }
        sretire[s] = kKeep;
    }
    return 0;
}

namespace {

// Sequence numbers are given out above the highest the card holds; once
// they run out, wrapping round would give out ones that blocks hold.
bool numbersLeft() { return nextseq != 0 && nextseq != kNone; }

} // namespace

int newBlock(int type, const void* data, int length, int* address, std::uint32_t* seqOut)
{
    if (!numbersLeft())
        return FLASH_FAIL(FLASH_ECORRUPT);
    int rc = retirePending();
    if (rc != 0)
        return rc;
    int fullSectors = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!numbersLeft())
            return FLASH_FAIL(FLASH_ECORRUPT);
        const std::uint32_t seq = nextseq++;
        // Find a free entry, compacting when the write sector is used up.
        int b = -1;
        for (;;) {
            if (writesec == 0) {
                if ((rc = compact()) != 0)
                    return rc;
            }
            std::vector<unsigned char> table;
            if ((rc = readTable(writesec, table)) != 0)
                return rc;
            for (int e = std::max(writeblk, 1); e < blkcount; ++e) {
                const auto entry = table.begin() + 128 + 6 * e;
                if (std::all_of(entry, entry + 6, [](unsigned char c) { return c == 0xFF; })) {
                    b = e;
                    break;
                }
            }
            if (b > 0)
                break;
            writesec = 0;
            if (++fullSectors >= 3)
                return FLASH_FAIL(FLASH_EDAMAGED);
        }
        writeblk = b;
        const int at = blockAddress(writesec, b);
        // The whole block must be erased before any of it is used: the later
        // writes of a data block land in its rest.
        rc = checkErased(at, blksize);
        if (rc == 0 && length > 0)
            rc = flash_put(at, data, std::min(length, blksize));
        if (rc == 0) {
            unsigned char entry[6];
            entry[0] = 0x0F;
            put32(entry + 1, seq);
            entry[5] = std::uint8_t(type);
            rc = flash_put(entryAddress(writesec, b), entry, 6);
        }
        if (rc == 0) {
            ++salloc[writesec];
            *address = at;
            if (seqOut)
                *seqOut = seq;
            ++writeblk;
            if (writeblk >= blkcount)
                writesec = 0;
            return 0;
        }
        if (const int dead = markDead(entryAddress(writesec, b)); dead != 0)
            return dead;
        ++writeblk;
        if (writeblk >= blkcount)
            writesec = 0;
        if (rc != FLASH_EDAMAGED)
            return rc;
    }
    return rc;
}

int freeBlock(int address)
{
    if (!inFs(address) || (address - sectorStart(sectorOf(address))) % blksize != 0 || blockOf(address) == 0)
        return FLASH_FAIL(FLASH_EIO);
    const int s = sectorOf(address);
    int rc = retirePending();
    if (rc == 0)
        rc = markDead(entryAddress(s, blockOf(address)));
    if (rc != 0)
        return rc;
    if (salloc[s] > 0)
        --salloc[s];
    return 0;
}

} // namespace flashfs
