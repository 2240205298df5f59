// Mounting the card's file system: the geometry, the scan that rebuilds the
// block counts and the write position (and mends what a cut-off compaction
// left), formatting, the free space, and finding blocks by type and
// sequence number.
#include "machine/card/FlashFs.h"

#include "machine/card/CardLink.h"
#include "machine/card/FlashFsCard.h"

#include <QtDebug>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

using namespace flashfs;

namespace {

bool checkGeometry()
{
    sectorsize = FLS_sectorsize;
    if (sectorsize <= 0 || FLS_totalsize <= 0 || FLS_totalsize % sectorsize != 0)
        return false;
    nsec = FLS_totalsize / sectorsize;
    topsec = (kFirmwareArea + sectorsize - 1) / sectorsize;
    return topsec > 0 && topsec < nsec;
}

void sizeBlocks()
{
    blksize = 1024;
    for (;;) {
        hdrsize = (sectorsize / blksize) * 6 + 128;
        if (blksize >= hdrsize || blksize >= sectorsize)
            break;
        blksize *= 2;
    }
    blkcount = std::max(1, sectorsize / blksize);
}

// What mount and format share: a fresh link to the programmer, a geometry
// the file system can use, the block sizes and clear counts. On failure the
// link is closed again.
int openCard()
{
    flash_unmount();
    if (FLS_init(mountflags) != 0)
        return FLASH_FAIL(FLASH_EINIT);
    if (!checkGeometry()) {
        FLS_close();
        return FLASH_FAIL(FLASH_EIO);
    }
    if (nsec > kMaxSectors) {
        FLS_close();
        return FLASH_FAIL(FLASH_ENOMEM);
    }
    std::memset(salloc, 0, sizeof salloc);
    std::memset(srefcnt, 0, sizeof srefcnt);
    sizeBlocks();
    return 0;
}

// The block at the chosen write position must be erased: a write cut off by
// a power loss leaves data in a block whose entry was never written.
int repairWritePosition()
{
    while (writesec != 0 && writeblk < blkcount) {
        std::vector<unsigned char> block(static_cast<size_t>(blksize));
        int rc = readBytes(blockAddress(writesec, writeblk), block.data(), blksize);
        if (rc != 0)
            return rc;
        if (std::all_of(block.begin(), block.end(), [](unsigned char c) { return c == 0xFF; }))
            return 0;
        qDebug("flash_mount: block %d of sector %d holds data without an entry; skipped", writeblk, writesec);
        static const unsigned char dead[2] = {0, 0};
        if ((rc = flash_put(entryAddress(writesec, writeblk), dead, 2)) != 0)
            return rc;
        if (++writeblk >= blkcount)
            writesec = 0;
    }
    return 0;
}

// The number of data blocks a new file can still be given. A sum of free
// blocks over-promises: blocks deleted in the write sector, and in every
// sector the new file comes to hold, stay lost to it, since compaction never
// takes a sector an open file holds. So the allocation of a new file is
// played on the block counts alone: its header, then data blocks with index
// continuation blocks where the index needs them, each from the write
// sector, compacting as the allocator would (the victim with the fewest
// blocks in use among the sectors no open file holds) until it cannot.
long fittingDataBlocks()
{
    std::vector<int> used(salloc, salloc + kMaxSectors);
    std::vector<int> held(srefcnt, srefcnt + kMaxSectors);
    int ws = writesec, wb = writeblk, spare = freesec;
    int holds[3] = {-1, -1, -1}; // header, index, data
    auto hold = [&](int which, int s) {
        if (holds[which] >= 0)
            --held[size_t(holds[which])];
        holds[which] = s;
        ++held[size_t(s)];
    };
    // The victims in the order compaction takes them: fewest blocks in use
    // first, the first sector on ties. A sector this new file was written
    // into ends with every block in use, so it is never a victim again, and
    // one the file holds stays held: the walk never goes back.
    std::vector<int> order;
    for (int s = topsec; s < nsec; ++s)
        order.push_back(s);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return used[size_t(a)] < used[size_t(b)]; });
    std::vector<char> touched(size_t(kMaxSectors), 0);
    size_t next = 0;
    auto take = [&]() -> int {
        if (ws == 0) {
            if (spare == 0)
                return -1;
            touched[size_t(spare)] = 1;
            int victim = -1;
            while (next < order.size() && victim < 0) {
                const int s = order[next++];
                if (s != spare && held[size_t(s)] == 0 && !touched[size_t(s)])
                    victim = s;
            }
            if (victim < 0 || used[size_t(victim)] > blkcount - 4)
                return -1;
            ws = spare;
            wb = used[size_t(victim)] + 1;
            used[size_t(spare)] = used[size_t(victim)];
            used[size_t(victim)] = 0;
            spare = victim;
        }
        const int s = ws;
        ++used[size_t(s)];
        if (++wb >= blkcount)
            ws = 0;
        return s;
    };
    const int header = take();
    if (header < 0)
        return 0;
    hold(0, header);
    hold(1, header);
    const long headerSlots = (blksize - kHeaderImage) / 4;
    const long indexSlots = (blksize - 4) / 4;
    long room = headerSlots;
    long blocks = 0;
    for (;;) {
        if (room == 0) {
            const int s = take();
            if (s < 0)
                break;
            hold(1, s);
            room = indexSlots;
        }
        const int s = take();
        if (s < 0)
            break;
        hold(2, s);
        --room;
        ++blocks;
    }
    return blocks;
}

} // namespace

