#pragma once
// An emulated card programmer with an emulated flash card, in the same
// process: flash that erases to 0xFF by sectors and programs by AND, the
// programmer's commands, and faults that can be scripted (a failed command, a
// dropped or stale reply, a wrong packet, a short read, a damaged range,
// worn cells that silently keep their bits, a power cut). Tests and the
// command-line tools use it; images of the card can be saved and loaded so
// that tool steps chain.
#include "machine/card/HidTransport.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class EmulatedCard
{
public:
    EmulatedCard(int totalSize, int sectorSize);

    int totalSize() const { return int(m_flash.size()); }
    int sectorSize() const { return m_sectorSize; }
    std::vector<std::uint8_t>& bytes() { return m_flash; }
    const std::vector<std::uint8_t>& bytes() const { return m_flash; }

    // Refuse a program that would need a 0 -> 1 bit (catches rewriting in
    // place without an erase).
    bool strict = false;

    // ---- faults ----
    // The next request with this command answers with this status.
    void failNext(int command, int status) { m_failNext[command] = status; }
    // The next reply is lost (the request times out).
    bool dropNextReply = false;
    // The next reply is preceded by a copy carrying the previous sequence number.
    bool staleReplyFirst = false;
    // The next reply has the wrong kind (a data packet where a status is due,
    // a status where data is due).
    bool wrongPacket = false;
    // The next read answers with this many bytes (-1: as asked).
    int shortRead = -1;
    // Erases and programs that touch [badFrom, badTo) fail with status 4.
    int badFrom = -1, badTo = -1;
    // Worn cells in [wornFrom, wornTo) keep their bits: a program there
    // reports success and changes nothing.
    int wornFrom = -1, wornTo = -1;
    // After this many more bytes are programmed the power goes: the rest of
    // that write and every later request get no answer.
    long powerCutAfter = -1;
    bool powerCut() const { return m_powerCut; }
    void restorePower() { m_powerCut = false; powerCutAfter = -1; }

    // ---- counters ----
    long commands = 0, bytesRead = 0, bytesProgrammed = 0, erases = 0, checks = 0, reads = 0, copies = 0;
    void resetCounters() { commands = bytesRead = bytesProgrammed = erases = checks = reads = copies = 0; }

    // Handles one request report and queues the replies.
    using Report = std::array<std::uint8_t, 65>;
    void handle(const std::uint8_t request[65], std::deque<Report>& replies);

    // Card images on disk: "QCARDIMG", total size, sector size (u32 BE), bytes.
    // A save replaces the file whole (through a temporary file) or not at all.
    bool save(const QString& path, QString* error = nullptr) const;
    static std::unique_ptr<EmulatedCard> load(const QString& path, QString* error = nullptr);

    // A transport speaking to this card; the card must outlive it.
    std::unique_ptr<HidTransport> transport();

private:
    bool program(long address, const std::uint8_t* data, int n);
    bool inBadRange(long from, long to) const { return badFrom >= 0 && from < badTo && to > badFrom; }

    std::vector<std::uint8_t> m_flash;
    int m_sectorSize;
    std::map<int, int> m_failNext;
    bool m_powerCut = false;
    // A write command waiting for its data packets.
    long m_writeAddress = -1;
    int m_writeLeft = 0;
    bool m_writeFailed = false;
};
