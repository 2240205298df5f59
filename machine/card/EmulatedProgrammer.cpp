/*
 * Plays the programmer and its flash card in memory, so that link code can run without a device. A
 * report written to EmulatedTransport goes straight to EmulatedCard::handle, which runs the
 * command on the flash bytes and queues its replies; later reads take them from the queue in
 * order. A write spans several requests: the command stores address and length, and the data
 * packets after it use them up. Scripted faults can replace a command, disturb it while it runs,
 * or alter the finished reply.
 */
#include "machine/card/EmulatedProgrammer.h"

#include "foundation/io/SafeFile.h"
#include "machine/card/CardLink.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// Holds only the reply queue; flash, faults and an unfinished write live in the card and outlast
// the transport.
class EmulatedTransport : public HidTransport
{
public:
    explicit EmulatedTransport(EmulatedCard* card) : m_card(card) {}
    int open(std::uint16_t vendor, std::uint16_t product) override
    {
        return vendor == FLS_vendorId && product == FLS_productId ? 0 : -1;
    }
    int write(const std::uint8_t report[65]) override
    {
        m_card->handle(report, m_replies);
        return 65;
    }
    int read(std::uint8_t report[65], int) override
    {
        // An empty queue stands for a timeout and returns at once. The report is left untouched,
        // which FLS_ioquery relies on when it judges its copy of the request.
        if (m_replies.empty())
            return 0;
        std::memcpy(report + 1, m_replies.front().data() + 1, 64);
        m_replies.pop_front();
        return 64;
    }
    void close() override { m_replies.clear(); }

private:
    EmulatedCard* m_card;
    std::deque<EmulatedCard::Report> m_replies;
};

} // namespace

EmulatedCard::EmulatedCard(int totalSize, int sectorSize)
    : m_flash(size_t(std::max(totalSize, 0)), 0xFF), m_sectorSize(sectorSize)
{
}

std::unique_ptr<HidTransport> EmulatedCard::transport()
{
    return std::make_unique<EmulatedTransport>(this);
}

bool EmulatedCard::program(long address, const std::uint8_t* data, int n)
{
    // The range is tested as a whole, so a piece touching the bad range changes nothing. For a
    // write that piece is one data packet, and earlier packets stay programmed.
    if (address < 0 || address + n > long(m_flash.size()) || inBadRange(address, address + n))
        return false;
    for (int i = 0; i < n; ++i) {
        // Tested before each byte: with 3 left, three bytes are stored and the fourth cuts the
        // power. A write ending exactly on the third still succeeds. The value -1 never reaches 0,
        // so it means no cut.
        if (powerCutAfter == 0) {
            m_powerCut = true;
            return false;
        }
        std::uint8_t& cell = m_flash[size_t(address + i)];
        // Programming can only clear bits. A cell of 0x0F given 0xF0 becomes 0x00, or is refused
        // here when strict is set; bytes before it stay programmed.
        if (strict && (data[i] & ~cell))
            return false;
        const bool worn = address + i >= wornFrom && address + i < wornTo;
        if (!worn)
            cell &= data[i];
        // Worn cells count as well, since to the caller they look programmed.
        ++bytesProgrammed;
        if (powerCutAfter > 0)
            --powerCutAfter;
    }
    return true;
}

