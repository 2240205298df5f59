/*
 * Serves a project image held in memory at codeptr as a one-file, read-only card and parses its
 * command stream. Reads pass from ProjectNew through FileUtil to flash_read, which copies bytes
 * and advances the handle. A four-byte header picks the method that fills body; raster and vector
 * cuts then jump to a separate data block, and patread decodes raster rows. The saved return
 * position lets the next header read resume the command stream. Callers mount, set identity, open,
 * then parse in file order, because version and resolution from earlier commands shape later
 * bodies.
 */
#include "machine/emulator/exec/Reader.h"
#include "machine/emulator/Frame.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace emu {

namespace {
// A fixed value, not computed from the image. The flash functions hand it out and FileUtil::open
// compares against it, so both sides must share this constant.
constexpr u32 kCheckValue = 0x1010;
constexpr int kFileType = 57; // '9', a project
} // namespace

// ---- the emulated card ---------------------------------------------------------

int flash_stat(const void* identity, file_info* info)
{
    // The image's address doubles as the file's identity, so a pointer to anything else is refused
    // with 1.
    if (identity != codeptr || !info)
        return 1;
    *info = file_info {};
    std::strcpy(info->name, "File");
    info->check = kCheckValue;
    info->type = kFileType;
    return 0;
}

int flash_open(const void* identity, file_handle* handle)
{
    if (identity != codeptr || !handle)
        return 1;
    *handle = file_handle {};
    handle->check = kCheckValue;
    return 0;
}

// count is in and out: bytes wanted, then bytes copied. The end of the image is not an error; it
// shows as a smaller count or 0 with a result of 0. With codelen 10, position 8 and a count of 4,
// two bytes are copied and the position becomes 10.
int flash_read(file_handle* handle, void* destination, int* count)
{
    // Clamping keeps codelen - position from going negative and the source pointer inside the
    // image, even if the handle holds an odd position.
    const int position = std::clamp(handle->position, 0, std::max(codelen, 0));
    const int n = std::max(0, std::min(*count, codelen - position));
    if (n > 0 && codeptr)
        std::memcpy(destination, codeptr + position, static_cast<size_t>(n));
    else if (!codeptr)
        *count = 0;
    *count = codeptr ? n : 0;
    handle->position = position + *count;
    if (LogCapture::instance && *count > 0)
        LogCapture::instance->logData(destination, *count);
    return 0;
}

int flash_seek(file_handle* handle, int position)
{
    // A position equal to codelen is allowed: it is the end, where the next read finds 0 bytes.
    if (position < 0 || position > codelen)
        return 1;
    handle->position = position;
    return 0;
}

int flash_tell(const file_handle* handle)
{
    return handle->position;
}

int flash_cksum(const void* identity, u32* value)
{
    if (identity != codeptr)
        return 1;
    if (value)
        *value = kCheckValue;
    return 0;
}

// The card cannot be changed or listed: create, write and dir fail with 1 whatever the state.
int flash_create()
{
    return 1;
}
int flash_write()
{
    return 1;
}
int flash_dir()
{
    return 1;
}
// Close, mount and unmount have nothing to do here and succeed; the open and mounted state is kept
// in FileUtil.
int flash_close()
{
    return 0;
}
int flash_mount()
{
    return 0;
}
int flash_unmount()
{
    return 0;
}

// ---- card file object ------------------------------------------------------------

int FileUtil::_mounts = 0;

// Common exit for most FileUtil calls: it records the code in lastResult and, when raiseErrors is
// set, reports a nonzero one through exthrow before handing it back.
int FileUtil::result(int r)
{
    lastResult = r;
    if (r != 0 && raiseErrors)
        exthrow(42, 386);
    return r;
}

void FileUtil::_reset(bool raise)
{
    *this = FileUtil {};
    raiseErrors = raise;
}

// Clears identity and description, so the caller must set both after mounting; values set earlier
// are lost and open would then fail with -4.
int FileUtil::mount()
{
    description = file_info {};
    identity = nullptr;
    isOpen = false;
    lastResult = 0;
    ++_mounts;
    mounted = true;
    return 0;
}

