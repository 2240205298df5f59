#pragma once
// The cut program as the emulated machine reads it: the one-file memory
// card over the caller's bytes, the card file object, the command reader
// with its typed command records, and the raster row decoder.
#include "machine/emulator/Bits.h"
#include "machine/emulator/Types.h"

namespace emu {

// ---- the emulated card: one file, the program image -------------------------

struct file_info
{
    char name[33] = {};
    int size = 0;
    int second = 0;
    u32 check = 0;
    int type = 0;
};

struct file_handle
{
    int position = 0;
    u32 check = 0;
};

int flash_stat(const void* identity, file_info* info);
int flash_open(const void* identity, file_handle* handle);
int flash_read(file_handle* handle, void* destination, int* count);
int flash_seek(file_handle* handle, int position);
int flash_tell(const file_handle* handle);
int flash_cksum(const void* identity, u32* value);
int flash_create();
int flash_write();
int flash_dir();
int flash_close();
int flash_mount();
int flash_unmount();

// One card file object.
class FileUtil
{
public:
    file_info description;
    file_handle handle;
    const void* identity = nullptr;
    bool isOpen = false;
    int lastResult = 0;
    bool mounted = false;
    bool raiseErrors = false;

    static int _mounts;

    int mount();
    int unmount();
    int open(bool check);
    int open(const char* name, int type);
    int find(int type, bool flag);
    int find(const char* name, int type, bool flag);
    int create(const char* name, int type, bool flag);
    int createUnique(const char* name, int type);
    int close();
    int read(void* buffer, int* count);
    int read(void* buffer, int count);
    int _read(void* buffer, int count);
    u32 read8u();
    u32 read16u();
    u32 read24u();
    u32 read32u();
    i32 read24();
    int write(const void* buffer, int count);
    int write8(u32 v);
    int write16(u32 v);
    int write24(u32 v);
    int write32(u32 v);
    int seek(int position);
    int tell() const { return handle.position; }
    int result(int r);
    const char* errorStr() const { return "This Happened?"; }
    void _reset(bool raise);

private:
    u32 readBE(int n);
};

// ---- command records -------------------------------------------------------

struct load_bit_cmd_type
{
    u8 index = 0;
};
struct load_wood_cmd_type
{
    char name[21] = {};
    bool turned = false;
    u8 faces = 0;
    bool flag6 = false;
    u16 resolution = 0;
    float thickness = 0, across = 0, along = 0;
    u16 kind = 0;
};
struct raster_cmd_type
{
    u16 flags = 0;
    u16 resolution = 0;
    i32 x = 0, y = 0;
    i32 lines = 0, samples = 0;
    i16 baseLevel = 0;
    i16 depthRange = 0;
    FileUtil* file = nullptr;
};
struct vector_cmd_type
{
    u16 flags = 0;
    u16 resolution = 0;
    u16 tabWord = 0x0043;
    i32 x = 0, y = 0;
    float depth = 0;
    float pass1 = 0, pass2 = 0, pass3 = 0;
    float maxPass = 0;
    u8 passCount = 0;
    const u8* passes = nullptr;
    FileUtil* file = nullptr;
};
struct info_cmd_type
{
    u16 version = 0;
    u16 second = 0;
    u16 pieces = 0;
    u32 values[3] = {};
    u8 bytes[16] = {};
};
struct set_quality_cmd_type
{
    u8 quality = 0;
};
struct edge_rout_cmd_type
{
    u16 flags = 0;
    u16 resolution = 0;
    i16 depth = 0;
    float inset = 0;
    float maxPass = 0;
};
struct drill_hole_cmd_type
{
    u16 flags = 0;
    u16 resolution = 0;
    i32 x = 0, y = 0;
    float depth = 0;
    float diameter = 0;
    float maxPass = 0;
};
struct bit_hdr_cmd_type
{
    u8 count = 0;
};
struct bit_entry_cmd_type
{
    u8 index = 0;
    float radius = 0;
    u32 code = 0;
    u16 use = 0;
    float minRadius = 0, maxRadius = 0, maxDepth = 0;
};
struct board_hdr_cmd_type
{
    u16 resolution = 0;
    float thickness = 0, across = 0, along = 0;
    u16 kind = 0;
    u16 flags = 0;
    float deepTop = 0, deepBack = 0;
};
struct keyhole_cmd_type
{
    u16 direction = 0;
    u16 resolution = 0;
    i32 x = 0, y = 0;
    float depth = 0;
    float length = 0;
};

// The record handed to the executor: code, version, and the typed body of
// the command (only the member named after the code is meaningful).
struct command_type
{
    u8 code = 0;
    u16 version = 0;
    load_bit_cmd_type loadBit;
    load_wood_cmd_type loadWood;
    raster_cmd_type raster;
    vector_cmd_type vector;
    info_cmd_type info;
    set_quality_cmd_type quality;
    edge_rout_cmd_type edgeRout;
    drill_hole_cmd_type drill;
    bit_hdr_cmd_type bitHeader;
    bit_entry_cmd_type bitEntry;
    board_hdr_cmd_type boardHeader;
    keyhole_cmd_type keyhole;
};

// ---- the command reader ------------------------------------------------------

class ProjectNew
{
public:
    FileUtil* file = nullptr;
    u8 bitCount = 0;
    u8 bitIndex = 0;
    u16 resolution = 0;
    u16 version = 0;
    u16 info2 = 0;
    u16 boardKind = 0;
    float thickness = 0, across = 0, along = 0;
    int peek = 0;
    int code = 0;
    command_type body;
    u8 passList[256] = {};
    int dataOffset = 0;
    int returnPosition = 0;
    bool returnPending = false;

