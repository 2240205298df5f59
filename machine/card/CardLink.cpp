/*
 * Turns reads, writes, erases, copies and check words over card addresses into request and reply
 * reports, and keeps the mirror in step with the card. FLS_init has to succeed first: it opens the
 * transport, learns the geometry and sizes the mirror; FLS_close drops all three. An operation
 * fills a request and hands it to FLS_ioquery, which numbers it, waits for the matching reply and
 * sorts it into status or data. Operations that change the card invalidate their mirror range
 * before bytes can change and refill it, if at all, only after success. The state is held in
 * globals without locking.
 */
#include "machine/card/CardLink.h"

#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

int FLS_sectorsize = 0;
int FLS_totalsize = 0;

namespace {

// While this is empty, FLS_init opens the real device through makeHidapiTransport.
HidTransportFactory g_factory;
std::unique_ptr<HidTransport> g_dev;
std::uint16_t g_seq = 0;
// Survives FLS_close, so reopening continues the numbering, and a number given to FLS_setSequence
// before FLS_init is not overwritten by the seed.
bool g_seqSeeded = false;
long g_exchanges = 0;

// Mirror of card bytes FLS_mirrorBase.. with one validity bit per 2-byte
// word, most significant bit first.
std::vector<char> g_cache;
std::vector<std::uint8_t> g_cachemap;
// Shared by all card reads: the next FLS_refCard overwrites what an earlier one returned. Its size
// is also the longest read accepted.
char g_readBuffer[4096];

// 65 report bytes less the leading zero, two of sequence, the command and the length.
constexpr int kMaxPayload = 60;
// Has to stay even: the check runs over 2-byte words, and a chunk of odd length would break the
// pairing for the next one.
constexpr int kMaxCheck = 0x7FE0;

void put32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void put16(std::uint8_t* p, unsigned v)
{
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}

bool mirrored() { return !g_cache.empty(); }

bool wordValid(long w) { return g_cachemap[size_t(w >> 3)] & (0x80 >> (w & 7)); }

// For example, 20 words from word 6: words 6 and 7 singly, words 8 to 23 as two whole map bytes,
// words 24 and 25 singly.
void cachemapSet(long firstWord, long words, bool valid)
{
    const long end = firstWord + words;
    long w = firstWord;
    auto one = [&](long k) {
        const std::uint8_t bit = std::uint8_t(0x80 >> (k & 7));
        if (valid)
            g_cachemap[size_t(k >> 3)] |= bit;
        else
            g_cachemap[size_t(k >> 3)] &= std::uint8_t(~bit);
    };
    // Single words up to a byte of the map, whole bytes, then the rest.
    for (; w < end && (w & 7); ++w)
        one(w);
    if (end - w >= 8) {
        std::memset(&g_cachemap[size_t(w >> 3)], valid ? 0xFF : 0x00, size_t((end - w) >> 3));
        w += (end - w) & ~7L;
    }
    for (; w < end; ++w)
        one(w);
}

// Only whole words from the mirror base upward are kept.
void cacheInsert(int address, const char* data, int length)
{
    if (!mirrored() || length <= 0)
        return;
    long start = address, len = length;
    // An odd start loses its first byte and an odd remainder its last, because one validity bit
    // vouches for both bytes of a word. Four bytes at 0x40001 thus keep only the word at 0x40002,
    // copied from data + 1.
    if (start & 1) {
        ++start;
        --len;
    }
    len &= ~1L;
    if (start < FLS_mirrorBase) {
        const long skip = FLS_mirrorBase - start;
        start += skip;
        len -= skip;
    }
    const long end = std::min<long>(start + len, FLS_totalsize);
    if (end <= start)
        return;
    std::memcpy(g_cache.data() + (start - FLS_mirrorBase), data + (start - address), size_t(end - start));
    cachemapSet((start - FLS_mirrorBase) / 2, (end - start) / 2, true);
}

// Rounds outward, where cacheInsert rounds inward: a word touched in only one byte is no longer
// valid. Two bytes at 0x40003 clear the words at 0x40002 and 0x40004.
void cacheDelete(int address, int length)
{
    if (!mirrored() || length <= 0)
        return;
    long start = std::max<long>(address, FLS_mirrorBase) & ~1L;
    const long end = std::min<long>(long(address) + length, FLS_totalsize);
    if (end <= start)
        return;
    cachemapSet((start - FLS_mirrorBase) / 2, (end - start + 1) / 2, false);
}

// The valid prefix of the range, measured from the requested start; 0 when
// the first word is not valid.
int cacheFind(int address, int length)
{
    if (!mirrored() || address < FLS_mirrorBase || long(address) + length > FLS_totalsize)
        return 0;
    const long first = (address - FLS_mirrorBase) / 2;
    const long last = (long(address) + length - FLS_mirrorBase + 1) / 2;
    long w = first;
    while (w < last && wordValid(w)) {
        ++w;
        // Whole bytes of the map at a time where they are all valid.
        while (!(w & 7) && w + 8 <= last && g_cachemap[size_t(w >> 3)] == 0xFF)
            w += 8;
    }
    // The valid words can start before the requested address or end after the range, so the result
    // is clipped to the request. Four bytes from an odd address span three words; with only the
    // first two valid, the answer is 3.
    const long validEnd = FLS_mirrorBase + w * 2;
    return int(std::max<long>(0, std::min<long>(validEnd, long(address) + length) - address));
}

int simpleCommand(std::uint8_t* req, int timeoutCommand = 0)
{
    std::uint8_t reply[65];
    return FLS_ioquery(req, reply, false);
}

} // namespace

