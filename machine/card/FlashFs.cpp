#include "machine/card/FlashFs.h"

#include "machine/card/CardLink.h"

#include <QtDebug>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kFirmwareArea = 0x40000;
constexpr int kMaxSectors = 256;
constexpr int kHeaderImage = 68;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

int mountflags = 0;
bool mounted = false;
int nsec = 0, topsec = 0, blksize = 0, blkcount = 0, hdrsize = 0;
int sectorsize = 0;
int freesec = 0, writesec = 0, writeblk = 0;
std::uint32_t nextseq = 1;
std::uint16_t salloc[kMaxSectors];
std::uint8_t srefcnt[kMaxSectors];
int errline = 0;

#define FAIL(code) (errline = __LINE__, (code))

std::uint32_t get32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void put32(unsigned char* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

int sectorStart(int s) { return s * sectorsize; }
int blockAddress(int s, int b) { return sectorStart(s) + b * blksize; }
int entryAddress(int s, int b) { return sectorStart(s) + 128 + 6 * b; }
bool inFs(int address) { return address >= sectorStart(topsec) && address < sectorStart(nsec); }
int sectorOf(int address) { return address / sectorsize; }
int blockOf(int address) { return (address - sectorStart(sectorOf(address))) / blksize; }

// Reads n card bytes in pieces the link can give.
int readBytes(int address, unsigned char* out, int n)
{
    while (n > 0) {
        int len = std::min(n, 4096);
        const char* p = FLS_ref(address, &len);
        if (!p || len <= 0)
            return FAIL(FLASH_EIO);
        std::memcpy(out, p, size_t(len));
        out += len;
        address += len;
        n -= len;
    }
    return 0;
}

// Writes bytes in the file-system area: an odd length or an address below it
// is refused; a failed or empty write means the flash is damaged.
int flash_put(int address, const void* data, int length)
{
    if (address < kFirmwareArea || (length & 1))
        return FAIL(FLASH_EIO);
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        int n = std::min(length, 4096);
        const int rc = FLS_write(address, p, &n);
        if (rc != 0 || n <= 0)
            return FAIL(FLASH_EDAMAGED);
        p += n;
        address += n;
        length -= n;
    }
    return 0;
}

int readState(int s, unsigned char st[2]) { return readBytes(sectorStart(s), st, 2); }

bool isValidState(const unsigned char st[2]) { return st[0] == 0xA3 && st[1] == 0x3A; }

bool isErasedState(const unsigned char st[2])
{
    return (st[1] == 0x00 || st[1] == 0xFF) && (st[0] == 0xFF || st[0] == 0xA3 || st[0] == 0xF3 || st[0] == 0x00);
}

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
    return FAIL(FLASH_EDAMAGED);
}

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

// Moves one of a handle's sector references.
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

