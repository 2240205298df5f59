/*
 * Parses a complete cut program held in memory into a Program. The footer at the end is read
 * first, because it gives the metadata offset and the position nothing else may reach past.
 * Commands are then walked from offset 0 to EndOfScript, and the metadata must begin exactly where
 * they stop; its own end marks where data blocks may start. Last, the data offset of each raster
 * or vector cut is followed and the block there decoded once, however many cuts share it. The
 * first failure ends the reading, and its message is the one handed back.
 */
#include "machine/program/ProgramReader.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace cutprogram {

// The two vector kinds print as "VectorCut" and "CutoutCut", unlike their enumerators. The switch
// has no default, so compilers can warn when a new Kind lacks a case; a value outside the enum
// falls through to "?".
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::ProjectInfo:
        return "ProjectInfo";
    case Kind::SetQuality:
        return "SetQuality";
    case Kind::BoardHeader:
        return "BoardHeader";
    case Kind::LoadWood:
        return "LoadWood";
    case Kind::LoadScanWood:
        return "LoadScanWood";
    case Kind::BitHeader:
        return "BitHeader";
    case Kind::BitEntry:
        return "BitEntry";
    case Kind::LoadBit:
        return "LoadBit";
    case Kind::RasterCut:
        return "RasterCut";
    case Kind::CarvingVectorCut:
        return "VectorCut";
    case Kind::CuttingVectorCut:
        return "CutoutCut";
    case Kind::DrillHole:
        return "DrillHole";
    case Kind::EdgeRout:
        return "EdgeRout";
    case Kind::Keyhole:
        return "Keyhole";
    case Kind::EndOfScript:
        return "EndOfScript";
    }
    return "?";
}

// Compares names by content and returns the first match. With the default fallback an absent field
// and a field holding 0 look alike, so use has() where that matters, as with a drill's optional
// depth.
int64_t Command::value(const char* field, int64_t fallback) const
{
    for (const Field& f : fields)
        if (std::strcmp(f.name, field) == 0)
            return f.value;
    return fallback;
}

bool Command::has(const char* field) const
{
    for (const Field& f : fields)
        if (std::strcmp(f.name, field) == 0)
            return true;
    return false;
}

// Matches the exact start of a block; an offset into the middle of one gives null. The pointer
// refers into `rasters`, so adding to or sorting that vector invalidates it.
const RasterBlock* Program::rasterAt(int64_t offset) const
{
    for (const RasterBlock& b : rasters)
        if (b.offset == offset)
            return &b;
    return nullptr;
}

const VectorBlock* Program::vectorAt(int64_t offset) const
{
    for (const VectorBlock& b : vectors)
        if (b.offset == offset)
            return &b;
    return nullptr;
}

namespace {

// Works on a borrowed buffer that must outlive it. The u8 to s24 accessors do no bounds check of
// their own: callers first test the range with has() or against m_footerStart. Multi-byte numbers
// are big-endian.
class Reader
{
public:
    Reader(const uint8_t* d, size_t n) : m_d(d), m_n(int64_t(n)) { }

    // Keeps the first message and ignores later ones. It returns false so that a caller can report
    // and leave in one statement.
    bool fail(const QString& text, int64_t at)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 at offset %2").arg(text).arg(at);
        return false;
    }

    // Subtracts instead of computing at + count, which could overflow for a huge count; testing at
    // <= m_n first keeps the difference from going negative. With 10 bytes, 2 bytes at offset 8
    // pass and 3 do not.
    bool has(int64_t at, int64_t count) const
    {
        return at >= 0 && count >= 0 && at <= m_n && count <= m_n - at;
    }
    unsigned u8(int64_t at) const { return m_d[at]; }
    unsigned u16(int64_t at) const { return (unsigned(m_d[at]) << 8) | m_d[at + 1]; }
    unsigned u24(int64_t at) const
    {
        return (unsigned(m_d[at]) << 16) | (unsigned(m_d[at + 1]) << 8) | m_d[at + 2];
    }
    uint32_t u32(int64_t at) const { return (uint32_t(u16(at)) << 16) | u16(at + 2); }
    int s16(int64_t at) const { return int16_t(u16(at)); }
    int s24(int64_t at) const
    {
        const int v = int(u24(at));
        // Extends the sign from bit 23: 0xFFFFFE is 16777214, less 0x1000000 gives -2.
        return v & 0x800000 ? v - 0x1000000 : v;
    }