void FLS_setTransportFactory(HidTransportFactory factory)
{
    g_factory = std::move(factory);
}

// Trailing odd bytes are ignored. The result has the layout of the seed, so a long range can be
// checked in even-sized pieces by passing each result on. From seed 0 the bytes 00 01 00 02 give A
// = 1, then 2 ^ 2 = 0, and B = 1 ^ 2 = 3, hence 0x00000003.
unsigned FLS_checkWords(const unsigned char* data, int length, unsigned seed)
{
    std::uint16_t a = std::uint16_t(seed >> 16), b = std::uint16_t(seed);
    for (int i = 0; i + 1 < length; i += 2) {
        const std::uint16_t w = std::uint16_t(data[i] << 8 | data[i + 1]);
        a = std::uint16_t((a << 1) | (a >> 15)) ^ w;
        b ^= w;
    }
    return unsigned(a) << 16 | b;
}

long FLS_exchangeCount()
{
    return g_exchanges;
}

void FLS_setSequence(std::uint16_t seq)
{
    g_seq = seq;
    g_seqSeeded = true;
}

bool FLS_isOpen()
{
    return bool(g_dev);
}

int FLS_ioquery(std::uint8_t request[65], std::uint8_t reply[65], bool expectData)
{
    if (!g_dev)
        return -1;
    ++g_exchanges;
    request[0] = 0;
    // Incremented before sending, so after FLS_setSequence(5) the next request carries 6; 0xFFFF
    // wraps to 0.
    ++g_seq;
    put16(request + 1, g_seq);
    const int command = request[3];
    int rc = g_dev->write(request);
    if (rc <= 0) {
        qDebug("FLS_ioquery: write rc=%d err=%d", rc, errno);
        return rc < 0 ? rc : -1;
    }
    const int timeout = command == FLS_CMD_ERASE ? 30000 : 5000;
    // If no packet arrives at all, this copy is what gets judged below: an erase then returns its
    // own command number 2, and a read or a write data packet returns 5.
    if (reply != request)
        std::memcpy(reply, request, 65);
    for (;;) {
        rc = g_dev->read(reply, timeout);
        if (rc < 0) {
            qDebug("FLS_ioquery: read rc=%d err=%d", rc, errno);
            return rc;
        }
        // A reply with another number belongs to an earlier request, such as one that timed out.
        // It is discarded and the wait starts again with the full timeout.
        const int seq = reply[1] << 8 | reply[2];
        if (rc > 0 && seq != g_seq) {
            qDebug("FLS_ioquery: seq mismatch: %d/%d", seq, int(g_seq));
            continue;
        }
        break;
    }
    const int code = reply[3];
    const int len = reply[4];
    if (len != 0 || code >= 0x80) {
        // A data reply repeats the command with the top bit set, so a read (4) is answered by
        // 0x84. The length is bounded here because callers copy that many bytes from the report.
        const bool acceptable = len <= kMaxPayload && code == (command | 0x80);
        if (acceptable && expectData)
            return 0;
        if (acceptable)
            qDebug("FLS_ioquery: RSP packet rcvd for %d request", command);
        else
            qDebug("FLS_ioquery: invalid packet rcvd: rsp=%#x zero=%d len=%d/%d type=%#x/%#x", code,
                   reply[0], len, kMaxPayload, code, command | 0x80);
        return 5;
    }
    if (expectData) {
        qDebug("FLS_ioquery: DATA packet rcvd for %d request", command);
        return 5;
    }
    return code;
}