int compact()
{
    if (freesec == 0)
        return FAIL(FLASH_EIO);
    int victim = -1;
    for (int s = topsec; s < nsec; ++s) {
        if (s == freesec || srefcnt[s] > 0)
            continue;
        if (victim < 0 || salloc[s] < salloc[victim])
            victim = s;
    }
    if (victim < 0 || salloc[victim] > blkcount - 4)
        return FAIL(FLASH_EFULL);

    const int spare = freesec;
    int rc = 0;
    unsigned char st[2];
    if (readState(spare, st) != 0 || st[0] != 0xFF || st[1] != 0xFF) {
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

    int next = 1;
    if (readState(victim, st) == 0 && isValidState(st)) {
        std::vector<unsigned char> table;
        if ((rc = readTable(victim, table)) != 0) {
            salloc[spare] = 0;
            return rc;
        }
        for (int e = 1; e < blkcount; ++e) {
            const unsigned char* entry = &table[size_t(128 + 6 * e)];
            if (entry[0] != 0x0F || entry[5] == 0xFF)
                continue;
            int failures = 0;
            for (;;) {
                if (next >= blkcount) {
                    salloc[spare] = 0;
                    return FAIL(failures ? FLASH_EDAMAGED : FLASH_EIO);
                }
                int r = FLS_copy(blockAddress(victim, e), blockAddress(spare, next), blksize);
                r = r == 0 ? flash_put(entryAddress(spare, next), entry, 6) : FAIL(FLASH_EDAMAGED);
                if (r == 0) {
                    ++salloc[spare];
                    ++next;
                    break;
                }
                static const unsigned char dead[2] = {0, 0};
                flash_put(entryAddress(spare, next), dead, 2);
                ++next;
                if (r != FLASH_EDAMAGED || ++failures >= 3) {
                    salloc[spare] = 0;
                    return FAIL(r);
                }
            }
        }
    }
    static const unsigned char valid[2] = {0xA3, 0x3A};
    if ((rc = flash_put(sectorStart(spare), valid, 2)) != 0) {
        static const unsigned char dead[2] = {0, 0};
        flash_put(sectorStart(spare), dead, 2);
        salloc[spare] = 0;
        return rc;
    }
    static const unsigned char retired[2] = {0, 0};
    if ((rc = flash_put(sectorStart(victim), retired, 2)) != 0) {
        salloc[spare] = 0;
        return rc;
    }
    writesec = spare;
    writeblk = next;
    freesec = victim;
    salloc[victim] = 0;
    return 0;
}

// Allocates a block of this type holding the data; *address receives it.
int newBlock(int type, const void* data, int length, bool verify, int* address, std::uint32_t* seqOut)
{
    int rc = 0;
    int fullSectors = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::uint32_t seq = nextseq++;
        if (nextseq == 0)
            nextseq = 1;
        if (seq == 0 || seq == kNone)
            seq = nextseq++;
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
            for (int e = std::max(writeblk, 1); e < blkcount; ++e)
                if (table[size_t(128 + 6 * e)] == 0xFF) {
                    b = e;
                    break;
                }
            if (b > 0)
                break;
            writesec = 0;
            if (++fullSectors >= 3)
                return FAIL(FLASH_EDAMAGED);
        }
        writeblk = b;
        const int at = blockAddress(writesec, b);
        if (length > 0)
            rc = flash_put(at, data, std::min(length, blksize));
        if (rc == 0 && verify) {
            std::vector<unsigned char> back(static_cast<size_t>(blksize));
            if (readBytes(at, back.data(), blksize) != 0) {
                rc = FAIL(FLASH_EIO);
            } else {
                for (int i = std::max(length, 0); i < blksize; ++i)
                    if (back[size_t(i)] != 0xFF) {
                        rc = FAIL(FLASH_EDAMAGED);
                        break;
                    }
            }
        }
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
        static const unsigned char dead[2] = {0, 0};
        flash_put(entryAddress(writesec, b), dead, 2);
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
        return FAIL(FLASH_EIO);
    const int s = sectorOf(address);
    static const unsigned char dead[2] = {0, 0};
    const int rc = flash_put(entryAddress(s, blockOf(address)), dead, 2);
    if (rc != 0)
        return rc;
    if (salloc[s] > 0)
        --salloc[s];
    return 0;
}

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
        return FAIL(FLASH_EINIT);
    if (!checkGeometry()) {
        FLS_close();
        return FAIL(FLASH_EIO);
    }
    if (nsec > kMaxSectors) {
        FLS_close();
        return FAIL(FLASH_ENOMEM);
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
            return FAIL(FLASH_EIO);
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
            return FAIL(FLASH_EIO);
        int lastUsed = 0;
        for (int e = 1; e < blkcount; ++e) {
            const unsigned char* entry = &table[size_t(128 + 6 * e)];
            const std::uint32_t seq = get32(entry + 1);
            const int state = entry[0], type = entry[5];
            if (state == 0xFF && type == 0xFF) {
                if (seq != kNone) {
                    if (observer)
                        observer(ctx, FLASH_SCAN_FREE_WITH_SEQUENCE, s, e, seq, type);
                    return FAIL(FLASH_ECORRUPT);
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
                return FAIL(FLASH_ECORRUPT);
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
            return FAIL(FLASH_EDAMAGED);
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
        return FAIL(FLASH_EINVAL);
    const int perSector = blkcount - 1;
    const long total = long(nsec - topsec) * perSector;
    if (total <= 0)
        return FAIL(FLASH_EOF);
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
                return FAIL(FLASH_EIO);
            valid = isValidState(st);
            if (valid && readTable(s, table) != 0)
                return FAIL(FLASH_EIO);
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
    return FAIL(FLASH_EOF);
}

int flash_dir(int* address, int backward)
{
    return flash_find(address, FLASH_BLK_HEADER, 0, backward);
}

int flash_stat(int address, file_info* info)
{
    unsigned char h[kHeaderImage];
    if (!mounted || !inFs(address) || readBytes(address, h, kHeaderImage) != 0)
        return FAIL(FLASH_EINVAL);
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
        return FAIL(FLASH_EINVAL);
    unsigned char h[kHeaderImage];
    std::memset(h, 0xFF, sizeof h);
    std::memset(h, 0, 32);
    std::memcpy(h, info->name, strnlen(info->name, 32));
    put32(h + 32, info->time);
    h[36] = std::uint8_t(info->type);
    int at = 0;
    const int rc = newBlock(FLASH_BLK_HEADER, h, kHeaderImage, true, &at, nullptr);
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
        if (fh->slot - slotBase == blksize - 4) {
            int idx = 0;
            std::uint32_t seq = 0;
            if ((rc = newBlock(FLASH_BLK_INDEX, nullptr, 0, true, &idx, &seq)) != 0)
                return rc;
            unsigned char s[4];
            put32(s, seq);
            if ((rc = flash_put(fh->slot, s, 4)) != 0)
                return rc;
            fh->slot = idx;
            holdSector(fh, 1, idx);
        }
        int blk = 0;
        std::uint32_t seq = 0;
        if ((rc = newBlock(FLASH_BLK_DATA, fh->buffer, n, false, &blk, &seq)) != 0)
            return rc;
        unsigned char s[4];
        put32(s, seq);
        if ((rc = flash_put(fh->slot, s, 4)) != 0)
            return rc;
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
        if (hdr != 0 && flash_delete(hdr) != 0)
            qDebug("flash_write: could not delete the unfinished file at %#x", hdr);
    }
    return fh->error;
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
            return FAIL(FLASH_EOF);
        const int slotBase = sectorStart(sectorOf(fh->slot)) + blockOf(fh->slot) * blksize;
        int at = 0;
        if (fh->slot - slotBase != blksize - 4) {
            if ((rc = flash_find(&at, FLASH_BLK_DATA, seq, 0)) != 0)
                return rc;
            fh->cur = at;
            fh->left = blksize;
            fh->slot += 4;
            holdSector(fh, 2, at);
            return 0;
        }
        if ((rc = flash_find(&at, FLASH_BLK_INDEX, seq, 0)) != 0)
            return rc;
        fh->slot = at;
        holdSector(fh, 1, at);
    }
    return FAIL(FLASH_EDATA);
}

// Counts the data blocks a file's index lists, stopping past `limit`.
int indexedBlocks(int hdr, long limit, long* count)
{
    std::vector<unsigned char> block(static_cast<size_t>(blksize));
    int at = hdr;
    int first = 64;
    long n = 0;
    for (;;) {
        if (readBytes(at, block.data(), blksize) != 0)
            return FAIL(FLASH_EIO);
        for (int off = first; off <= blksize - 8; off += 4) {
            const std::uint32_t seq = get32(&block[size_t(off)]);
            if (seq == 0 || seq == kNone || ++n > limit) {
                *count = n;
                return 0;
            }
        }
        const std::uint32_t next = get32(&block[size_t(blksize - 4)]);
        int found = 0;
        if (next == 0 || next == kNone || flash_find(&found, FLASH_BLK_INDEX, next, 0) != 0) {
            *count = n;
            return 0;
        }
        at = found;
        first = 0;
    }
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

// At the end of a file read in order: the pad byte of an odd size joins the
// last word, and the sum must be the one the header gives.
int verifyEnd(file_handle* fh)
{
    fh->verify = false;
    if (fh->half >= 0) {
        unsigned char pad = 0xFF;
        if (readBytes(fh->cur + (blksize - fh->left), &pad, 1) != 0)
            return FAIL(FLASH_EIO);
        const unsigned char word[2] = {std::uint8_t(fh->half), pad};
        fh->cksum = flash_checkword(word, 2, fh->cksum);
        fh->half = -1;
    }
    return fh->cksum == fh->expect ? 0 : FAIL(FLASH_EDATA);
}

} // namespace

int flash_open(int address, file_handle* fh)
{
    file_info info;
    if (!mounted || address == 0 || flash_stat(address, &info) != 0)
        return FAIL(FLASH_EINVAL);
    // The size is checked against the card before anyone sizes a buffer by
    // it, and the index must list exactly the blocks it needs.
    if (flash_unfinished(&info))
        return FAIL(FLASH_EDATA);
    const long need = (long(info.size) + blksize - 1) / blksize;
    long listed = 0;
    if (const int rc = indexedBlocks(address, need, &listed); rc != 0)
        return rc;
    if (listed != need || (info.size == 0 && info.cksum != 0))
        return FAIL(FLASH_EDATA);
    *fh = file_handle();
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
        return FAIL(FLASH_EINVAL);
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
                    rc = FAIL(FLASH_EDATA);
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
        return FAIL(FLASH_EINVAL);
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
        return FAIL(FLASH_EINVAL);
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
    const size_t length = strnlen(name, 32);
    int at = 0;
    int rc;
    while ((rc = flash_dir(&at, 0)) == 0) {
        file_info info;
        if (flash_stat(at, &info) != 0)
            continue;
        if ((type == 0 || std::uint8_t(info.type) == type) && strnlen(info.name, 32) == length
            && std::memcmp(info.name, name, length) == 0) {
            *address = at;
            return 0;
        }
    }
    return rc;
}

int flash_delete(int address)
{
    if (!mounted || !inFs(address))
        return FAIL(FLASH_EINVAL);
    std::vector<int> chain{address};
    for (;;) {
        unsigned char s[4];
        if (readBytes(chain.back() + blksize - 4, s, 4) != 0)
            return FAIL(FLASH_EIO);
        const std::uint32_t seq = get32(s);
        if (seq == 0 || seq == kNone)
            break;
        int at = 0;
        if (flash_find(&at, FLASH_BLK_INDEX, seq, 0) != 0)
            break;
        if (chain.size() > 127)
            return FAIL(FLASH_EIO);
        chain.push_back(at);
    }
    std::vector<unsigned char> block(static_cast<size_t>(blksize));
    int hint = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const int idx = *it;
        if (readBytes(idx, block.data(), blksize) != 0)
            return FAIL(FLASH_EIO);
        const int first = idx == address ? 64 : 0;
        for (int off = blksize - 8; off >= first; off -= 4) {
            const std::uint32_t seq = get32(&block[size_t(off)]);
            if (seq == 0 || seq == kNone)
                continue;
            int at = hint;
            if (flash_find(&at, FLASH_BLK_DATA, seq, 1) != 0)
                continue; // already gone
            hint = at;
            const int rc = freeBlock(at);
            if (rc != 0)
                return rc;
        }
        const int rc = freeBlock(idx);
        if (rc != 0)
            return rc;
    }
    return 0;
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
            rc = FAIL(FLASH_EIO);
            break;
        }
        remaining -= blksize;
    }
    releaseAll(&fh);
    if (rc == 0)
        *sum = value;
    return rc;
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