    bool read(Program* p);
    QString error() const { return m_error; }

private:
    bool commands(Program* p, int64_t* end);
    bool command(int64_t at, Command* c);
    bool footer(Program* p);
    bool metadata(Program* p);
    bool raster(int64_t at, RasterBlock* b);
    bool vector(int64_t at, bool carving, VectorBlock* b);

    const uint8_t* m_d;
    int64_t m_n;
    // Set by footer(); the upper bound for the metadata and all data blocks.
    int64_t m_footerStart = 0;
    // Set by metadata() to the byte after its closing word; data blocks may not start before it.
    int64_t m_dataStart = 0;
    QString m_error;
};

// One payload field as take() reads it. The name pointer is copied into Field, so it must be a
// string literal or live as long.
struct Layout
{
    const char* name;
    int width; // 1, 2, 3, 4; negative for signed
};

// Decodes the command at `at` and leaves its full size in c->length, by which commands() advances.
// Payloads are checked against the whole buffer here; one that reaches into the footer is refused
// later, since the metadata must start at the commands' end and still fit before the footer.
bool Reader::command(int64_t at, Command* c)
{
    if (!has(at, 4))
        return fail(QStringLiteral("Command section ends without EndOfScript"), at);
    if (u8(at) != 0xE3 || u8(at + 1) != 0x3E)
        return fail(QStringLiteral("Missing command header"), at);
    const int code = int(u8(at + 2));
    // The fourth byte is the complement of the code: code 3 needs 0xFC.
    if ((u8(at + 3) ^ 0xFF) != unsigned(code))
        return fail(QStringLiteral("Command code %1 with a wrong check byte").arg(code), at);
    c->code = code;
    c->offset = at;
    int64_t pos = at + 4;

    // Reads fields in order from `pos`. The total size is tested before anything is read, so a
    // short payload adds no field from that list. A raster cut needs 4+2+3+3+2+3+3+2 = 22 bytes,
    // which makes its command 26 bytes long.
    auto take = [&](std::initializer_list<Layout> layout) {
        int64_t need = 0;
        for (const Layout& l : layout)
            need += std::abs(l.width);
        if (!has(pos, need))
            return fail(QStringLiteral("Command code %1 is cut short").arg(code), at);
        for (const Layout& l : layout) {
            int64_t v = 0;
            switch (l.width) {
            case 1:
                v = u8(pos);
                break;
            case 2:
                v = u16(pos);
                break;
            case -2:
                v = s16(pos);
                break;
            case 3:
                v = u24(pos);
                break;
            case -3:
                v = s24(pos);
                break;
            case 4:
                v = u32(pos);
                break;
            }
            c->fields.push_back({l.name, v});
            pos += std::abs(l.width);
        }
        return true;
    };
    // Copies all 20 bytes untrimmed, so any padding stays in the name, and the copy does not
    // depend on the input buffer.
    auto takeName = [&] {
        if (!has(pos, 20))
            return fail(QStringLiteral("Command code %1 is cut short").arg(code), at);
        c->name = QByteArray(reinterpret_cast<const char*>(m_d + pos), 20);
        pos += 20;
        return true;
    };

    bool ok = true;
    switch (code) {
    case 7:
        c->kind = Kind::ProjectInfo;
        ok = take(
            {{"format", 2}, {"reserved", 2}, {"boards", 2}, {"reserved2", 4}, {"author", 4}, {"owner", 4}});
        if (ok) {
            // These 16 bytes are stepped over without becoming a field, yet count towards the
            // length: 4 of header, 18 of fields and 16 here make 38.
            if (!has(pos, 16))
                return fail(QStringLiteral("Command code 7 is cut short"), at);
            pos += 16;
        }
        break;
    case 8:
        c->kind = Kind::SetQuality;
        ok = take({{"quality", 1}});
        break;
    case 13:
        c->kind = Kind::BoardHeader;
        ok = take({{"cellsPerInch", 2}, {"thickness", 2}, {"across", 3}, {"along", 3}, {"kind", 2},
            {"flags", 2}, {"deepTop", 2}, {"deepBack", 2}});
        break;
    case 2:
        c->kind = Kind::LoadWood;
        // The name comes before the face word in the bytes, and && stops at a failed name so that
        // its error stands.
        ok = takeName() && take({{"face", 2}});
        break;
    case 15:
        c->kind = Kind::LoadScanWood;
        ok = takeName() && take({{"scan1", 3}, {"scan2", 3}, {"scan3", 2}});
        break;
    case 11:
        c->kind = Kind::BitHeader;
        ok = take({{"count", 1}});
        break;
    case 12:
        c->kind = Kind::BitEntry;
        ok = take({{"slot", 1}, {"diameter", 2}, {"code", 4}, {"use", 2}, {"diameter2", 2}, {"diameter3", 2},
            {"depth", 2}});
        break;
    case 1:
        c->kind = Kind::LoadBit;
        ok = take({{"slot", 1}});
        break;
    case 3:
        c->kind = Kind::RasterCut;
        ok = take({{"data", 4}, {"flags", 2}, {"x", -3}, {"y", -3}, {"base", -2}, {"lines", -3},
            {"samples", -3}, {"range", -2}});
        break;
    case 4:
        c->kind = Kind::CarvingVectorCut;
        ok = take({{"data", 4}, {"flags", 2}, {"x", -3}, {"y", -3}, {"depth", -2}, {"passDepth", 2}});
        break;
    case 6: {
        c->kind = Kind::CuttingVectorCut;
        ok = take({{"data", 4}, {"flags", 2}, {"x", -3}, {"y", -3}});
        if (!ok)
            break;
        // Each optional word is present just when its flag bit is set, and the order of these
        // tests is the order in the bytes. Flags 0x120 bring pass2 and then tabs, so the payload
        // grows from 12 to 16 bytes.
        const int64_t flags = c->value("flags");
        if (ok && (flags & 0x10))
            ok = take({{"pass1", 2}});
        if (ok && (flags & 0x20))
            ok = take({{"pass2", 2}});
        if (ok && (flags & 0x40))
            ok = take({{"pass3", 2}});
        if (ok && (flags & 0x100))
            ok = take({{"tabs", 2}});
        if (ok && (flags & 0x200))
            ok = take({{"passDepth", 2}});
        break;
    }
    case 10:
        c->kind = Kind::DrillHole;
        ok = take({{"flags", 2}, {"x", -3}, {"y", -3}});
        // Flag 1 drops the depth word, so the payload is 12 bytes with it and 14 without. The
        // diameter follows directly in either case.
        if (ok && !(c->value("flags") & 1))
            ok = take({{"depth", -2}});
        if (ok)
            ok = take({{"diameter", -2}, {"passDepth", 2}});
        break;
    case 9:
        c->kind = Kind::EdgeRout;
        ok = take({{"flags", 2}, {"inset", -2}, {"depth", -2}, {"passDepth", 2}});
        break;
    case 14:
        c->kind = Kind::Keyhole;
        ok = take({{"direction", 2}, {"x", -3}, {"y", -3}, {"depth", -2}, {"length", -2}});
        break;
    case 255:
        c->kind = Kind::EndOfScript;
        break;
    default:
        // An unknown code has to stop the reading: its payload length is unknown, so the next
        // command could not be found.
        return fail(QStringLiteral("Unknown command code %1").arg(code), at);
    }
    c->length = pos - at;
    return ok;
}