int FileUtil::unmount()
{
    // Closing comes first so that no file stays open on an unmounted card. A second unmount does
    // nothing, which keeps _mounts from being lowered twice.
    if (mounted) {
        close();
        mounted = false;
        --_mounts;
    }
    return 0;
}

// Tests state before identity: -6 not mounted, -2 already open, -4 no identity, 1 not the image.
// With check set, description must also carry the check value, as flash_stat fills it in, or the
// result is 9. Success starts a fresh handle.
int FileUtil::open(bool check)
{
    if (!mounted)
        return result(-6);
    if (isOpen)
        return result(-2);
    if (!identity)
        return result(-4);
    if (check) {
        if (identity != codeptr)
            return result(1);
        if (description.check != kCheckValue)
            return result(9);
    }
    if (identity != codeptr)
        return result(1);
    handle = file_handle {};
    handle.check = kCheckValue;
    isOpen = true;
    return result(0);
}

// Both arguments are ignored; the identity and description set beforehand decide what is opened.
int FileUtil::open(const char*, int)
{
    lastResult = 0;
    return open(true);
}

int FileUtil::find(int, bool)
{
    lastResult = 0;
    return 0;
}

int FileUtil::find(const char*, int, bool)
{
    lastResult = 0;
    return 0;
}

// No path succeeds. With flag set the name and type are still recorded in description, the name
// cut to fit, before the result 1; without it a mounted, closed card gives -3.
int FileUtil::create(const char* name, int type, bool flag)
{
    if (!mounted)
        return result(-6);
    if (isOpen)
        return result(-2);
    if (flag) {
        std::snprintf(description.name, sizeof description.name, "%s", name ? name : "");
        description.size = 0;
        description.type = type;
        return result(1);
    }
    return result(-3);
}

int FileUtil::createUnique(const char* name, int type)
{
    int r = -3;
    char candidate[40];
    // Only -3 moves on to the next number; any other code ends the search at once and is returned.
    for (int i = 1; i <= 999 && r == -3; ++i) {
        // At most 29 characters of the name plus three digits and the terminator make 33 bytes,
        // which fits candidate. "Sign" becomes "Sign001", then "Sign002".
        std::snprintf(candidate, sizeof candidate, "%.29s%03d", name ? name : "", i);
        r = create(candidate, type, false);
    }
    return r;
}

int FileUtil::close()
{
    isOpen = false;
    return result(0);
}

// A short read still returns 0 here; the caller must look at count. The overload taking a plain
// int turns a shortfall into 6.
int FileUtil::read(void* buffer, int* count)
{
    if (!isOpen)
        return result(-5);
    return result(flash_read(&handle, buffer, count));
}

int FileUtil::read(void* buffer, int count)
{
    int n = count;
    const int r = read(buffer, &n);
    if (r != 0)
        return r;
    // Asking for 4 bytes with 3 left gives 6, yet those 3 bytes are already in the buffer.
    return result(n < count ? 6 : 0);
}

int FileUtil::_read(void* buffer, int count)
{
    return result(read(buffer, count));
}