int FLS_init(int flags)
{
    FLS_close();
    g_dev = g_factory ? g_factory() : makeHidapiTransport();
    if (!g_dev)
        return -1;
    int rc = g_dev->open(FLS_vendorId, FLS_productId);
    if (rc != 0) {
        FLS_close();
        return rc;
    }
    // Mixing time and process id makes it unlikely that a new process starts on numbers still
    // carried by replies to a previous one.
    if (!g_seqSeeded) {
        const unsigned pid = unsigned(getpid());
        g_seq = std::uint16_t(unsigned(std::time(nullptr)) ^ ((pid << 8) | ((pid >> 8) & 0xFF)));
        g_seqSeeded = true;
    }
    g_exchanges = 0;
    std::uint8_t req[65] = {};
    req[3] = FLS_CMD_INFO;
    std::uint8_t reply[65];
    rc = FLS_ioquery(req, reply, false);
    if (rc != 0) {
        FLS_close();
        return rc;
    }
    // The geometry travels in a status reply: its length byte is 0, and the two values sit at
    // bytes 5 and 9 regardless.
    const std::uint32_t total = get32(reply + 5), sector = get32(reply + 9);
    // The geometry comes from the device: check it before sizing anything by it.
    if (sector == 0 || total == 0 || total > 0x40000000u || sector > total || total % sector != 0
        || total <= std::uint32_t(FLS_mirrorBase)) {
        qDebug("FLS_init: bad card geometry %u/%u", total, sector);
        FLS_close();
        return 1;
    }
    FLS_totalsize = int(total);
    FLS_sectorsize = int(sector);
    if (!(flags & 2)) {
        g_cache.assign(size_t(FLS_totalsize - FLS_mirrorBase), char(0xFF));
        // One map byte covers 8 words, or 16 card bytes; the extra byte takes an incomplete last
        // group. All bits start clear, so the 0xFF fill is never served as card content.
        g_cachemap.assign(size_t(FLS_totalsize - FLS_mirrorBase) / 16 + 1, 0);
    }
    return 0;
}

void FLS_close()
{
    if (g_dev) {
        g_dev->close();
        g_dev.reset();
    }
    // mirrored() tests for an empty cache, so clearing it turns all the cache helpers into no-ops
    // until the next FLS_init.
    g_cache.clear();
    g_cache.shrink_to_fit();
    g_cachemap.clear();
    FLS_sectorsize = FLS_totalsize = 0;
}

// A range only partly valid in the mirror is read from the card in full, not pieced together from
// both.
const char* FLS_ref(int address, int* length)
{
    const int want = *length;
    if (want > 0 && want <= int(sizeof g_readBuffer) && address >= 0 && g_dev && cacheFind(address, want) >= want)
        return g_cache.data() + (address - FLS_mirrorBase);
    return FLS_refCard(address, length);
}

const char* FLS_refCard(int address, int* length)
{
    const int want = *length;
    if (want <= 0 || want > int(sizeof g_readBuffer) || address < 0 || !g_dev) {
        *length = 0;
        return nullptr;
    }
    // A read of 130 bytes takes three exchanges of 60, 60 and 10. If a later one fails, the bytes
    // already received are still returned, so callers must compare *length with what they asked
    // for.
    int done = 0;
    while (done < want) {
        const int n = std::min(kMaxPayload, want - done);
        std::uint8_t req[65] = {};
        req[3] = FLS_CMD_READ;
        put32(req + 5, std::uint32_t(address + done));
        put16(req + 9, unsigned(n));
        std::uint8_t reply[65];
        if (FLS_ioquery(req, reply, true) != 0)
            break;
        // A packet longer or shorter than asked is a protocol fault, never a
        // reason to copy past the request.
        if (reply[4] != n) {
            qDebug("FLS_ref: read of %d bytes answered with %d", n, int(reply[4]));
            break;
        }
        std::memcpy(g_readBuffer + done, reply + 5, size_t(n));
        done += n;
    }
    *length = done;
    if (done == 0)
        return nullptr;
    cacheInsert(address, g_readBuffer, done);
    return g_readBuffer;
}

