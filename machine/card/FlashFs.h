#pragma once
// The file system of the machine's memory card: above the firmware area, a
// small log-structured file system of projects, scans and traces. Flash only
// clears bits between erases of whole sectors, so every change moves bytes
// from 0xFF towards 0x00, blocks are never rewritten in place, and a file's
// blocks are found by unique sequence numbers, which lets compaction move them.
// Plain functions over one mounted card; integer results, 0 for success
// (texts from flash_errstr). GUI thread only.
#include <cstdint>

enum FlashError {
    FLASH_OK = 0,
    FLASH_EIO = 1,
    FLASH_ECORRUPT = 2,
    FLASH_ENOMEM = 3,
    FLASH_EDAMAGED = 4,
    FLASH_EFULL = 5,
    FLASH_EOF = 6,
    FLASH_EINVAL = 7,
    FLASH_EINIT = 8,
    FLASH_EDATA = 9,
    FLASH_EENCODE = 10,
    FLASH_EVERSION = 11,
    // Two finished files of one name and type that the card does not tell
    // apart: neither is part deleted, or both are (a cleared bit in a name
    // can give one another's). A copy part deleted beside one that is not
    // (a replace cut off) is told apart.
    FLASH_ESAMENAME = 12,
};

// Block types of the block table.
enum FlashBlockType : std::uint8_t {
    FLASH_BLK_HEADER = 0xCC,
    FLASH_BLK_DATA = 0xF0,
    FLASH_BLK_INDEX = 0xFC,
};

// Card file types.
inline constexpr char FLASH_TYPE_PROJECT = '9';
inline constexpr char FLASH_TYPE_SCAN = 'S';
inline constexpr char FLASH_TYPE_TRACE = 'l';

// The directory record of a file.
struct file_info
{
    char name[32];       // zero-padded, not terminated when 32 long
    std::uint32_t time;  // seconds since 1970
    std::uint32_t size;
    std::uint32_t cksum;
    char type;
};

// A sequence number blocks of different bytes on the card hold (a stray
// cleared bit made one block repeat another's), with a digest of the bytes
// of the holder that is this file's: its first `length` bytes (the file's
// bytes in a data block, the whole of an index block).
struct file_pick
{
    std::uint32_t seq = 0;
    int type = 0;
    int length = 0;
    std::uint64_t digest = 0;
};

// An open file.
struct file_handle
{
    int mode = 0;          // 1 writing, 0 reading
    int hdr = 0;           // address of the header block
    int cur = 0;           // address of the current data block
    int pos = 0;           // reading: bytes consumed; writing: bytes in the buffer
    int left = 0;          // bytes left in the current data block
    int slot = 0;          // address of the next index slot
    std::uint32_t size = 0;  // writing: bytes flushed so far
    std::uint32_t cksum = 0; // running, over the bytes written or read so far
    int error = 0;         // writing: the first failure; the file is gone then
    // Reading: the check word the header gives, whether the bytes so far were
    // read in order from the start (only then is the check word compared at
    // the end), and the first byte of a 16-bit word not yet complete.
    std::uint32_t expect = 0;
    bool verify = false;
    int half = -1;
    int refs[3] = {-1, -1, -1}; // sectors held: header, index, data
    // Reading: the repeated numbers of this file's blocks, settled when it
    // was opened; a read takes the picked holder wherever compaction moves
    // it, never the first in card order. A file with more is refused.
    static constexpr int kMaxPicks = 8;
    file_pick picks[kMaxPicks];
    int npicks = 0;
    char buffer[256];
};

int flash_mount();
int flash_unmount();
bool flash_mounted();
// Prepares every file-system sector: a null p erases each one, a non-null p
// retires each one not erased. Closes the link; mount again afterwards.
int flash_format(const void* p);
// The largest file, in bytes, that still fits.
int flash_freespace();
int flash_dir(int* address, int backward);
int flash_stat(int address, file_info* info);
int flash_find(int* address, int type, std::uint32_t sequence, int backward);
int flash_create(const file_info* info, file_handle* fh);
// Opens a file for reading. A file that was never finished (its size is not
// whole), whose index does not hold the blocks its size needs, lists them
// out of the order they were given out in, or whose last block holds bytes
// past its size that the check word would also take as the file's (its
// size may be short), gives 9; so does a file whose bytes cannot be told
// from others' (two readings of its repeated numbers give its check word,
// more than kMaxPicks numbers are repeated, or the block it would take for
// a repeated number gives, as the block of a number another file lists
// and no block holds, one cleared bit away, that file's check word: the
// block may be that file's). A finished file that shares its name and type
// with another finished file gives 12, unless the card tells the file the
// name means (see flash_findname): that one opens, a copy part deleted
// beside it gives 9.
int flash_open(int address, file_handle* fh);
// Reads up to *length bytes. A read that reaches the end of a file read in
// order from its start compares the file's check word: a mismatch gives 9,
// as does a data block missing before the end.
int flash_read(file_handle* fh, char* buffer, int* length);
int flash_seek(file_handle* fh, int position);
int flash_write(file_handle* fh, const char* data, int length);
int flash_close(file_handle* fh);
int flash_delete(int address);
int flash_tell(const file_handle* fh);
// True when a directory record's size was never written whole: the file's
// writing was cut off before it was closed.
bool flash_unfinished(const file_info* info);
// The file of this type (0: any) whose name is `name` (at most 32 bytes,
// compared as the record holds it): the one finished file of that name; of
// several, the one that is not part deleted when every other one is (a
// replace writes the new file whole, then deletes the old one, and a power
// cut can leave the old one part deleted); when none is finished the first
// unfinished one. 6 when there is none, 12 (and no address) when finished
// files have it that the card does not tell apart. Every lookup by name
// goes through here, so that none ever picks one of two.
int flash_findname(const char* name, int type, int* address);
// Whether the finished file whose header is at `address` is part deleted:
// a delete of it was cut off, and the card shows the blocks it freed from
// the end of the file backwards marked dead. Such a file never reads
// whole; deleting it again frees what is left. 7 for an address that is
// no header in use.
int flash_partdeleted(int address, bool* part);
int flash_cksum(int address, unsigned* sum);
const char* flash_errstr(int code);
int flash_errline();
int flash_setmountflags(int flags);

// The check word of file data (16-bit big-endian words).
std::uint32_t flash_checkword(const unsigned char* data, int length, std::uint32_t seed = 0);

// Geometry of the mounted card, for tools and tests.
struct FlashGeometry
{
    int nsec, topsec, blksize, blkcount, hdrsize, freesec, writesec, writeblk;
    std::uint32_t nextseq;
};
FlashGeometry flash_geometry();
// The number of blocks in use in a sector of the mounted card.
int flash_blocksinuse(int sector);

// One report per sector or entry while scanning (see flash_scan).
enum FlashScanReport {
    FLASH_SCAN_FREE_SECTOR = 0,
    FLASH_SCAN_FREE_BLOCK = 1,
    FLASH_SCAN_DELETED = 2,
    FLASH_SCAN_IN_USE = 3,
    FLASH_SCAN_UNREADABLE = 4,
    FLASH_SCAN_UNKNOWN_HEADER = 5,
    FLASH_SCAN_FREE_WITH_SEQUENCE = 6,
    FLASH_SCAN_UNTYPED = 7,
    FLASH_SCAN_INVALID = 8,
};
using FlashScanObserver = void (*)(void* ctx, int report, int sector, int block, std::uint32_t value, int type);
int flash_scan(FlashScanObserver observer = nullptr, void* ctx = nullptr);

// Forgets every module state (tests).
void flash_reset();