std::uint32_t flash_checkword(const unsigned char* data, int length, std::uint32_t seed)
{
    return FLS_checkWords(data, length, seed);
}

int flash_scan(FlashScanObserver observer, void* ctx)
{
    freesec = writesec = writeblk = 0;
    nextseq = 1;
    std::unordered_map<std::uint32_t, int> owner;
    std::vector<std::pair<int, int>> duplicates;
    std::vector<int> used(size_t(nsec), 0);
    for (int s = topsec; s < nsec; ++s) {
        salloc[s] = 0;
        unsigned char st[2];
        if (readState(s, st) != 0) {
            if (observer)
                observer(ctx, FLASH_SCAN_UNREADABLE, s, 0, 0, 0);
            return FLASH_FAIL(FLASH_EIO);
        }
        if (isErasedState(st)) {
            if (freesec == 0)
                freesec = s;
            if (observer)
                observer(ctx, FLASH_SCAN_FREE_SECTOR, s, 0, 0, 0);
            continue;
        }
        if (!isValidState(st)) {
            if (observer)
                observer(ctx, FLASH_SCAN_UNKNOWN_HEADER, s, 0, std::uint32_t(st[0] << 8 | st[1]), 0);
            continue;
        }
        std::vector<unsigned char> table;
        if (readTable(s, table) != 0)
            return FLASH_FAIL(FLASH_EIO);
        int lastUsed = 0;
        for (int e = 1; e < blkcount; ++e) {
            const unsigned char* entry = &table[size_t(128 + 6 * e)];
            const std::uint32_t seq = get32(entry + 1);
            const int state = entry[0], type = entry[5];
            if (state == 0xFF && type == 0xFF) {
                if (seq != kNone) {
                    if (observer)
                        observer(ctx, FLASH_SCAN_FREE_WITH_SEQUENCE, s, e, seq, type);
                    return FLASH_FAIL(FLASH_ECORRUPT);
                }
                if (observer)
                    observer(ctx, FLASH_SCAN_FREE_BLOCK, s, e, 0, 0);
                continue;
            }
            lastUsed = e;
            if (state == 0x0F && (type == 0xF0 || type == 0xCC || type == 0xFC)) {
                ++salloc[s];
                ++used[size_t(s)];
                if (seq >= nextseq)
                    nextseq = seq + 1 == 0 ? 1 : seq + 1;
                auto [it, fresh] = owner.emplace(seq, s);
                if (!fresh && it->second != s)
                    duplicates.emplace_back(it->second, s);
                if (observer)
                    observer(ctx, FLASH_SCAN_IN_USE, s, e, seq, type);
            } else if (state == 0x0F && type == 0xFF) {
                ++used[size_t(s)];
                if (observer)
                    observer(ctx, FLASH_SCAN_UNTYPED, s, e, seq, type);
            } else if (state == 0x00) {
                ++used[size_t(s)];
                if (observer)
                    observer(ctx, FLASH_SCAN_DELETED, s, e, seq, type);
            } else {
                if (observer)
                    observer(ctx, FLASH_SCAN_INVALID, s, e, std::uint32_t(state), type);
                return FLASH_FAIL(FLASH_ECORRUPT);
            }
        }
        const int nextBlock = lastUsed + 1;
        if (nextBlock < blkcount && (writesec == 0 || nextBlock < writeblk)) {
            writesec = s;
            writeblk = nextBlock;
        }
    }
    // A compaction cut off between validating the copy and retiring its source
    // leaves every block twice: retire the source (the sector with more
    // entries, as the copy is packed) and look again.
    if (!duplicates.empty() && !observer) {
        const auto [a, b] = duplicates.front();
        const int source = used[size_t(a)] >= used[size_t(b)] ? a : b;
        qDebug("flash_mount: sectors %d and %d hold the same blocks; retiring %d", a, b, source);
        static const unsigned char retired[2] = {0, 0};
        if (flash_put(sectorStart(source), retired, 2) != 0)
            return FLASH_FAIL(FLASH_EDAMAGED);
        return flash_scan(observer, ctx);
    }
    // A compaction cut off after its copy was made valid but before its
    // victim was retired leaves no spare when the victim held no block in
    // use (no block is there twice to tell it). Without a spare no compaction
    // can run again, so retire a sector holding nothing in use (the one with
    // the most entries spent) and look again.
    if (freesec == 0 && !observer) {
        int pick = -1;
        for (int s = topsec; s < nsec; ++s)
            if (salloc[s] == 0 && (pick < 0 || used[size_t(s)] > used[size_t(pick)]))
                pick = s;
        if (pick >= 0) {
            qDebug("flash_mount: no spare sector; retiring sector %d, which holds no block in use", pick);
            // A sector that cannot be written stays: the card still reads.
            static const unsigned char retired[2] = {0, 0};
            if (flash_put(sectorStart(pick), retired, 2) == 0)
                return flash_scan(observer, ctx);
            qDebug("flash_mount: sector %d could not be retired", pick);
        }
    }
    return 0;
}

