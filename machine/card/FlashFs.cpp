// Mounting the card's file system: the geometry, the scan that rebuilds the
// block counts and the write position (and decides how to mend what a
// cut-off compaction left; a mount itself writes nothing), formatting, the free space, and finding blocks by type and
// sequence number.
#include "machine/card/FlashFs.h"

#include "machine/card/CardLink.h"
#include "machine/card/FlashFsCard.h"

#include <QtDebug>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>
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
    std::memset(skeep, 0, sizeof skeep);
    std::memset(sretire, 0, sizeof sretire);
    sizeBlocks();
    return 0;
}

// The block at the chosen write position must be erased: a write cut off by
// a power loss leaves data in a block whose entry was never written. Such a
// block is passed over here only; the mount writes nothing, and the writes
// that follow start after it.
int repairWritePosition()
{
    while (writesec != 0 && writeblk < blkcount) {
        std::vector<unsigned char> block(static_cast<size_t>(blksize));
        const int rc = readBytes(blockAddress(writesec, writeblk), block.data(), blksize);
        if (rc != 0)
            return rc;
        if (std::all_of(block.begin(), block.end(), [](unsigned char c) { return c == 0xFF; }))
            return 0;
        qDebug("flash_mount: block %d of sector %d holds data without an entry; skipped", writeblk, writesec);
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
        if (!skeep[s])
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


// What a pass of the scan found besides the bookkeeping: the blocks in use
// of each valid sector, the entries each has spent, and the pairs of
// sectors where one sequence number is found in both.
struct InUse
{
    std::uint32_t seq;
    int type, block;
};

struct ScanFindings
{
    std::vector<std::vector<InUse>> blocks;
    std::vector<int> spent;
    std::set<std::pair<int, int>> shared;
};

void report(FlashScanObserver observer, void* ctx, int what, int s, int e, std::uint32_t value, int type)
{
    if (observer)
        observer(ctx, what, s, e, value, type);
}

// The entries of a valid sector; the last one spent. An entry in no known
// form (a worn cell kept a write and the dead mark after it from taking) is
// passed over as a dead one is: never used again, no reason to refuse the
// card.
int scanTable(int s, const std::vector<unsigned char>& table, FlashScanObserver observer, void* ctx,
              ScanFindings& found)
{
    int lastUsed = 0;
    for (int e = 1; e < blkcount; ++e) {
        const unsigned char* entry = &table[size_t(128 + 6 * e)];
        const std::uint32_t seq = get32(entry + 1);
        const int state = entry[0], type = entry[5];
        if (state == 0xFF && type == 0xFF && seq == kNone) {
            report(observer, ctx, FLASH_SCAN_FREE_BLOCK, s, e, 0, 0);
            continue;
        }
        lastUsed = e;
        ++found.spent[size_t(s)];
        if (isInUse(entry)) {
            ++salloc[s];
            // The number no block is given (kNone) starts nothing over.
            if (seq != kNone && seq >= nextseq)
                nextseq = seq + 1;
            found.blocks[size_t(s)].push_back({seq, type, e});
            report(observer, ctx, FLASH_SCAN_IN_USE, s, e, seq, type);
        } else if (state == 0xFF && type == 0xFF) {
            report(observer, ctx, FLASH_SCAN_FREE_WITH_SEQUENCE, s, e, seq, type);
        } else if (state == 0x0F && type == 0xFF) {
            report(observer, ctx, FLASH_SCAN_UNTYPED, s, e, seq, type);
        } else if (state == 0x00) {
            report(observer, ctx, FLASH_SCAN_DELETED, s, e, seq, type);
        } else {
            report(observer, ctx, FLASH_SCAN_INVALID, s, e, std::uint32_t(state), type);
        }
    }
    return lastUsed;
}

// A sector whose state does not say valid: the files its table shows stay
// hidden, and stay (a stray bit in the state is no proof the sector was
// given up), nor are their sequence numbers given out again (with the state
// mended, the files would find blocks of others).
void keepHidden(int s, const std::vector<unsigned char>& table)
{
    skeep[s] = holdsBlocks(table, blkcount);
    for (int e = 1; e < blkcount; ++e)
        if (const unsigned char* entry = &table[size_t(128 + 6 * e)]; isInUse(entry))
            if (const std::uint32_t seq = get32(entry + 1); seq != kNone)
                nextseq = std::max(nextseq, seq + 1);
}

// One pass over every sector: the block counts, the spare, the write
// position and the next sequence number, with the sectors a retirement is
// pending for taken as retired. Reads only.
int scanPass(FlashScanObserver observer, void* ctx, ScanFindings& found)
{
    freesec = writesec = writeblk = 0;
    nextseq = 1;
    found.blocks.assign(size_t(nsec), {});
    found.spent.assign(size_t(nsec), 0);
    found.shared.clear();
    std::unordered_map<std::uint32_t, int> owner;
    std::vector<unsigned char> table;
    for (int s = topsec; s < nsec; ++s) {
        salloc[s] = 0;
        skeep[s] = false;
        unsigned char st[2];
        if (readState(s, st) != 0) {
            report(observer, ctx, FLASH_SCAN_UNREADABLE, s, 0, 0, 0);
            return FLASH_FAIL(FLASH_EIO);
        }
        // A sector that reads as never written is free only when its table
        // is too: nothing but outside damage leaves blocks in use under an
        // erased state, and compaction would make them valid again beside
        // the new ones (their sequence numbers given out twice).
        const bool free = sretire[s] != kKeep || isErasedState(st);
        const bool blank = sretire[s] == kKeep && st[0] == 0xFF && st[1] == 0xFF;
        if ((!free || blank) && readTable(s, table) != 0)
            return FLASH_FAIL(FLASH_EIO);
        if (free && !(blank && holdsBlocks(table, blkcount))) {
            if (freesec == 0)
                freesec = s;
            report(observer, ctx, FLASH_SCAN_FREE_SECTOR, s, 0, 0, 0);
            continue;
        }
        if (!isValidState(st)) {
            keepHidden(s, table);
            report(observer, ctx, FLASH_SCAN_UNKNOWN_HEADER, s, 0, std::uint32_t(st[0] << 8 | st[1]), 0);
            continue;
        }
        const int nextBlock = scanTable(s, table, observer, ctx, found) + 1;
        for (const InUse& b : found.blocks[size_t(s)]) {
            const auto [it, fresh] = owner.emplace(b.seq, s);
            if (!fresh && it->second != s)
                found.shared.emplace(it->second, s);
        }
        if (nextBlock < blkcount && (writesec == 0 || nextBlock < writeblk)) {
            writesec = s;
            writeblk = nextBlock;
        }
    }
    return 0;
}

// Whether sector b holds exactly the blocks in use of sector a, with the
// same contents: what a compaction leaves when it is cut off after its copy
// was made valid and before its source was retired.
bool sameBlocks(int a, int b, const ScanFindings& found)
{
    std::vector<InUse> x = found.blocks[size_t(a)], y = found.blocks[size_t(b)];
    if (x.size() != y.size())
        return false;
    const auto order = [](const InUse& p, const InUse& q) { return std::tie(p.seq, p.type) < std::tie(q.seq, q.type); };
    std::sort(x.begin(), x.end(), order);
    std::sort(y.begin(), y.end(), order);
    std::vector<unsigned char> one(static_cast<size_t>(blksize)), two(static_cast<size_t>(blksize));
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].seq != y[i].seq || x[i].type != y[i].type)
            return false;
        if (readBytes(blockAddress(a, x[i].block), one.data(), blksize) != 0
            || readBytes(blockAddress(b, y[i].block), two.data(), blksize) != 0 || one != two)
            return false;
    }
    return true;
}

