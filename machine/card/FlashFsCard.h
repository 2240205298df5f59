#pragma once
// The mounted card's layout and bookkeeping, shared by the parts of the
// card's file system: FlashFsBlocks.cpp reads, writes and allocates blocks,
// FlashFs.cpp mounts, scans and finds them, FlashFsChain.cpp follows a file's
// blocks by their numbers, FlashFsFiles.cpp keeps the files. For those parts
// only.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct file_handle;
struct file_pick;

namespace flashfs {

constexpr int kFirmwareArea = 0x40000;
constexpr int kMaxSectors = 256;
constexpr int kHeaderImage = 68;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

inline int mountflags = 0;
inline bool mounted = false;
inline int nsec = 0, topsec = 0, blksize = 0, blkcount = 0, hdrsize = 0;
inline int sectorsize = 0;
inline int freesec = 0, writesec = 0, writeblk = 0;
inline std::uint32_t nextseq = 1;
inline std::uint16_t salloc[kMaxSectors];
inline std::uint8_t srefcnt[kMaxSectors];
// Sectors whose state is not one the file system knows (or reads erased)
// but whose block table shows blocks in use: their files are hidden, never
// reclaimed.
inline bool skeep[kMaxSectors];
// Retirements a mount decided on and the next change of the card carries
// out (a mount writes nothing): the source of a compaction cut off after
// its copy was made valid, or a sector holding nothing in use that becomes
// the spare again. Until then the scan takes them as retired.
enum Retire : std::uint8_t { kKeep = 0, kCopySource = 1, kLostSpare = 2 };
inline std::uint8_t sretire[kMaxSectors];
// The line that noted the last failure (flash_errline).
inline int errline = 0;

#define FLASH_FAIL(code) (flashfs::errline = __LINE__, (code))

inline std::uint32_t get32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline void put32(unsigned char* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

inline int sectorStart(int s) { return s * sectorsize; }
inline int blockAddress(int s, int b) { return sectorStart(s) + b * blksize; }
inline int entryAddress(int s, int b) { return sectorStart(s) + 128 + 6 * b; }
inline bool inFs(int address) { return address >= sectorStart(topsec) && address < sectorStart(nsec); }
inline int sectorOf(int address) { return address / sectorsize; }
inline int blockOf(int address) { return (address - sectorStart(sectorOf(address))) / blksize; }

inline bool isValidState(const unsigned char st[2]) { return st[0] == 0xA3 && st[1] == 0x3A; }

// An entry of a block in use: its state and one of the three block types.
inline bool isInUse(const unsigned char* entry)
{
    return entry[0] == 0x0F && (entry[5] == 0xF0 || entry[5] == 0xCC || entry[5] == 0xFC);
}

// Whether a sector's block table shows any block in use.
inline bool holdsBlocks(const std::vector<unsigned char>& table, int blocks)
{
    for (int e = 1; e < blocks; ++e)
        if (isInUse(&table[size_t(128 + 6 * e)]))
            return true;
    return false;
}

inline bool isErasedState(const unsigned char st[2])
{
    return (st[1] == 0x00 || st[1] == 0xFF) && (st[0] == 0xFF || st[0] == 0xA3 || st[0] == 0xF3 || st[0] == 0x00);
}

// Reads n card bytes in pieces the link can give (from its mirror where it
// holds them).
int readBytes(int address, unsigned char* out, int n);
// The same, read from the card itself.
int readCard(int address, unsigned char* out, int n);
// 0 when the card shows the n bytes erased (all 0xFF), FLASH_EDAMAGED when
// any is programmed.
int checkErased(int address, int n);
// Writes bytes in the file-system area and reads them back from the card:
// an odd length or an address below it is refused; a failed or empty write,
// or bytes the card does not hold as written, mean the flash is damaged.
int flash_put(int address, const void* data, int length);
int readState(int s, unsigned char st[2]);
int readTable(int s, std::vector<unsigned char>& table);
int eraseSector(int s);
// Moves one of a handle's sector references.
void holdSector(file_handle* fh, int which, int address);
void releaseAll(file_handle* fh);
// Allocates a block of this type holding the data; *address receives it.
// Only a block the card shows wholly erased is used: one that is not is
// marked dead and the next is tried.
int newBlock(int type, const void* data, int length, int* address, std::uint32_t* seqOut);
int freeBlock(int address);
// Carries out the retirements the mount left pending, before the first
// change of the card: 0, or the failure when a compaction's source could
// not be retired (its blocks would come back with any change made after).
int retirePending();
// Frees the blocks the file whose header is at `address` holds, at most
// `limit` data blocks, and none that another file holds.
int deleteFile(int address, long limit);
// Rebuilds the bookkeeping from the card after a compaction went wrong part
// way, so that nothing is taken for erased or free that the card holds.
int rescanCard();

// Blocks found by number. Numbers are unique as given out, but a stray
// cleared bit in a block's entry can make it repeat the number of another
// file's block, and compaction moves either anywhere on the card: a file
// must never be given the other one's block, whichever comes first.
//
// The census: the file headers and the blocks found by number (data and
// index blocks) of the valid sectors the bookkeeping counts, in card order;
// what every lookup of a block by its number chooses from.
class Census
{
public:
    int take();
    const std::vector<int>& holders(int type, std::uint32_t seq) const;
    const std::vector<int>& headers() const { return m_headers; }
    // The number of the header at `address`; 0 when none is in use there.
    std::uint32_t headerNumber(int address) const;

private:
    std::unordered_map<std::uint64_t, std::vector<int>> m_holders;
    std::vector<int> m_headers;
    std::unordered_map<int, std::uint32_t> m_headerNumbers;
};

// Whether the finished file whose header is at `address` is part deleted:
// a delete of it was cut off (FlashFsDelete.cpp). Its index lists its
// numbers rising, as they were given out; the last ones, in the order a
// delete frees them (from the end backwards, each index block after the
// data it lists), are held by no block in use, and each shows on the card
// as an entry marked dead with its type and number; the ones before them
// are held. A cleared bit can take a block out of use (in its entry or its
// sector's state) but not mark its entry dead, and a slot it changes names
// a smaller number, out of order: a fault is not taken for a delete.
int partDeleted(const Census& census, int address, bool* part);

// What a read of a file follows, up to `limit` data blocks: its index
// blocks (header first), the data numbers each lists, and the block each
// number gives (0 where none holds it).
struct FileBlocks
{
    std::vector<int> index;
    // The numbers the index blocks after the header were found by.
    std::vector<std::uint32_t> links;
    std::vector<std::vector<std::uint32_t>> data;
    std::vector<int> blocks;
    long listed = 0;
    // The index lists a number past the limit (asked for only).
    bool more = false;
    // The holders of the repeated numbers the file's check word accepted
    // (none when nothing is repeated or no reading was accepted: then the
    // first holder of each number held once is given, 0 for the others,
    // and the file reads as damaged).
    std::vector<file_pick> picks;
    // More than one reading of the repeated numbers gives the file's check
    // word with different bytes, or too many are repeated to try them:
    // nothing tells the file's bytes from others'. Blocks are given as when
    // none was accepted.
    bool ambiguous = false;
};

// Follows the file whose header is at `header`. Where a number it needs is
// held by more than one block, a finished file whose limit is its size's
// need takes the holders its check word accepts. With checkEnd, `more`
// tells whether the index goes on past the limit.
int followFile(const Census& census, int header, long limit, bool checkEnd, FileBlocks* out);
// Whether the numbers a file lists come in the order they were given out:
// its header's, then its data numbers, each index block's number between
// the data before and after it, every one larger than the one before. A
// stray bit in an index slot names a smaller number, one given out before,
// often another file's block.
bool listedInOrder(const Census& census, int header, const FileBlocks& blocks);
// Whether the last data block of a finished file of `size` bytes and
// check word `cksum`, at `address`, leaves its size in doubt: past the
// size (from the pad byte an odd size leaves) it holds bytes other than
// 0xFF, and the check word also holds for a longer size past which the
// block is erased. A size field a bit short leaves the file's own bytes
// there, and the longer size is then the file's; a cleared bit in the
// erased rest leaves no other size the check word holds for, and the file
// is whole.
int sizeInDoubt(int address, std::uint32_t size, std::uint32_t cksum, bool* doubt);
// Whether a block a finished file takes for a repeated data number may be
// another file's (FlashFsBorrowed.cpp): another file lists a number no
// block holds, one bit set above the taken block's number (the cleared
// bit that made its block repeat this one), and the taken block, in that
// place, gives the other file its check word where no other holder of the
// number does. A second cleared bit in the file's own block would leave
// the borrowed block the only one its check word takes.
int mayBeBorrowed(const Census& census, int header, const FileBlocks& blocks, bool* borrowed);
// A digest of block bytes, what tells holders of one number apart.
std::uint64_t digestOf(const unsigned char* bytes, int n);
// The holders of a number that differ in their first n bytes: the first of
// each kind, in card order.
int distinctBlocks(const std::vector<int>& held, int n, std::vector<int>* out);
// A finished file's size and check word, and whether every way through
// its index was followed.
struct WholeFile
{
    std::uint32_t size = 0, cksum = 0;
    bool everyWay = true;
};
// Among the ways through a finished file's index that list the blocks its
// size needs, in order, the reading of its repeated numbers whose bytes
// give the file's check word (FlashFsReadings.cpp). Where none does, or
// the file is ambiguous, the blocks are the first way's (`first`), as
// FileBlocks tells.
int chooseReading(const Census& census, const WholeFile& file, std::vector<FileBlocks>& ways, FileBlocks&& first,
                  FileBlocks* out);
// The block of this type and number whose bytes give this pick's digest;
// 6 when none.
int findPicked(const file_pick& pick, int* address);

} // namespace flashfs