// Must run before the other steps, as it sets m_footerStart. Both footers end in big-endian
// numbers; the 8-byte one has no length, so metadata.length stays 0 until metadata() measures the
// block.
bool Reader::footer(Program* p)
{
    switch (footerLength(m_d, size_t(m_n))) {
    case 8:
        p->footerLength = 8;
        p->metadata.offset = u32(m_n - 4);
        m_footerStart = m_n - 8;
        return true;
    case 11:
        p->footerLength = 11;
        p->metadata.offset = u32(m_n - 7);
        p->metadata.length = int(u24(m_n - 3));
        m_footerStart = m_n - 11;
        return true;
    default:
        // The reported offset is held at 0 for input shorter than 11 bytes.
        return fail(QStringLiteral("No footer"), std::max<int64_t>(0, m_n - 11));
    }
}

// Walks entries of a one-byte tag, a three-byte length and a value, between a four-byte header and
// a closing word. Needs footer() to have run.
bool Reader::metadata(Program* p)
{
    Metadata& m = p->metadata;
    const int64_t at = m.offset;
    if (!has(at, 4) || at + 4 > m_footerStart)
        return fail(QStringLiteral("Metadata offset outside the program"), at);
    if (u8(at) != 0xE3 || u8(at + 1) != 0x3E || u8(at + 2) != 0x0E || u8(at + 3) != 0xF1)
        return fail(QStringLiteral("Missing metadata header"), at);
    int64_t pos = at + 4;
    // Index of the slot opened last. It stays -1 until the first tag 1, so a time entry before any
    // slot is ignored.
    int slot = -1;
    for (;;) {
        if (pos + 4 > m_footerStart)
            return fail(QStringLiteral("Metadata block runs into the footer"), pos);
        const unsigned tag = u8(pos);
        const int64_t len = u24(pos + 1);
        if (tag == 0xE3) {
            // The closing word counts the whole block, itself and the header included. One entry
            // with a one-byte value gives 4 + 5 + 4 = 13.
            if (len != pos + 4 - at)
                return fail(QStringLiteral("Metadata length %1 does not match its block").arg(len), pos);
            // The 8-byte footer carries no length to compare with.
            if (p->footerLength == 11 && m.length != len)
                return fail(
                    QStringLiteral("Footer gives metadata length %1, block has %2").arg(m.length).arg(len),
                    m_footerStart);
            m.length = int(len);
            m_dataStart = pos + 4;
            return true;
        }
        const int64_t v = pos + 4;
        // The test at the top of the loop ensures v <= m_footerStart, so this difference cannot be
        // negative.
        if (len > m_footerStart - v)
            return fail(QStringLiteral("Metadata entry longer than its block"), pos);
        switch (tag) {
        case 1:
            if (len < 1)
                return fail(QStringLiteral("Empty quality slot entry"), pos);
            // A quality entry opens the next slot, and time entries after it belong to that slot.
            // Slots past the fourth are counted but not stored.
            ++slot;
            if (slot < 4)
                m.slotNumbers[slot] = int(u8(v));
            break;
        case 2:
            if (len < 4)
                return fail(QStringLiteral("Short time entry"), pos);
            if (slot >= 0 && slot < 4)
                m.times[slot] = u32(v);
            break;
        case 3:
            m.version = QByteArray(reinterpret_cast<const char*>(m_d + v), qsizetype(len));
            break;
        // Accepted and stepped over by length without looking at the value.
        case 4:
        case 5:
            break;
        case 6:
            if (len < 1)
                return fail(QStringLiteral("Empty board kind entry"), pos);
            m.boardKind = int(u8(v));
            break;
        default:
            return fail(QStringLiteral("Unknown metadata tag %1").arg(tag), pos);
        }
        // An entry with an empty value still moves on by its four header bytes, so the loop ends.
        pos = v + len;
    }
}