void EmulatedCard::handle(const std::uint8_t req[65], std::deque<Report>& replies)
{
    if (m_powerCut)
        return;
    ++commands;
    Report r{};
    r[1] = req[1];
    r[2] = req[2];
    const int cmd = req[3];
    auto status = [&](int s) { r[3] = std::uint8_t(s); r[4] = 0; };
    auto it = m_failNext.find(cmd);
    const long total = long(m_flash.size());
    // A scripted failure is used up once and the command itself is not run. On a data packet it
    // also spoils the write in progress, so the packets after it answer 4.
    if (it != m_failNext.end()) {
        status(it->second);
        m_failNext.erase(it);
        if (cmd == FLS_CMD_WRITE_DATA && m_writeLeft > 0)
            m_writeFailed = true;
    } else {
        switch (cmd) {
        case FLS_CMD_INFO:
            status(0);
            put32(&r[5], std::uint32_t(total));
            put32(&r[9], std::uint32_t(m_sectorSize));
            break;
        case FLS_CMD_ERASE: {
            const long a = get32(req + 5);
            if (a >= total || m_sectorSize <= 0) {
                status(7);
                break;
            }
            // Any address within a sector erases all of it, and one bad byte anywhere in the
            // sector fails the erase before a cell changes.
            const long start = a - a % m_sectorSize;
            if (inBadRange(start, start + m_sectorSize)) {
                status(4);
                break;
            }
            std::fill(m_flash.begin() + start, m_flash.begin() + std::min(total, start + m_sectorSize), 0xFF);
            ++erases;
            status(0);
            break;
        }
        case FLS_CMD_WRITE: {
            const long a = get32(req + 5);
            const int n = req[9] << 8 | req[10];
            if (a < 0 || a + n > total) {
                status(7);
                break;
            }
            // A new write command replaces an unfinished one, along with its failure mark.
            m_writeAddress = a;
            m_writeLeft = n;
            m_writeFailed = false;
            status(0);
            break;
        }
        case FLS_CMD_WRITE_DATA: {
            const int n = req[4];
            // Status 9 means no write is waiting for this data, or the packet is empty, over 60
            // bytes or longer than what remains.
            if (m_writeLeft <= 0 || n < 1 || n > 60 || n > m_writeLeft) {
                status(9);
                break;
            }
            const bool ok = !m_writeFailed && program(m_writeAddress, req + 5, n);
            if (m_powerCut)
                return;
            // Address and remainder advance even after a failure, so the rest of the write is
            // still accepted packet by packet, each answered with 4.
            m_writeAddress += n;
            m_writeLeft -= n;
            if (!ok)
                m_writeFailed = true;
            status(ok ? 0 : 4);
            break;
        }
        case FLS_CMD_READ: {
            const long a = get32(req + 5);
            int n = req[9] << 8 | req[10];
            if (n < 1 || n > 60 || a < 0 || a + n > total) {
                status(7);
                break;
            }
            // Applies to one read only. The reply stays a well-formed data packet, so the caller
            // has to notice the length itself.
            if (shortRead >= 0) {
                n = std::min(n, shortRead);
                shortRead = -1;
            }
            r[3] = 0x84;
            r[4] = std::uint8_t(n);
            std::memcpy(&r[5], &m_flash[size_t(a)], size_t(n));
            bytesRead += n;
            ++reads;
            break;
        }
        case FLS_CMD_COPY: {
            const long src = get32(req + 5), dst = get32(req + 11);
            const int n = req[9] << 8 | req[10];
            if (src < 0 || dst < 0 || src + n > total || dst + n > total) {
                status(7);
                break;
            }
            // Copied out first so that overlapping ranges transfer the source as it was. The
            // destination is programmed, not replaced: without an erase the old bits are ANDed in.
            std::vector<std::uint8_t> tmp(m_flash.begin() + src, m_flash.begin() + src + n);
            ++copies;
            const bool ok = program(dst, tmp.data(), n);
            if (m_powerCut)
                return;
            status(ok ? 0 : 4);
            break;
        }
        case FLS_CMD_CHECK: {
            const long a = get32(req + 5);
            const int n = req[9] << 8 | req[10];
            if (n > 0x7FE0 || a < 0 || a + n > total) {
                status(7);
                break;
            }
            status(0);
            // The seed arrives at byte 15 and the result leaves at byte 17, the offsets FLS_cksum
            // uses.
            put32(&r[17], FLS_checkWords(&m_flash[size_t(a)], n, get32(req + 15)));
            ++checks;
            break;
        }
        default:
            status(1);
            break;
        }
    }
    // The command has already taken effect; only its answer is lost. Returning here also leaves
    // wrongPacket and staleReplyFirst set for a later reply.
    if (dropNextReply) {
        dropNextReply = false;
        return;
    }
    if (wrongPacket) {
        wrongPacket = false;
        if (r[4] == 0) {
            r[3] = std::uint8_t(cmd | 0x80);
            r[4] = 61; // too long to be a data packet of any request
        } else {
            r[3] = 0;
            r[4] = 0;
        }
    }
    if (staleReplyFirst) {
        staleReplyFirst = false;
        Report stale = r;
        // The subtraction wraps, so request 0 gets a stale reply numbered 0xFFFF. Status 0x55
        // makes it evident if a caller accepts that reply.
        const unsigned seq = (unsigned(req[1]) << 8 | req[2]) - 1;
        stale[1] = std::uint8_t(seq >> 8);
        stale[2] = std::uint8_t(seq);
        stale[3] = 0x55;
        replies.push_back(stale);
    }
    replies.push_back(r);
}

bool EmulatedCard::save(const QString& path, QString* error) const
{
    // The header is 16 bytes: 8 of magic, then two 4-byte sizes. Faults, counters and a pending
    // write are not saved, so a loaded card starts without them.
    std::uint8_t head[16];
    std::memcpy(head, "QCARDIMG", 8);
    put32(head + 8, std::uint32_t(m_flash.size()));
    put32(head + 12, std::uint32_t(m_sectorSize));
    SafeFile f(path);
    if (f.open() && f.write(head, 16) && f.write(m_flash.data(), qint64(m_flash.size())) && f.commit())
        return true;
    if (error)
        *error = f.errorString();
    return false;
}

std::unique_ptr<EmulatedCard> EmulatedCard::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return nullptr;
    }
    const QByteArray head = f.read(16);
    if (head.size() != 16 || !head.startsWith("QCARDIMG")) {
        if (error)
            *error = QStringLiteral("not a card image");
        return nullptr;
    }
    const auto* h = reinterpret_cast<const std::uint8_t*>(head.constData());
    const std::uint32_t total = get32(h + 8), sector = get32(h + 12);
    // Checked before the card is allocated: at most 64 MiB, whole sectors, and a file of exactly
    // header plus flash, so 1048576 bytes of flash need a file of 1048592. FLS_init is stricter
    // and also refuses a card no larger than FLS_mirrorBase.
    if (total == 0 || total > 64u << 20 || sector == 0 || total % sector != 0 || f.size() != 16 + qint64(total)) {
        if (error)
            *error = QStringLiteral("card image has a bad size");
        return nullptr;
    }
    auto card = std::make_unique<EmulatedCard>(int(total), int(sector));
    if (f.read(reinterpret_cast<char*>(card->m_flash.data()), total) != qint64(total)) {
        if (error)
            *error = QStringLiteral("card image is truncated");
        return nullptr;
    }
    return card;
}
