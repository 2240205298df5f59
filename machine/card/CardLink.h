#pragma once
// The link to the USB card programmer: 65-byte request/reply reports with
// sequence numbers, and a RAM mirror of the card's file-system area from which
// reads are served while the bytes are valid there. Plain functions over one
// open programmer; integer results, 0 for success. GUI thread only.
#include "machine/card/HidTransport.h"

#include <cstdint>

inline constexpr std::uint16_t FLS_vendorId = 0x1716;
inline constexpr std::uint16_t FLS_productId = 0x4457;
// The firmware area below this address is never mirrored.
inline constexpr int FLS_mirrorBase = 0x40000;

enum FlsCommand : std::uint8_t {
    FLS_CMD_INFO = 1,
    FLS_CMD_ERASE = 2,
    FLS_CMD_WRITE = 3,
    FLS_CMD_WRITE_DATA = 0x83,
    FLS_CMD_READ = 4,
    FLS_CMD_COPY = 7,
    FLS_CMD_CHECK = 8,
};

// Card geometry, known while the link is open.
extern int FLS_sectorsize;
extern int FLS_totalsize;

// Opens the programmer and reads the card geometry. Flag bit 1 (value 2)
// leaves the mirror out. Any failure closes everything again.
int FLS_init(int flags);
void FLS_close();
bool FLS_isOpen();

// A pointer to *length card bytes (1 to 4096), valid until the next call:
// into the mirror when the whole range is valid there, else read from the
// card. *length becomes the number of bytes provided; null when none.
const char* FLS_ref(int address, int* length);
// The same, always read from the card (what a write really left there, not
// what was sent); the mirror takes the bytes read.
const char* FLS_refCard(int address, int* length);
// Writes *length bytes (at most 65535); *length becomes the bytes written.
int FLS_write(int address, const char* data, int* length);
int FLS_erase(int address);
int FLS_copy(int source, int destination, int length);
// Continues *check over the range (16-bit big-endian words) on the card.
int FLS_cksum(int address, int length, unsigned* check);

// One exchange: the request is sent with the next sequence number and the
// reply read into `reply` (which starts as a copy of the request, so that a
// timeout never passes for success).
int FLS_ioquery(std::uint8_t request[65], std::uint8_t reply[65], bool expectData);

// The check word step over 16-bit big-endian words, as the card and the
// programmer compute it: A = rotl1(A) ^ w, B ^= w, result (A << 16) | B.
unsigned FLS_checkWords(const unsigned char* data, int length, unsigned seed);

// Test hooks: the number of exchanges made since the link opened, and the
// sequence counter's next value.
long FLS_exchangeCount();
void FLS_setSequence(std::uint16_t seq);