    static int bitCnt;
    static i16 pieceCount;
    static Bit_t bitList[19];
    static Bit_t* cuttingBit;

    ProjectNew() = default;
    explicit ProjectNew(FileUtil* f) { initialize(f); }
    ~ProjectNew();
    void initialize(FileUtil* f);
    int open(FileUtil& f, bool check);
    int open();
    int close();

    int getNextCmdHeader(int& outCode);
    int PeekCommand(int& outCode);
    int ParseCommand(command_type& out);
    void getLastCommand(command_type& out) const;

    int jumpDataOffset();
    int resetDataOffset();
    int restoreLastDataOffset();

    Bit_t* getBit(int i);
    void setBit(int i, const Bit_t* bit);

    int LoadWood_Cmd();
    int LoadScanWood_Cmd();
    int RasterCut_Cmd();
    int VectorCut_Cmd(bool cutting);
    int ProjectInfo_Cmd();
    int EdgeRout_Cmd();
    int DrillHole_Cmd();
    int BitEntry_Cmd();
    int BoardHeader_Cmd();
    int Keyhole_Cmd();
    int EndOfScript_Cmd() { return 0; }
    int UnknownCommand() { return 54; }

    // Resets the values shared by all readers (program start state).
    static void resetShared();

private:
    float perRes(u32 v) const;
};

extern ProjectNew project;

// ---- raster rows -------------------------------------------------------------

// The module-level raster record: the read buffer of the row decoder, the
// row scale, and the carve's geometry.
struct RasterRecord
{
    u8 buffer[256] = {};
    int fill = 0;
    int index = 0;
    i32 numerator = 0;
    i32 denominator = 0;
    int columns = 0;
    int rows = 0;
    Point size;
    i32 countsPerRow = 0;
    i32 countsPerColumn = 0;
    int rowsRead = 0;
    int firstRowPosition = 0;
};
extern RasterRecord pattern;

// Decodes one row of n cells into row (check words, three attempts).
int patread(FileUtil& file, i16* row, int n);
// The next byte of the raster data through the read buffer.
int patbyte(FileUtil& file, u8* byte);

} // namespace emu