// Decides one retirement the next change of the card carries out; false
// when there is none to decide. Two sectors that share a sequence number
// are the two halves of a cut-off compaction only when each holds the
// other's blocks: then the source (the one with more entries spent, as the
// copy is packed) is retired. Anything else (one number repeated by a
// stray bit) retires nothing. A card left without a spare (a compaction
// cut off after its copy was made valid, when its source held nothing in
// use) gives back a sector that holds no block in use.
bool decideRetirement(const ScanFindings& found)
{
    for (const auto& [a, b] : found.shared) {
        if (!sameBlocks(a, b, found)) {
            qDebug("flash_mount: sectors %d and %d share a sequence number but not their blocks; both kept", a, b);
            continue;
        }
        const int source = found.spent[size_t(a)] >= found.spent[size_t(b)] ? a : b;
        qDebug("flash_mount: sectors %d and %d hold the same blocks; %d is retired at the next change", a, b, source);
        sretire[source] = kCopySource;
        return true;
    }
    if (freesec != 0)
        return false;
    int pick = -1;
    for (int s = topsec; s < nsec; ++s)
        if (salloc[s] == 0 && !skeep[s] && (pick < 0 || found.spent[size_t(s)] > found.spent[size_t(pick)]))
            pick = s;
    if (pick < 0)
        return false;
    qDebug("flash_mount: no spare sector; sector %d, which holds no block in use, is the spare", pick);
    sretire[pick] = kLostSpare;
    return true;
}

} // namespace

std::uint32_t flash_checkword(const unsigned char* data, int length, std::uint32_t seed)
{
    return FLS_checkWords(data, length, seed);
}

int flash_scan(FlashScanObserver observer, void* ctx)
{
    std::memset(sretire, 0, sizeof sretire);
    ScanFindings found;
    int rc = scanPass(observer, ctx, found);
    // Each decision retires one sector more; a pass sees what follows.
    for (int round = 0; rc == 0 && round < nsec && decideRetirement(found); ++round)
        rc = scanPass(nullptr, nullptr, found);
    return rc;
}

int flashfs::rescanCard()
{
    int rc = flash_scan();
    if (rc == 0)
        rc = repairWritePosition();
    return rc;
}

int flash_mount()
{
    int rc = openCard();
    if (rc != 0)
        return rc;
    rc = rescanCard();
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
        } else if (st[0] != 0xFF || st[1] != 0xFF || checkErased(sectorStart(s), 128 + 6 * blkcount) != 0) {
            // A table under an erased state is retired too: the mount keeps
            // such a sector's blocks hidden, never reclaimed.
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
                                        "Version mismatch",
                                        "Two files of that name: nothing tells them apart"};
    if (code >= 1 && code <= 12)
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
    std::memset(skeep, 0, sizeof skeep);
    std::memset(sretire, 0, sizeof sretire);
    errline = 0;
}