int FLS_write(int address, const char* data, int* length)
{
    const int total = *length;
    *length = 0;
    if (total < 0 || total > 0xFFFF || address < 0)
        return 7;
    // The command announces address and total length once; the data packets that follow carry no
    // address and have to arrive in order.
    std::uint8_t req[65] = {};
    req[3] = FLS_CMD_WRITE;
    put32(req + 5, std::uint32_t(address));
    put16(req + 9, unsigned(total));
    int rc = simpleCommand(req);
    if (rc != 0)
        return rc;
    // Dropped before the first data packet: if the write stops halfway, the mirror must not go on
    // serving the old bytes.
    cacheDelete(address, total);
    int done = 0;
    while (done < total) {
        const int n = std::min(kMaxPayload, total - done);
        std::uint8_t pkt[65] = {};
        pkt[3] = FLS_CMD_WRITE_DATA;
        pkt[4] = std::uint8_t(n);
        std::memcpy(pkt + 5, data + done, size_t(n));
        rc = simpleCommand(pkt);
        if (rc != 0) {
            *length = done;
            return rc;
        }
        done += n;
    }
    *length = done;
    // The mirror takes the bytes as sent, so FLS_ref does not show whether the card stored them;
    // FLS_refCard does.
    cacheInsert(address, data, total);
    return 0;
}

int FLS_erase(int address)
{
    // The whole sector is lost, not just the bytes from the address on: with sectors of 0x10000,
    // address 0x51234 invalidates from 0x50000. The mirror is not filled with 0xFF; later reads
    // fetch the sector from the card.
    if (FLS_sectorsize > 0) {
        const int start = address - address % FLS_sectorsize;
        cacheDelete(start, FLS_sectorsize);
    }
    std::uint8_t req[65] = {};
    req[3] = FLS_CMD_ERASE;
    put32(req + 5, std::uint32_t(address));
    return simpleCommand(req);
}

int FLS_copy(int source, int destination, int length)
{
    if (length < 0 || length > 0xFFFF)
        return 7;
    // Must precede the lookup of the source below: where the ranges overlap, the source then
    // counts as valid only up to the overlap.
    cacheDelete(destination, length);
    std::uint8_t req[65] = {};
    req[3] = FLS_CMD_COPY;
    put32(req + 5, std::uint32_t(source));
    put16(req + 9, unsigned(length));
    put32(req + 11, std::uint32_t(destination));
    const int rc = simpleCommand(req);
    if (rc == 0 && mirrored()) {
        // Only the leading valid part of the source is carried over; the rest of the destination
        // stays invalid and is read when needed.
        const int valid = cacheFind(source, length);
        if (valid > 0) {
            std::vector<char> tmp(g_cache.begin() + (source - FLS_mirrorBase),
                                  g_cache.begin() + (source - FLS_mirrorBase) + valid);
            cacheInsert(destination, tmp.data(), valid);
        }
    }
    return rc;
}

int FLS_cksum(int address, int length, unsigned* check)
{
    // Works on a local value, so *check is unchanged when an exchange fails. A length of 0x10000
    // goes out as 0x7FE0, 0x7FE0 and 0x40, each seeded with the result before it.
    unsigned value = *check;
    while (length > 0) {
        const int n = std::min(kMaxCheck, length);
        std::uint8_t req[65] = {};
        req[3] = FLS_CMD_CHECK;
        put32(req + 5, std::uint32_t(address));
        put16(req + 9, unsigned(n));
        put32(req + 15, value);
        std::uint8_t reply[65];
        const int rc = FLS_ioquery(req, reply, false);
        if (rc != 0)
            return rc;
        value = get32(reply + 17);
        address += n;
        length -= n;
    }
    *check = value;
    return 0;
}