// Expands one run-length coded block. A byte up to 0x7F is a signed step from the sample before,
// 0x80 to 0xBF repeats that sample, and 0xC0 to 0xCF starts a two-byte absolute value; anything
// higher is refused.
bool Reader::raster(int64_t at, RasterBlock* b)
{
    if (at < m_dataStart || !has(at, 6) || at + 6 > m_footerStart)
        return fail(QStringLiteral("Raster data offset outside the data area"), at);
    b->offset = at;
    b->samplesPerLine = int(u16(at));
    b->lines = int(u16(at + 2));
    b->levelWord = int(u16(at + 4));
    int64_t pos = at + 6;
    // One byte stands for at most 65 samples, and every line ends with four
    // bytes of check words: a count the bytes cannot hold is refused before
    // anything is allocated.
    const int64_t avail = m_footerStart - pos;
    if (int64_t(b->lines) * 4 > avail || int64_t(b->lines) * b->samplesPerLine > avail * 65)
        return fail(QStringLiteral("Raster block of %1 x %2 samples does not fit the program")
                        .arg(b->lines)
                        .arg(b->samplesPerLine),
            at);
    b->samples.resize(size_t(b->lines) * size_t(b->samplesPerLine));
    // Samples are written through this raw pointer. The vector already has its final size, and no
    // line may produce more than samplesPerLine, so writing stays inside it.
    uint16_t* out = b->samples.data();
    for (int line = 0; line < b->lines; ++line) {
        const int64_t lineStart = pos;
        // Restarts at 0 on each line, so lines decode independently and a run at the start of one
        // repeats 0.
        int running = 0, produced = 0;
        unsigned ca = 0x500A, cb = 0x3C3C;
        auto push = [&](int v) {
            *out++ = uint16_t(v);
            // Rotating before the XOR makes this word depend on order: swapping two unequal
            // neighbours leaves ca unchanged but alters cb.
            cb = ((cb << 1) | (cb >> 15)) & 0xFFFF;
            ca ^= unsigned(v);
            cb ^= unsigned(v);
            ++produced;
        };
        while (produced < b->samplesPerLine) {
            if (pos >= m_footerStart)
                return fail(QStringLiteral("Raster line %1 is cut short").arg(line), lineStart);
            const unsigned c = u8(pos++);
            if (c <= 0x7F) {
                // Seven-bit two's complement: 0x3F is 63, 0x40 is -64 and 0x7F is -1.
                const int d = c & 0x40 ? int(c) - 0x80 : int(c);
                running += d;
                if (running < 0 || running > 4095)
                    return fail(QStringLiteral("Raster sample out of range"), pos - 1);
                push(running);
            } else if (c <= 0xBF) {
                // Runs cover 2 to 65 samples: 0x80 is 2 and 0xBF is 65.
                const int n = int(c) - 0x80 + 2;
                if (produced + n > b->samplesPerLine)
                    return fail(QStringLiteral("Raster run passes the end of line %1").arg(line), pos - 1);
                for (int i = 0; i < n; ++i)
                    push(running);
            } else if (c <= 0xCF) {
                if (pos >= m_footerStart)
                    return fail(QStringLiteral("Raster line %1 is cut short").arg(line), lineStart);
                // Twelve bits, so it cannot leave 0 to 4095 and needs no range test: C5 10 gives
                // 0x510, or 1296.
                running = int(((c - 0xC0) << 8) | u8(pos++));
                push(running);
            } else {
                return fail(QStringLiteral("Bad raster byte 0x%1").arg(c, 2, 16, QLatin1Char('0')), pos - 1);
            }
        }
        if (pos + 4 > m_footerStart)
            return fail(QStringLiteral("Raster line %1 is cut short").arg(line), lineStart);
        if (u16(pos) != ca || u16(pos + 2) != cb)
            return fail(QStringLiteral("Check words of raster line %1 do not match").arg(line), pos);
        pos += 4;
    }
    b->length = pos - at;
    return true;
}