// Builds a big-endian number from n bytes, where n must be 0 to 4 to fit b. Bytes that could not
// be read stay 0 and no error is returned, so a caller who cares must check lastResult. With only
// 0x12 left, a two-byte read gives 0x1200.
u32 FileUtil::readBE(int n)
{
    u8 b[4] = {};
    read(b, n);
    u32 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

u32 FileUtil::read8u()
{
    return readBE(1);
}
u32 FileUtil::read16u()
{
    return readBE(2);
}
u32 FileUtil::read24u()
{
    return readBE(3);
}
u32 FileUtil::read32u()
{
    return readBE(4);
}
i32 FileUtil::read24()
{
    const u32 v = readBE(3);
    // Copies bit 23 into the top byte to keep the sign: 0xFFFFFE becomes -2, while 0x000005 stays
    // 5.
    return (v & 0x800000u) ? static_cast<i32>(v | 0xff000000u) : static_cast<i32>(v);
}

// Fails with 1 when open and -5 when not. The buffer is not touched, which is why the sized
// writers below can pass nullptr.
int FileUtil::write(const void*, int)
{
    return result(isOpen ? 1 : -5);
}
int FileUtil::write8(u32)
{
    return write(nullptr, 1);
}
int FileUtil::write16(u32)
{
    return write(nullptr, 2);
}
int FileUtil::write24(u32)
{
    return write(nullptr, 3);
}
int FileUtil::write32(u32)
{
    return write(nullptr, 4);
}

// A success returns directly and leaves lastResult as it was; only failures go through result().
int FileUtil::seek(int position)
{
    if (!isOpen)
        return result(-5);
    if (position < 0 || position > codelen)
        return result(1);
    flash_seek(&handle, position);
    return 0;
}

// ---- command reader --------------------------------------------------------------

int ProjectNew::bitCnt = 0;
i16 ProjectNew::pieceCount = 1;
Bit_t ProjectNew::bitList[19];
Bit_t* ProjectNew::cuttingBit = nullptr;
ProjectNew project;

// Resets the static state that all readers share. initialize() leaves it alone, so opening another
// project does not clear these values.
void ProjectNew::resetShared()
{
    bitCnt = 0;
    pieceCount = 1;
    for (Bit_t& b : bitList)
        b = Bit_t {};
    cuttingBit = nullptr;
}

// close() calls into the FileUtil, which this object does not own, so that FileUtil must outlive
// the reader or the reader must be closed first.
ProjectNew::~ProjectNew()
{
    close();
}

void ProjectNew::initialize(FileUtil* f)
{
    FileUtil* keep = f;
    bitCount = bitIndex = 0;
    resolution = version = info2 = boardKind = 0;
    thickness = across = along = 0;
    peek = 0;
    code = 0;
    body = command_type {};
    std::memset(passList, 0, sizeof passList);
    dataOffset = 0;
    returnPosition = 0;
    returnPending = false;
    file = keep;
}

// Starts a new project: all per-project parse state is cleared before the file is opened.
int ProjectNew::open(FileUtil& f, bool check)
{
    initialize(&f);
    if (f.open(check) != 0)
        return 50;
    return 0;
}

// Reopens the current file and keeps the parse state. It gives 50 after close(), which drops the
// file pointer.
int ProjectNew::open()
{
    if (!file || file->open(true) != 0)
        return 50;
    return 0;
}

int ProjectNew::close()
{
    if (file) {
        if (file->close() != 0) {
            file = nullptr;
            return 51;
        }
        file = nullptr;
    }
    return 0;
}

float ProjectNew::perRes(u32 v) const
{
    return static_cast<float>(v) / static_cast<float>(resolution);
}

int ProjectNew::getNextCmdHeader(int& outCode)
{
    // The previous cut left the file in its data block. Going back first is what makes the next
    // four bytes a header and not cut data.
    if (returnPending) {
        if (file && file->isOpen && returnPosition >= 0 && returnPosition <= codelen)
            file->seek(returnPosition);
        returnPending = false;
        returnPosition = 0;
    }
    if (!file)
        return 53;
    u8 h[4] = {};
    if (file->read(h, 4) != 0)
        return 53;
    // A header is E3 3E, the code, and the code with all bits flipped. Code 4 is therefore E3 3E
    // 04 FB; anything else gives 52.
    if (h[0] != 0xE3 || h[1] != 0x3E || h[3] != static_cast<u8>(h[2] ^ 0xFF))
        return 52;
    outCode = h[2];
    return 0;
}

// Reads a header once and keeps its code: peek 1 means the header is consumed but the body is not.
// Repeated peeks return the same code without moving the file, and ParseCommand then goes straight
// to the body.
int ProjectNew::PeekCommand(int& outCode)
{
    if (peek == 1) {
        outCode = code;
        return 0;
    }
    const int r = getNextCmdHeader(outCode);
    if (r == 0) {
        peek = 1;
        code = outCode;
    }
    return r;
}

int ProjectNew::ParseCommand(command_type& out)
{
    if (peek != 1) {
        int c = 0;
        const int r = getNextCmdHeader(c);
        if (r != 0)
            return r;
        code = c;
    }
    peek = 1;
    // Later bodies divide by resolution, so most commands are refused with 23 until it is set. The
    // five codes let through either do not use it or, for 13, read it themselves.
    if (resolution == 0 && code != 7 && code != 8 && code != 11 && code != 13 && code != 255)
        return 23;
    // A new command starts from a clean record: fields a short body does
    // not reach read as 0.
    body = command_type {};
    body.code = static_cast<u8>(code);
    body.version = version;
    int r = 0;
    switch (code) {
    case 1: {
        u8 b = 0;
        if (file->read(&b, 1) != 0)
            return 55;
        bitIndex = b;
        body.loadBit.index = b;
        break;
    }
    case 2:
        r = LoadWood_Cmd();
        break;
    case 3:
        r = RasterCut_Cmd();
        break;
    case 4:
        r = VectorCut_Cmd(false);
        break;
    case 6:
        r = VectorCut_Cmd(true);
        break;
    case 5:
    case 255:
        break;
    case 7:
        r = ProjectInfo_Cmd();
        break;
    case 8:
        body.quality.quality = static_cast<u8>(file->read8u());
        break;
    case 9:
        r = EdgeRout_Cmd();
        break;
    case 10:
        r = DrillHole_Cmd();
        break;
    case 11:
        bitCount = static_cast<u8>(file->read8u());
        body.bitHeader.count = bitCount;
        break;
    case 12:
        r = BitEntry_Cmd();
        break;
    case 13:
        r = BoardHeader_Cmd();
        break;
    case 14:
        r = Keyhole_Cmd();
        break;
    case 15:
        r = LoadScanWood_Cmd();
        break;
    default:
        return 54;
    }
    if (r != 0)
        return r;
    // Set only after the body has parsed, so the next peek or parse reads a new header. After a
    // failure peek stays 1 and the same code remains current.
    peek = 2;
    getLastCommand(out);
    return 0;
}

void ProjectNew::getLastCommand(command_type& out) const
{
    if (code > 15 && code != 255) {
        out.code = static_cast<u8>(code);
        out.version = version;
        return;
    }
    out = body;
    out.code = static_cast<u8>(code);
    out.version = version;
    // The pass list is not copied: passes points into this reader, so it holds good only until a
    // later command refills passList or initialize() clears it.
    if (code == 4 || code == 6)
        out.vector.passes = passList;
    if (code == 14) {
        rel_printf("Keyhole: %04x %d (%d,%d) %f %f\n", body.keyhole.direction, resolution, body.keyhole.x,
            body.keyhole.y, static_cast<double>(body.keyhole.depth),
            static_cast<double>(body.keyhole.length));
    }
}

int ProjectNew::LoadWood_Cmd()
{
    load_wood_cmd_type& w = body.loadWood;
    // A failed name read is remembered and reported as 56 only at the end, after the remaining
    // fields have been read.
    const int nameResult = file->read(w.name, 20);
    const u16 face = static_cast<u16>(file->read16u());
    // The top bit marks a turned board. From version 5 the low six bits are the faces, so 0x8003
    // is turned with faces 3; before that the low twelve bits are the resolution, needed for the
    // sizes that follow.
    w.turned = (face & 0x8000) != 0;
    if (version >= 5) {
        w.faces = static_cast<u8>(face & 0x3F);
    } else {
        resolution = face & 0x0FFF;
        if (resolution == 0)
            return 23;
        w.thickness = perRes(file->read16u());
        w.across = perRes(file->read24u());
        w.along = perRes(file->read24u());
        w.kind = version >= 4 ? static_cast<u16>(file->read16u()) : 0;
    }
    w.resolution = resolution;
    if (nameResult != 0)
        return 56;
    return 0;
}

// A carve-on-scan board's load: its name and the three scan values. The
// machine carries it out as a first-face load of the board in the header.
int ProjectNew::LoadScanWood_Cmd()
{
    load_wood_cmd_type& w = body.loadWood;
    const int nameResult = file->read(w.name, 20);
    // These eight bytes are read and dropped to bring the file to the end of the body, where the
    // next header starts.
    file->read24u();
    file->read24u();
    file->read16u();
    w.turned = false;
    w.faces = 1;
    w.resolution = resolution;
    if (nameResult != 0)
        return 56;
    return 0;
}

int ProjectNew::RasterCut_Cmd()
{
    raster_cmd_type& c = body.raster;
    // Capping at 0x7fffffff keeps the cast from turning a large offset negative.
    dataOffset = static_cast<int>(std::min<u32>(file->read32u(), 0x7fffffffu));
    c.flags = version != 0 ? static_cast<u16>(file->read16u()) : 0;
    c.x = file->read24();
    c.y = file->read24();
    c.baseLevel = static_cast<i16>(file->read16u());
    c.lines = file->read24();
    c.samples = file->read24();
    c.depthRange = static_cast<i16>(file->read16u());
    c.resolution = resolution;
    c.file = file;
    // Must come after the last field, because the position saved here is where the next command
    // header is looked for. On success the file is left at the start of the row data.
    if (jumpDataOffset() != 0)
        return 57;
    return 0;
}

int ProjectNew::VectorCut_Cmd(bool cutting)
{
    vector_cmd_type& c = body.vector;
    dataOffset = static_cast<int>(std::min<u32>(file->read32u(), 0x7fffffffu));
    c.flags = version != 0 ? static_cast<u16>(file->read16u()) : 0;
    c.x = file->read24();
    c.y = file->read24();
    if (!cutting && version >= 2)
        c.depth = static_cast<float>(static_cast<i16>(file->read16u())) / static_cast<float>(resolution);
    if (c.flags & 0x10)
        c.pass1 = perRes(file->read16u());
    if (c.flags & 0x20) {
        c.pass2 = perRes(file->read16u());
        // The second pass value also serves as the third unless flag 0x40 brings its own. Flag
        // 0x20 alone with 500 at resolution 1000 gives 0.5 for both.
        c.pass3 = c.pass2;
    }
    if (c.flags & 0x40)
        c.pass3 = perRes(file->read16u());
    int passResult = 0;
    c.passCount = 0;
    // Versions 0 and 1 store a count byte and that many pass bytes. The count can reach 255, so
    // passList must have room for that many.
    if (!cutting && version <= 1) {
        u8 n = 0;
        if (file->read(&n, 1) != 0)
            passResult = 58;
        else if (n > 0 && file->read(passList, n) != 0)
            passResult = 58;
        c.passCount = n;
    }
    c.tabWord = 0x0043;
    if ((c.flags & 0x100) && version >= 6)
        c.tabWord = static_cast<u16>(file->read16u());
    int maxResult = 0;
    if ((c.flags & 0x200) && version >= 6) {
        c.maxPass = perRes(file->read16u());
        // At resolution 1000 a stored 62 gives 0.062 and is rejected, while 63 passes. The error
        // is held back so that the jump below still saves the return position.
        if (c.maxPass < 0.0625f)
            maxResult = 59;
    }
    c.resolution = resolution;
    c.file = file;
    // A failed jump wins with 60, then a pass list error, then the limit error.
    if (jumpDataOffset() != 0)
        return 60;
    if (passResult)
        return passResult;
    return maxResult;
}

int ProjectNew::ProjectInfo_Cmd()
{
    info_cmd_type& c = body.info;
    // The version read here decides which optional fields later bodies contain, so this command
    // has to come before them; a wrong version would shift every following field.
    version = static_cast<u16>(file->read16u());
    info2 = version != 0 ? static_cast<u16>(file->read16u()) : 0;
    c.version = version;
    c.second = info2;
    c.pieces = static_cast<u16>(file->read16u());
    pieceCount = static_cast<i16>(c.pieces);
    if (version >= 5) {
        for (u32& v : c.values)
            v = file->read32u();
        file->read(c.bytes, 16);
    }
    body.version = version;
    return 0;
}

int ProjectNew::EdgeRout_Cmd()
{
    edge_rout_cmd_type& c = body.edgeRout;
    c.flags = static_cast<u16>(file->read16u());
    c.inset = version >= 3 ? perRes(file->read16u()) : 0.0f;
    // Kept as the raw signed number, unlike inset, which is divided by the resolution; resolution
    // is stored alongside for the user of the record.
    c.depth = static_cast<i16>(file->read16u());
    c.resolution = resolution;
    if ((c.flags & 0x200) && version >= 6) {
        c.maxPass = perRes(file->read16u());
        if (c.maxPass < 0.0625f)
            return 61;
    }
    return 0;
}

int ProjectNew::DrillHole_Cmd()
{
    drill_hole_cmd_type& c = body.drill;
    c.flags = static_cast<u16>(file->read16u());
    c.x = file->read24();
    c.y = file->read24();
    // With bit 0 set the body has no depth word at all. Reading one anyway would take the
    // diameter's bytes.
    c.depth = (c.flags & 1)
        ? 0.0f
        : static_cast<float>(static_cast<i16>(file->read16u())) / static_cast<float>(resolution);
    c.diameter = static_cast<float>(static_cast<i16>(file->read16u())) / static_cast<float>(resolution);
    c.resolution = resolution;
    if ((c.flags & 0x200) && version >= 6) {
        c.maxPass = perRes(file->read16u());
        if (c.maxPass < 0.0625f)
            return 62;
    }
    return 0;
}

int ProjectNew::BitEntry_Cmd()
{
    bit_entry_cmd_type& c = body.bitEntry;
    c.index = static_cast<u8>(file->read8u());
    const u32 a = file->read16u();
    // The stored width is halved into a radius: 250 at resolution 1000 becomes 0.125. The smallest
    // and largest radius below are formed the same way.
    c.radius = static_cast<float>(a) * 0.5f / static_cast<float>(resolution);
    c.code = file->read32u();
    c.use = static_cast<u16>(file->read16u());
    const u32 b = file->read16u();
    const u32 d2 = file->read16u();
    c.minRadius = static_cast<float>(b) * 0.5f / static_cast<float>(resolution);
    c.maxRadius = static_cast<float>(d2) * 0.5f / static_cast<float>(resolution);
    c.maxDepth = perRes(file->read16u());
    return 0;
}

int ProjectNew::BoardHeader_Cmd()
{
    if (version < 5)
        return 63;
    board_hdr_cmd_type& c = body.boardHeader;
    // Resolution is read and tested before the sizes because perRes divides by it. The board's
    // sizes are kept both in the reader and in the command record.
    resolution = static_cast<u16>(file->read16u());
    if (resolution == 0)
        return 23;
    c.resolution = resolution;
    thickness = c.thickness = perRes(file->read16u());
    across = c.across = perRes(file->read24u());
    along = c.along = perRes(file->read24u());
    boardKind = c.kind = static_cast<u16>(file->read16u());
    c.flags = static_cast<u16>(file->read16u());
    c.deepTop = perRes(file->read16u());
    c.deepBack = perRes(file->read16u());
    return 0;
}

int ProjectNew::Keyhole_Cmd()
{
    keyhole_cmd_type& c = body.keyhole;
    c.direction = static_cast<u16>(file->read16u());
    c.x = file->read24();
    c.y = file->read24();
    c.depth = perRes(file->read16u());
    c.length = perRes(file->read16u());
    c.resolution = resolution;
    return 0;
}

// Saves the position after the command body and moves to dataOffset. Only one jump may be
// outstanding; a second gives 65 and keeps the first return position.
int ProjectNew::jumpDataOffset()
{
    if (returnPending)
        return 65;
    returnPosition = (file && file->isOpen) ? file->tell() : 0;
    // Set before the offset is tested, so even a bad offset (64) leaves a way back to the command
    // stream.
    returnPending = true;
    if (!file || !file->isOpen || dataOffset < 0 || dataOffset > codelen)
        return 64;
    file->seek(dataOffset);
    return 0;
}

// Goes back to the start of the current cut's data, for another pass over it, without touching the
// saved return position. It needs an outstanding jump, else 65.
int ProjectNew::resetDataOffset()
{
    if (!returnPending)
        return 65;
    if (!file || !file->isOpen)
        return 64;
    if (dataOffset < 0 || dataOffset > codelen)
        return 64;
    file->seek(dataOffset);
    return 0;
}

// Returns to the command stream early; getNextCmdHeader would otherwise do it. The result is the
// saved position, or 0 when no jump was outstanding.
int ProjectNew::restoreLastDataOffset()
{
    if (!returnPending)
        return 0;
    const int position = returnPosition;
    if (file && file->isOpen && position >= 0 && position <= codelen)
        file->seek(position);
    returnPending = false;
    returnPosition = 0;
    return position;
}

Bit_t* ProjectNew::getBit(int i)
{
    if (i < 0 || i > 18 || i > bitCnt)
        return nullptr;
    return &bitList[i];
}

void ProjectNew::setBit(int i, const Bit_t* bit)
{
    if (i >= 0 && i <= 17 && bit)
        bitList[i] = *bit;
}

// ---- raster rows -------------------------------------------------------------------

RasterRecord pattern;

// Hands out one byte at a time from a shared 256-byte buffer. Whoever moves the file must also
// empty the buffer by making index equal fill, or leftover bytes from the old place come out
// first.
int patbyte(FileUtil& file, u8* byte)
{
    if (pattern.index >= pattern.fill) {
        // The end of the data fails with the read index reached (never 0:
        // an empty buffer that finds nothing more fails with 1).
        const int reached = pattern.index;
        int n = 256;
        const int r = file.read(pattern.buffer, &n);
        if (r != 0)
            return r;
        pattern.fill = n;
        pattern.index = 0;
        if (n == 0)
            return reached != 0 ? reached : 1;
    }
    *byte = pattern.buffer[pattern.index++];
    return 0;
}

namespace {
int patreadOnce(FileUtil& file, i16* row, int n)
{
    u16 v = 0;
    int repeat = 0;
    u16 c1 = 0x500A, c2 = 0x3C3C;
    for (int i = 0; i < n; ++i) {
        if (repeat > 0) {
            --repeat;
        } else {
            u8 b = 0;
            int r = patbyte(file, &b);
            if (r != 0)
                return r;
            if (b < 0x80) {
                // Bytes below 0x80 are a signed seven-bit step from the previous value: 0x05 adds
                // 5 and 0x7F adds -1.
                const int delta = (b & 0x40) ? static_cast<int>(b) - 0x80 : static_cast<int>(b);
                v = static_cast<u16>(v + delta);
            } else if (b >= 0xC0) {
                u8 m = 0;
                r = patbyte(file, &m);
                if (r != 0)
                    return r;
                // A byte from 0xC0 up starts an absolute twelve-bit value: C1 02 gives 1 * 256 + 2
                // = 258.
                v = static_cast<u16>((b & 0x0F) * 256 + m);
            } else {
                // This sample already repeats v, and repeat counts the ones after it, so 0x80
                // covers two samples and 0xBF covers 65. A run does not carry over into the next
                // row.
                repeat = (b & 0x3F) + 1;
            }
        }
        // Rotating before the XOR makes c2 depend on sample order, which c1 alone would miss. Both
        // run over the unscaled values, so the scale does not affect the check.
        c2 = static_cast<u16>((c2 << 1) | (c2 >> 15));
        c1 ^= v;
        c2 ^= v;
        // The product is formed in 64 bits to avoid overflow, and a zero denominator gives 0
        // instead of a division fault. Only the low 16 bits are kept, so a result too large for
        // i16 wraps.
        const i64 scaled = pattern.denominator != 0
            ? static_cast<i64>(static_cast<i16>(v)) * pattern.numerator / pattern.denominator
            : 0;
        row[i] = static_cast<i16>(static_cast<u16>(static_cast<u64>(scaled) & 0xffff));
    }
    // Four big-endian bytes follow the samples: c1, then c2. The row has already been written by
    // now, so its contents count only when the result is 0.
    u8 w[4] = {};
    for (u8& b : w) {
        const int r = patbyte(file, &b);
        if (r != 0)
            return r;
    }
    if (((w[0] << 8) | w[1]) != c1 || ((w[2] << 8) | w[3]) != c2)
        return 9;
    return 0;
}
} // namespace

// Decodes one row of n samples, trying up to three times from the same starting byte. It returns
// 0, -5 for a closed file, or the last attempt's error, such as 9 for a failed check.
int patread(FileUtil& file, i16* row, int n)
{
    if (!file.isOpen)
        return -5;
    // The file is ahead of the decoder by the unread buffered bytes. At position 512 with fill 256
    // and index 100, the row starts at 512 - 156 = 356.
    const int start = file.tell() - (pattern.fill - pattern.index);
    int r = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            if (start < 0 || start > codelen)
                return 1;
            // Emptying the buffer together with the seek forces the retry to fetch the row from
            // the file again.
            pattern.fill = pattern.index = 0;
            file.seek(start);
        }
        r = patreadOnce(file, row, n);
        if (r == 0)
            return 0;
    }
    return r;
}

} // namespace emu