int flash_mount()
{
    int rc = openCard();
    if (rc != 0)
        return rc;
    rc = flash_scan();
    if (rc == 0)
        rc = repairWritePosition();
    if (rc != 0) {
        FLS_close();
        return rc;
    }
    mounted = true;
    return 0;
}

int flash_unmount()
{
    FLS_close();
    mounted = false;
    return 0;
}

bool flash_mounted()
{
    return mounted;
}

int flash_format(const void* p)
{
    int rc = openCard();
    if (rc != 0)
        return rc;
    for (int s = topsec; s < nsec && rc == 0; ++s) {
        unsigned char st[2];
        const bool readable = readState(s, st) == 0;
        if (!p || !readable) {
            rc = eraseSector(s);
        } else if (st[0] != 0xFF || st[1] != 0xFF) {
            static const unsigned char retired[2] = {0, 0};
            if (flash_put(sectorStart(s), retired, 2) != 0)
                rc = eraseSector(s);
        }
        salloc[s] = 0;
    }
    FLS_close();
    mounted = false;
    return rc;
}

int flash_freespace()
{
    if (!mounted)
        return 0;
    return int(std::min<long>(fittingDataBlocks() * blksize, 0x7FFFFFFF));
}

int flash_find(int* address, int type, std::uint32_t sequence, int backward)
{
    if (!mounted)
        return FLASH_FAIL(FLASH_EINVAL);
    const int perSector = blkcount - 1;
    const long total = long(nsec - topsec) * perSector;
    if (total <= 0)
        return FLASH_FAIL(FLASH_EOF);
    auto posOf = [&](int s, int b) { return long(s - topsec) * perSector + (b - 1); };
    long start;
    long count;
    if (inFs(*address) && blockOf(*address) >= 1) {
        const long here = posOf(sectorOf(*address), blockOf(*address));
        if (sequence != 0) {
            start = backward ? here - 1 : here + 1;
            count = total;
        } else {
            start = backward ? here - 1 : here + 1;
            count = backward ? here : total - here - 1;
        }
    } else {
        start = backward ? total - 1 : 0;
        count = total;
    }
    int loaded = -1;
    std::vector<unsigned char> table;
    bool valid = false;
    for (long k = 0; k < count; ++k) {
        long pos = backward ? start - k : start + k;
        pos = ((pos % total) + total) % total;
        const int s = topsec + int(pos / perSector);
        const int b = int(pos % perSector) + 1;
        if (salloc[s] == 0)
            continue;
        if (s != loaded) {
            loaded = s;
            unsigned char st[2];
            if (readState(s, st) != 0)
                return FLASH_FAIL(FLASH_EIO);
            valid = isValidState(st);
            if (valid && readTable(s, table) != 0)
                return FLASH_FAIL(FLASH_EIO);
        }
        if (!valid)
            continue;
        const unsigned char* entry = &table[size_t(128 + 6 * b)];
        if (entry[0] != 0x0F)
            continue;
        const int t = entry[5];
        if (type == 0 ? !(t == 0xF0 || t == 0xCC || t == 0xFC) : t != type)
            continue;
        if (sequence != 0 && get32(entry + 1) != sequence)
            continue;
        *address = blockAddress(s, b);
        return 0;
    }
    return FLASH_FAIL(FLASH_EOF);
}

int flash_dir(int* address, int backward)
{
    return flash_find(address, FLASH_BLK_HEADER, 0, backward);
}

const char* flash_errstr(int code)
{
    static const char* const texts[] = {nullptr,
                                        "I/O Error",
                                        "Flash corrupted or not formatted",
                                        "Out of memory (RAM)",
                                        "Flash is damaged or cannot be written",
                                        "Flash card is full",
                                        "End-Of-File",
                                        "Invalid argument",
                                        "Could not initialize flash device",
                                        "File data invalid or corrupted",
                                        "Encoding failure",
                                        "Version mismatch"};
    if (code >= 1 && code <= 11)
        return texts[code];
    static char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Error %d", code);
    return buffer;
}

int flash_errline()
{
    return errline;
}

int flash_setmountflags(int flags)
{
    const int old = mountflags;
    mountflags = flags;
    return old;
}

FlashGeometry flash_geometry()
{
    return {nsec, topsec, blksize, blkcount, hdrsize, freesec, writesec, writeblk, nextseq};
}

int flash_blocksinuse(int sector)
{
    return sector >= 0 && sector < kMaxSectors ? salloc[sector] : 0;
}

void flash_reset()
{
    FLS_close();
    mountflags = 0;
    mounted = false;
    nsec = topsec = blksize = blkcount = hdrsize = sectorsize = 0;
    freesec = writesec = writeblk = 0;
    nextseq = 1;
    std::memset(salloc, 0, sizeof salloc);
    std::memset(srefcnt, 0, sizeof srefcnt);
    errline = 0;
}