// Reads points whose count includes control points. `carving` sets the size of a data point, so
// the caller must know the form; the bytes do not tell it.
bool Reader::vector(int64_t at, bool carving, VectorBlock* b)
{
    if (at < m_dataStart || !has(at, 2) || at + 2 > m_footerStart)
        return fail(QStringLiteral("Vector data offset outside the data area"), at);
    b->offset = at;
    b->carving = carving;
    const int count = int(u16(at));
    int64_t pos = at + 2;
    // Six bytes is the smallest point in either form, so this bounds the reserve below.
    if (int64_t(count) * 6 > m_footerStart - pos)
        return fail(QStringLiteral("Vector block of %1 points does not fit the program").arg(count), at);
    b->points.reserve(size_t(count));
    uint8_t k = 0;
    bool pendingControl = false;
    // Rotates the sum left one bit and adds each byte modulo 256: 0x81 becomes 0x03, and adding
    // 0x10 gives 0x13.
    auto add = [&](int64_t from, int n) {
        for (int i = 0; i < n; ++i)
            k = uint8_t(uint8_t((k << 1) | (k >> 7)) + m_d[from + i]);
    };
    for (int i = 0; i < count; ++i) {
        if (pos + 3 > m_footerStart)
            return fail(QStringLiteral("Vector block is cut short"), pos);
        const unsigned field = u24(pos);
        VectorPoint p;
        // The top bit marks a control point, and the next bit must be clear in both kinds. The
        // remaining 22 bits are signed: y for a control point, x for a data point.
        if (field & 0x800000) {
            if (field & 0x400000 || pos + 6 > m_footerStart)
                return fail(QStringLiteral("Bad control point"), pos);
            int y = int(field & 0x3FFFFF);
            p.control = true;
            p.y = y & 0x200000 ? y - 0x400000 : y;
            p.x = s24(pos + 3);
            add(pos, 6);
            pos += 6;
            pendingControl = true;
        } else {
            // Three bytes of x, two of y and a check byte make 6; the carving form adds two depth
            // bytes.
            const int size = carving ? 8 : 6;
            if (field & 0x400000 || pos + size > m_footerStart)
                return fail(QStringLiteral("Bad data point"), pos);
            const int x = int(field & 0x3FFFFF);
            p.x = x & 0x200000 ? x - 0x400000 : x;
            p.y = s16(pos + 3);
            if (carving) {
                p.below = int(u8(pos + 5));
                p.surface = int(u8(pos + 6));
            }
            // The sum leaves out the check byte itself but includes any control points since the
            // last data point, because k is cleared just after a match.
            add(pos, size - 1);
            if (u8(pos + size - 1) != k)
                return fail(
                    QStringLiteral("Check byte of vector point %1 does not match").arg(i), pos + size - 1);
            k = 0;
            pos += size;
            pendingControl = false;
        }
        b->points.push_back(p);
    }
    // Control points lead to the data point after them, so a block may not end on one.
    if (pendingControl)
        return fail(QStringLiteral("Vector block ends with control points"), pos);
    b->length = pos - at;
    return true;
}

bool Reader::commands(Program* p, int64_t* end)
{
    int64_t pos = 0;
    for (;;) {
        if (pos >= m_footerStart)
            return fail(QStringLiteral("Command section ends without EndOfScript"), pos);
        Command c;
        if (!command(pos, &c))
            return false;
        // Also matters for footerLength(), which takes the format version from bytes 4 and 5,
        // where ProjectInfo holds it.
        if (p->commands.empty() && c.kind != Kind::ProjectInfo)
            return fail(QStringLiteral("Program does not start with ProjectInfo"), 0);
        pos += c.length;
        p->commands.push_back(std::move(c));
        if (p->commands.back().kind == Kind::EndOfScript)
            break;
    }
    *end = pos;
    return true;
}

bool Reader::read(Program* p)
{
    if (!footer(p))
        return false;
    int64_t end = 0;
    if (!commands(p, &end))
        return false;
    if (p->metadata.offset != end)
        return fail(QStringLiteral("Metadata block does not follow EndOfScript"), end);
    if (!metadata(p))
        return false;
    // Maps each decoded offset to whether it holds a raster. Several cuts may share a block, but
    // they must agree on its form.
    std::map<int64_t, bool> seen;
    for (const Command& c : p->commands) {
        const bool isRaster = c.kind == Kind::RasterCut;
        if (!isRaster && c.kind != Kind::CarvingVectorCut && c.kind != Kind::CuttingVectorCut)
            continue;
        const int64_t at = c.value("data");
        const bool carving = c.kind == Kind::CarvingVectorCut;
        auto it = seen.find(at);
        if (it != seen.end()) {
            if (isRaster != it->second)
                return fail(QStringLiteral("Raster and vector cuts share a data block"), at);
            // vectorAt() cannot return null here, since an offset enters `seen` right after its
            // block is stored.
            if (!isRaster && p->vectorAt(at)->carving != carving)
                return fail(QStringLiteral("Vector cuts of both forms share a data block"), at);
        } else if (isRaster) {
            RasterBlock b;
            if (!raster(at, &b))
                return false;
            p->rasters.push_back(std::move(b));
            seen[at] = true;
        } else {
            VectorBlock b;
            if (!vector(at, carving, &b))
                return false;
            p->vectors.push_back(std::move(b));
            seen[at] = false;
        }
        // Checked for each raster cut, including those that reuse a block decoded earlier.
        if (isRaster) {
            const RasterBlock* b = p->rasterAt(at);
            if (b->lines != c.value("lines") || b->samplesPerLine != c.value("samples"))
                return fail(QStringLiteral("RasterCut extent differs from its data block"), c.offset);
        }
    }
    // Blocks were collected in the order the commands first used them. Their offsets are distinct,
    // so the sorted order is unambiguous.
    std::sort(p->rasters.begin(), p->rasters.end(),
        [](const RasterBlock& a, const RasterBlock& b) { return a.offset < b.offset; });
    std::sort(p->vectors.begin(), p->vectors.end(),
        [](const VectorBlock& a, const VectorBlock& b) { return a.offset < b.offset; });
    return true;
}

} // namespace

// Tests the size before indexing, because n - length would wrap around for shorter input.
int footerLength(const uint8_t* d, size_t n)
{
    auto footerAt = [&](size_t length) {
        return n >= length && d[n - length] == 0xE3 && d[n - length + 1] == 0x3E && d[n - length + 2] == 0x0F
            && d[n - length + 3] == 0xF0;
    };
    // The older footer sits where the current one keeps its offset, so a
    // current footer missing its last three bytes looks the same: the
    // program's own format version tells them apart.
    const bool older = n >= 6 && d[0] == 0xE3 && d[1] == 0x3E && d[2] == 0x07 && d[3] == 0xF8
        && (unsigned(d[4]) << 8 | d[5]) < 8;
    if (older && footerAt(8))
        return 8;
    if (footerAt(11))
        return 11;
    return 0;
}

// `out` is reset first, so nothing from an earlier reading remains; after a failure it holds
// whatever was decoded before the fault. `error` may be null, and is emptied on success.
bool readProgram(const uint8_t* data, size_t size, Program* out, QString* error)
{
    *out = Program();
    if (!data)
        size = 0;
    static const uint8_t none = 0;
    // Null data becomes an empty buffer with a valid pointer, which fails with "No footer at
    // offset 0".
    Reader r(data ? data : &none, size);
    const bool ok = r.read(out);
    if (error)
        *error = ok ? QString() : r.error();
    return ok;
}

// The bytes are borrowed for the duration of the call; the Program keeps copies and no pointer
// into them.
bool readProgram(const QByteArray& bytes, Program* out, QString* error)
{
    return readProgram(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), out, error);
}

} // namespace cutprogram
