/*
 * Collects the contents of a cut program: a leading command chunk, pieces with their cuts, and the
 * raster blocks those cuts share. loadPiece() opens a piece, and the cut methods append to it and
 * do nothing without one. Raster, drill, keyhole and edge cuts are made in one call, while a
 * vector cut stays open in m_cut from its begin call through its points to vectorEnd(). Quality is
 * copied into a cut when it is made, so it must be set beforehand. Values that do not fit their
 * fields are recorded as an error instead of stopping the caller, and the first error is kept.
 */
#include "machine/program/Script.h"

#include "bits/Bit.h"
#include "foundation/math/FitSpline.h"
#include "foundation/settings/Version.h"
#include "machine/program/ScriptBoard.h"

#include <QDebug>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Filler of the reserved field of ProjectInfo: 16 printable bytes, the same
// in every program.
constexpr char kReservedFiller[17] = "designer cut v08";

// Data point x fields and control point y fields are 22-bit two's
// complement numbers; a control point's x has a signed 24-bit field.
constexpr int kMin22 = -0x200000;
constexpr int kMax22 = 0x1FFFFF;
constexpr int kMin24 = -0x800000;
constexpr int kMax24 = 0x7FFFFF;

// Bytes of one point in a cut's own buffer, before chaining.
constexpr int kOwnDataPoint = 9;
constexpr int kOwnControlPoint = 6;

// Half away from zero. Values beyond int (and NaN) saturate, so that they
// fail the field they are written to instead of converting undefinedly.
int roundAway(double v)
{
    // NaN comes back as 0. It has to be caught here, because it fails both comparisons below and
    // would reach the cast.
    if (std::isnan(v))
        return 0;
    const double r = std::round(v);
    if (r <= double(INT_MIN))
        return INT_MIN;
    if (r >= double(INT_MAX))
        return INT_MAX;
    return int(r);
}

// Starts a command with the marker bytes, the code and its complement, which ProgramReader
// verifies: code 7 gives E3 3E 07 F8.
void header(Script::Chunk& c, int code)
{
    c.append8(0xE3);
    c.append8(0x3E);
    c.append8(code);
    c.append8(code ^ 0xFF);
}

} // namespace

// ---- Chunk -------------------------------------------------------------

void Script::Chunk::append8(int v)
{
    // Keeps the low 8 bits and flags nothing, so the wider appends can pass shifted values without
    // masking.
    m_bytes.append(char(v & 0xFF));
}

// A value out of range sets m_overflow but still writes two bytes, so later positions do not
// shift. The flag stays set until clear(), letting callers check once at the end. -2 is written FF
// FE.
void Script::Chunk::append16(int v)
{
    if (v < -32768 || v > 32767)
        m_overflow = true;
    append8(v >> 8);
    append8(v);
}

// For fields read as unsigned: 40000 fits here but would overflow append16().
void Script::Chunk::append16u(unsigned v)
{
    if (v > 0xFFFF)
        m_overflow = true;
    append8(int(v >> 8));
    append8(int(v));
}

void Script::Chunk::append24(int v)
{
    if (v < -0x800000 || v > 0x7FFFFF)
        m_overflow = true;
    append8(v >> 16);
    append8(v >> 8);
    append8(v);
}

void Script::Chunk::append24u(unsigned v)
{
    if (v > 0xFFFFFF)
        m_overflow = true;
    append8(int(v >> 16));
    append8(int(v >> 8));
    append8(int(v));
}

void Script::Chunk::append32(uint32_t v)
{
    append8(int(v >> 24));
    append8(int(v >> 16));
    append8(int(v >> 8));
    append8(int(v));
}

void Script::Chunk::appendBytes(const char* p, int n)
{
    m_bytes.append(p, n);
}

// Overwrites two bytes that must already exist; the size does not change.
void Script::Chunk::put16u(int at, unsigned v)
{
    if (v > 0xFFFF)
        m_overflow = true;
    m_bytes[at] = char(v >> 8);
    m_bytes[at + 1] = char(v);
}

// Writes the high byte first, with shifts of 24, 16, 8 and 0. All four bytes must already exist.
void Script::Chunk::put32(int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes[at + i] = char(v >> (24 - 8 * i));
}

// Drops the overflow mark along with the bytes, so the chunk can be filled anew.
void Script::Chunk::clear()
{
    m_bytes.clear();
    m_overflow = false;
}

// ---- Cut ---------------------------------------------------------------

void Script::Cut::last(int* x, int* y) const
{
    // What lastX and lastY hold depends on the type. A raster stores its extent there, so it is
    // added to the start; a vector cut stores the last position itself.
    switch (type) {
    case Raster:
        *x = firstX + lastX;
        *y = firstY + lastY;
        break;
    case CarvingVector:
    case CuttingVector:
        *x = lastX;
        *y = lastY;
        break;
    // A drill keeps its diameter in lastX, so the start point is given as the end for the
    // remaining types.
    default:
        *x = firstX;
        *y = firstY;
        break;
    }
}

// Strict on all four sides: boxes that share an edge do not count, and no cut surrounds itself.
bool Script::Cut::isSurroundedBy(const Cut& o) const
{
    return o.minX < minX && o.minY < minY && maxX < o.maxX && maxY < o.maxY;
}

// ---- Script ------------------------------------------------------------

Script::Script(unsigned author, unsigned owner)
{
    // ProjectInfo with format version 8, zeros for the reserved and board count fields, the two
    // ids and the filler, 38 bytes in all. SetQuality with 2 follows, bringing the chunk to 43.
    header(m_program, 7);
    m_program.append16u(8);
    m_program.append16u(0);
    m_program.append16u(0);
    m_program.append32(0);
    m_program.append32(author);
    m_program.append32(owner);
    m_program.appendBytes(kReservedFiller, 16);
    header(m_program, 8);
    m_program.append8(2);
}

Script::~Script() = default;

// Does nothing once an error is held, and leaves the error's source and fault untouched.
void Script::setError(const QString& text)
{
    if (m_error.isNull())
        m_error = text;
}

// Text, source and fault are set together or not at all, so a later error cannot lend its source
// to an earlier text.
void Script::setError(const QString& text, const void* source, Fault fault)
{
    if (!m_error.isNull())
        return;
    m_error = text;
    m_errorSource = source;
    m_errorFault = fault;
}

// Affects cuts made from now on; those already made keep their own copy.
void Script::setQuality(int quality)
{
    m_quality = quality;
}

void Script::updateBackDepth(int depth)
{
    m_backDepth = depth;
}

// Translates a bit and its use into a code and a width. Use is looked at first: raster and cutting
// have one code each whatever the bit type. False means there is no code for the type, and leaves
// *code unwritten though *width is set.
bool Script::bitCode(const Bit* bit, int use, uint32_t* code, float* width)
{
    // No bit at all counts as supported, with code 0 and a width of 0.125.
    if (!bit) {
        *code = 0;
        *width = 0.125f;
        return true;
    }
    const float w = bit->width();
    *width = w;
    if (use == UseRaster) {
        *code = 1;
        return true;
    }
    if (use == UseCutting) {
        *code = 0x10;
        return true;
    }
    switch (bit->type) {
    case Bit::Straight:
        *code = 0x2000;
        return true;
    case Bit::Ballnose:
        *code = 8;
        return true;
    // Two angles have codes; any other V-groove is unsupported.
    case Bit::VGroove:
        if (bit->angle == 60) {
            *code = 2;
            return true;
        }
        if (bit->angle == 90) {
            *code = 4;
            return true;
        }
        return false;
    case Bit::OgeeTip:
        *code = 0x400;
        return true;
    // Tip and edge ogee bits share a code, so the width tells them apart. An edge bit gets one of
    // two fixed widths: 0.5 gives 1.0 and 0.25 gives 0.81.
    case Bit::OgeeEdge:
        *code = 0x400;
        *width = w >= 0.312f ? 1.0f : 0.81f;
        return true;
    case Bit::RoundoverTip:
        *code = 0x800;
        return true;
    case Bit::RoundoverEdge:
        *code = 0x800;
        *width = w >= 0.375f ? 1.38f : 0.75f;
        return true;
    case Bit::ClassicalTip:
        *code = 0x1000;
        return true;
    case Bit::ClassicalEdge:
        *code = 0x1000;
        *width = 2 * w;
        return true;
    case Bit::CoveTip:
        *code = 8;
        return true;
    // Reported with the ball-nose code and twice the width: 0.25 becomes 0.5.
    case Bit::CoveEdge:
        *code = 8;
        *width = 2 * w;
        return true;
    case Bit::Keyhole:
        *code = 0x4000;
        return true;
    default:
        return false;
    }
}

// Gives one entry for each pair of bit and use, so a bit used for both carving and cutting has
// two. Entries are held by pointer, so growing m_bits does not move one a cut refers to.
Script::BitEntry* Script::makeBitEntry(Bit* bit, int use)
{
    for (auto& e : m_bits)
        if (e->bit == bit && e->use == use)
            return e.get();
    auto e = std::make_unique<BitEntry>();
    e->bit = bit;
    e->use = use;
    e->diameter2 = 0.0f;
    e->diameter3 = 99.0f;
    e->supported = bitCode(bit, use, &e->code, &e->width);
    // The entry is still added, so callers get a usable pointer, and the error comes up once for
    // the pair.
    if (!e->supported)
        setError(QStringLiteral("Unsupported bit type used"));
    if (bit && e->code == 1 && bit->maxDepth() > 1.0f)
        e->depth = bit->maxDepth();
    m_bits.push_back(std::move(e));
    return m_bits.back().get();
}

// Closes the previous piece before looking at the board, so a null board closes without opening
// another. The new piece keeps the board pointer, not a copy.
void Script::loadPiece(const ScriptBoard* board, int face, int kind)
{
    endPiece();
    if (!board)
        return;
    auto p = std::make_unique<Piece>();
    p->board = board;
    p->face = face;
    p->kind = kind;
    p->cpi = roundAway(board->unitsPerInch());
    p->width = board->faceWidth(face);
    p->height = board->faceHeight(face);
    p->thickness = board->faceThickness(face);
    p->face0Width = board->faceWidth(0);
    p->face0Height = board->faceHeight(0);
    // These limits are what clamp() later applies to points. At 128 cells per inch a rotary piece
    // gets lowKeep 76 and highKeep 51 with no margin; other pieces get a margin of 38.
    if (kind == RotaryPiece) {
        p->margin = 0;
        p->lowKeep = int(float(p->cpi) * 0.6f);
        p->highKeep = int(float(p->cpi) * 0.4f);
    } else {
        p->margin = roundAway(p->cpi * 0.3);
    }
    if (kind == Co2CarPiece) {
        p->name = face == 3 ? QStringLiteral("CO2 Car Right Side") : QStringLiteral("CO2 Car Left Side");
    } else {
        p->name = board->name().isEmpty() ? QStringLiteral("Board") : board->name();
        if (face == 3)
            p->name += QStringLiteral(" (BACK)");
    }
    m_pieces.push_back(std::move(p));
    m_piece = m_pieces.back().get();
    // Bit entries belong to one piece, so the next piece starts its own list.
    m_bits.clear();
}

// ---- rasters -----------------------------------------------------------

namespace {

// The depths a raster window is written between: its values above `base`
// run from 1 to range + 1, scaled into 4096 steps when there are more.
struct RasterRange
{
    int base = 0, range = 0;
    bool scaled() const { return range > 4095; }
};

// Measured over the window's rows; with flag 8 the base is just above the
// shallowest value past the floor, else the window's shallowest value.
RasterRange rasterRange(const std::vector<const short*>& rows, int w, int floor, unsigned short flags,
                        int thickness)
{
    // lo and hi start at 0, so lo cannot end above 0 nor hi below it. loAbove starts at 16 times
    // the thickness, which stands if no value passes the floor.
    int lo = 0, hi = 0, loAbove = 16 * thickness;
    for (const short* r : rows)
        for (int i = 0; i < w; ++i) {
            const int v = r[i];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            if (v > floor)
                loAbove = std::min(loAbove, v);
        }
    RasterRange range;
    // For values 0, 160 and 320 with floor 0, flag 8 gives base 159 and range 161; without it,
    // base 0 and range 320. The minus one lets the shallowest value past the floor come out as
    // step 1.
    range.base = (flags & 8) ? loAbove - 1 : lo;
    // A window with nothing carved above its base has an empty range rather
    // than a negative one.
    range.range = std::max(0, hi - range.base);
    return range;
}

// The lines a raster is written in: down the window's columns, or along its
// rows for a side of a CO2 car (the back side mirrored, the front one
// bottom up). Lines down the columns are gathered a tile of columns at a
// time, so that each map row is read once per tile.
class RasterLines
{
public:
    RasterLines(const std::vector<const short*>& rows, int w, int h, bool co2, bool co2Back)
        : m_rows(rows), m_w(w), m_h(h), m_co2(co2), m_co2Back(co2Back)
    {
        // The sides of a CO2 car are read straight from the rows and need no tile.
        if (!co2)
            m_tile.resize(size_t(kTile) * size_t(perLine()));
    }
    // A window 100 wide and 40 high gives 100 lines of 40 values, or 40 lines of 100 on a side of
    // a CO2 car.
    int lines() const { return m_co2 ? m_h : m_w; }
    int perLine() const { return m_co2 ? m_w : m_h; }
    // Line L's values, the lines taken in order.
    void take(int L, std::vector<int>& line)
    {
        const int perLine = this->perLine();
        // Has to be tested before m_co2, which is also set for the back side.
        if (m_co2Back) {
            const short* r = m_rows[size_t(L)];
            for (int k = 0; k < perLine; ++k)
                line[size_t(k)] = r[m_w - 1 - k];
            return;
        }
        if (m_co2) {
            const short* r = m_rows[size_t(m_h - 1 - L)];
            for (int k = 0; k < perLine; ++k)
                line[size_t(k)] = r[k];
            return;
        }
        const int t = L % kTile;
        // The tile is refilled just at multiples of 32, which is why lines must be taken in order:
        // a line asked for without the first of its tile would get older columns.
        if (t == 0) {
            // The last tile may be narrower: 70 columns are gathered as 32, 32 and 6.
            const int n = std::min(kTile, lines() - L);
            for (int k = 0; k < perLine; ++k) {
                const short* r = m_rows[size_t(k)] + L;
                // Stores the row turned, so that each column lies contiguous in the tile.
                for (int j = 0; j < n; ++j)
                    m_tile[size_t(j) * size_t(perLine) + size_t(k)] = r[j];
            }
        }
        const short* col = m_tile.data() + size_t(t) * size_t(perLine);
        for (int k = 0; k < perLine; ++k)
            line[size_t(k)] = col[k];
    }

private:
    static constexpr int kTile = 32;
    const std::vector<const short*>& m_rows;
    const int m_w, m_h;
    const bool m_co2, m_co2Back;
    std::vector<short> m_tile;
};

// One line of a raster: each value's step above the base (at least 1 where
// above it), run-length coded against the step before, then the line's
// two check words.
void encodeRasterLine(const std::vector<int>& line, const RasterRange& range, std::vector<char>& out,
                      Script::Chunk& c)
{
    // `out` is scratch space passed in so that its memory is reused from line to line.
    out.clear();
    // The starting values and the update below must stay the same as in ProgramReader, which
    // recomputes both words from the decoded samples.
    unsigned a = 0x500A, b = 0x3C3C;
    int running = 0, run = 0;
    // Writes the pending repeats: one as a zero step, 2 to 65 as 0x80 to 0xBF, none as nothing.
    auto closeRun = [&] {
        if (run == 1)
            out.push_back(0);
        else if (run >= 2)
            out.push_back(char(0x80 + run - 2));
        run = 0;
    };
    const bool scaled = range.scaled();
    for (const int v : line) {
        int s = 0;
        if (v > range.base) {
            // Multiplying first keeps exact halves exact.
            s = scaled ? roundAway(double(v - range.base) * 4095.0 / range.range) : v - range.base;
            // Scaling can round a small depth to nothing: 1 of range 10000 gives 0.41. Lifting it
            // to 1 keeps it distinct from the base.
            if (s == 0)
                s = 1;
        }
        b = ((b << 1) | (b >> 15)) & 0xFFFF;
        a ^= unsigned(s);
        b ^= unsigned(s);
        if (s == running) {
            // One byte can repeat at most 65 times, so a full run is written and counting restarts
            // with this value: 66 repeats become BF 00.
            if (run == 65) {
                out.push_back(char(0xBF));
                run = 1;
            } else {
                ++run;
            }
            continue;
        }
        // Pending repeats come before the new value in the line, so they must be written first.
        closeRun();
        const int d = s - running;
        // A step of -64 to 63 fits one byte: -1 is 7F. A larger one is replaced by the value
        // itself: 1296 is C5 10. Steps reach at most 4095, which keeps the first byte within C0 to
        // CF.
        if (d >= -64 && d <= 63) {
            out.push_back(char(d & 0x7F));
        } else {
            out.push_back(char(0xC0 + (s >> 8)));
            out.push_back(char(s & 0xFF));
        }
        running = s;
    }
    closeRun();
    c.appendBytes(out.data(), int(out.size()));
    c.append16u(a);
    c.append16u(b);
}

} // namespace

// Encodes a window of a face's depth map as a data block and adds a cut pointing to it. A window
// that is empty or leaves the face is logged and skipped without setting an error.
void Script::carveRaster(const ScriptBoard* board, int face, int x0, int y0, int w, int h, Bit* bit,
    int floor, unsigned short flags)
{
    if (!m_piece || !board)
        return;
    const int fw = board->faceWidth(face), fh = board->faceHeight(face);
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > fw || y0 + h > fh) {
        qWarning("Script::carveRaster: window %d,%d %dx%d outside the face", x0, y0, w, h);
        return;
    }
    // Pointers into the board's own rows, moved to the window's left edge; the depths themselves
    // are not copied.
    std::vector<const short*> rows(static_cast<size_t>(h));
    for (int j = 0; j < h; ++j)
        rows[size_t(j)] = board->depthRow(face, y0 + j) + x0;
    const RasterRange range = rasterRange(rows, w, floor, flags, m_piece->thickness);

    const bool co2 = m_piece->kind == Co2CarPiece;
    const bool co2Back = co2 && face == 3;
    RasterLines lines(rows, w, h, co2, co2Back);
    auto block = std::make_unique<ScriptData>();
    block->name = QStringLiteral("Pattern");
    Chunk& c = block->chunk;
    c.append16u(unsigned(lines.perLine()));
    c.append16u(unsigned(lines.lines()));
    // The number of steps including 0: a range of 0 gives 1, and 4095 gives 4096, the same word a
    // scaled raster gets.
    c.append16u(range.scaled() ? 0x1000u : unsigned(range.range + 1));
    std::vector<int> line(static_cast<size_t>(lines.perLine()));
    std::vector<char> out;
    out.reserve(size_t(lines.perLine()) + 8);
    for (int L = 0; L < lines.lines(); ++L) {
        lines.take(L, line);
        encodeRasterLine(line, range, out, c);
    }

    // The data first: its error, when it has one, is the one kept.
    ScriptData* data = sharedData(std::move(block));
    auto cut = std::make_unique<Cut>();
    cut->type = Raster;
    cut->quality = m_quality;
    cut->bit = co2Back ? nullptr : makeBitEntry(bit, UseRaster);
    // Flag 4 is added for a rotary piece whatever the caller passed.
    cut->flags = flags | (m_piece->kind == RotaryPiece ? 4u : 0u);
    cut->data = data;
    // A side of a CO2 car is carved turned a quarter.
    cut->firstX = co2Back ? y0 : co2 ? m_piece->face0Height - y0 - h - 1 : x0;
    cut->firstY = co2Back ? m_piece->face0Width - x0 - w - 1 : co2 ? x0 : y0;
    // Sixteenths rounded half away from zero. Integer division cuts towards zero, so the 8 has to
    // follow the sign: 24 gives 2 and -24 gives -2.
    cut->firstZ = range.base > floor ? (range.base - floor + 8) / 16 : (range.base - floor - 8) / 16;
    // An extent, not a position; Cut::last() adds it to the start.
    cut->lastX = lines.lines();
    cut->lastY = lines.perLine();
    cut->lastZ = (range.range + 8) / 16;
    m_piece->cuts.push_back(std::move(cut));
}

// Takes the block over and returns the one to point at. A duplicate is freed on return. A block
// that overflowed is not matched, as its bytes do not represent its values.
Script::ScriptData* Script::sharedData(std::unique_ptr<ScriptData> block)
{
    // A block like one written before (and sound) is written once.
    for (auto& d : m_data)
        if (d->name == block->name && d->chunk.data() == block->chunk.data() && !d->chunk.overflow())
            return d.get();
    ScriptData* data = block.get();
    addData(block.release());
    return data;
}

// Takes ownership. Blocks follow one another without gaps, in the order added: with m_dataSize at
// 100, a 26-byte block gets offset 100 and the next gets 126. An overflowing block is added all
// the same, with the error set.
void Script::addData(ScriptData* data)
{
    if (data->chunk.overflow())
        setError(QStringLiteral("Data overflow"));
    data->offset = m_dataSize;
    m_data.emplace_back(data);
    m_dataSize += data->chunk.size();
}

// ---- vector cuts -------------------------------------------------------

void Script::vectorBegin(Bit* bit, unsigned short flags, unsigned short maxPassDepth)
{
    // The carving form carries none of the cutting form's optional words.
    vectorBegin(CarvingVector, bit, UseCarving, flags & ~0x170u, maxPassDepth);
}

void Script::cutBegin(unsigned short flags, int pass1, int pass2, int pass3, int minX, int maxX, int minY,
    int maxY, unsigned short tabHeight, unsigned short minTabs, unsigned short tabSpacing,
    unsigned short maxPassDepth, Bit* bit)
{
    // The same test as in vectorBegin(), needed here too: without a piece there would be no m_cut
    // to fill in, and with a cut already open its values would be overwritten.
    if (!m_piece || m_cut)
        return;
    vectorBegin(CuttingVector, bit, UseCutting, flags, maxPassDepth);
    m_cut->pass1 = pass1;
    m_cut->pass2 = pass2;
    m_cut->pass3 = pass3;
    m_cut->minX = minX;
    m_cut->maxX = maxX;
    m_cut->minY = minY;
    m_cut->maxY = maxY;
    m_cut->tabHeight = tabHeight;
    m_cut->minTabs = minTabs;
    m_cut->tabSpacing = tabSpacing;
}

// Opens a cut unless one is open already. m_cut owns it as a plain pointer until vectorEnd() takes
// it over.
void Script::vectorBegin(int type, Bit* bit, int use, unsigned flags, unsigned maxPassDepth)
{
    if (!m_piece || m_cut)
        return;
    auto cut = new Cut;
    cut->type = type;
    cut->quality = m_quality;
    cut->bit = makeBitEntry(bit, use);
    cut->flags = flags;
    cut->maxPassDepth = maxPassDepth;
    cut->source = m_source;
    m_cut = cut;
    // Half the square of an inch in cells, compared with squared distances. At 128 cells per inch
    // it is 8192, a distance of about 90 cells.
    m_threshold = double((m_piece->cpi * m_piece->cpi) / 2);
}

void Script::clamp(double* x, double* y) const
{
    const Piece* p = m_piece;
    *x = std::clamp(*x, double(-p->margin), double(p->width + p->margin));
    const double ylo = p->lowKeep - p->margin;
    // Points may pass the piece by the margin, less the strips kept at both ends of y. A rotary
    // piece 1000 high at 128 cells per inch allows 76 to 949.
    const double yhi = p->height + p->margin - p->highKeep;
    *y = std::max(ylo, std::min(*y, yhi));
}

// Decides whether a point should be taken. The first point of a cut also sets its start and clears
// what an earlier cut left in the fitting lists, so it must be called before they are used.
bool Script::validatePoint(int x, int y, int z, bool rejectRepeat)
{
    if (!m_cut)
        return false;
    if (m_cut->points.size() == 0) {
        m_cut->firstX = x;
        m_cut->firstY = y;
        m_cut->firstZ = z;
        m_fit.clear();
        m_fitSurface.clear();
        m_gathered.clear();
        m_gatheredSurface.clear();
        m_tangent = Point3d<double>();
        return true;
    }
    // Repeats are refused for plain points; vectorOptimal() passes false, since it merges close
    // points itself.
    if (rejectRepeat && x == m_cut->lastX && y == m_cut->lastY && z == m_cut->lastZ)
        return false;
    return true;
}

// Appends 9 bytes: x in 3, then y, depth below the surface and surface depth in 2 each. An x that
// does not fit is reported at once and the point dropped; the other fields mark the chunk, and
// vectorEnd() reports that.
void Script::dataPoint(int x, int y, int z, int surface)
{
    if (x < kMin22 || x > kMax22) {
        setError(QStringLiteral("Data point size overflow"), m_cut->source, Fault::Position);
        return;
    }
    Chunk& c = m_cut->points;
    // Masking leaves the top two bits clear, which marks a data point: -1 becomes 0x3FFFFF.
    c.append24u(unsigned(x) & 0x3FFFFF);
    c.append16(y);
    c.append16(z - surface);
    c.append16(surface);
    m_cut->lastX = x;
    m_cut->lastY = y;
    m_cut->lastZ = z;
}

void Script::controlPoint(double x, double y)
{
    // Sixteenths of a cell, cut towards zero: 10.3 gives 164.
    const double ty = std::trunc(16 * y), tx = std::trunc(16 * x);
    // Written as a negated range test so that NaN is refused as well.
    if (!(ty >= kMin22 && ty <= kMax22 && tx >= kMin24 && tx <= kMax24)) {
        setError(QStringLiteral("Control point size overflow"), m_cut->source, Fault::Position);
        return;
    }
    Chunk& c = m_cut->points;
    // The top bit marks a control point, and y comes before x, the reverse of a data point.
    c.append24u(0x800000u | (unsigned(int(ty)) & 0x3FFFFF));
    c.append24(int(tx));
}

void Script::vectorPoint(int x, int y, int z)
{
    if (!m_piece || !m_cut)
        return;
    double dx = x, dy = y;
    clamp(&dx, &dy);
    x = int(dx);
    y = int(dy);
    if (!validatePoint(x, y, z, true))
        return;
    dataPoint(x, y, z, 0);
}

// Takes points for curve fitting. The first is written directly; later ones are gathered, averaged
// into m_fit and written by processOptimal() once the stretch is long enough. What remains is
// written by vectorFlush(), so the cut is incomplete until then.
void Script::vectorOptimal(double x, double y, double z, double surface)
{
    if (!m_piece || !m_cut)
        return;
    clamp(&x, &y);
    const int rx = roundAway(x), ry = roundAway(y), rz = roundAway(z);
    if (!validatePoint(rx, ry, rz, false))
        return;
    const Point3d<double> p(x, y, z);
    if (m_fit.isEmpty()) {
        m_fit.append(p);
        m_fitSurface.push_back(surface);
        dataPoint(rx, ry, rz, roundAway(surface));
        return;
    }
    if (!m_gathered.empty()) {
        const double gx = x - m_gathered.front().x, gy = y - m_gathered.front().y;
        // Points within half a cell of the first gathered one merge into their average. For x of
        // 10.0, 10.2, 10.4 and 10.6, the last is 0.6 away, so the first three become 10.2 and 10.6
        // starts a new group.
        if (gx * gx + gy * gy > 0.25) {
            Point3d<double> avg;
            double avgSurface = 0;
            for (size_t i = 0; i < m_gathered.size(); ++i) {
                avg += m_gathered[i];
                avgSurface += m_gatheredSurface[i];
            }
            const double n = double(m_gathered.size());
            avg = avg * (1.0 / n);
            avgSurface /= n;
            m_fit.append(avg);
            m_fitSurface.push_back(avgSurface);
            m_gathered.clear();
            m_gatheredSurface.clear();
            // Writes segments until the newest averaged point is closer to the front than the
            // threshold, which holds back enough points for the next fit.
            while (m_fit.size() >= 2) {
                const double fx = avg.x - m_fit.front().x, fy = avg.y - m_fit.front().y;
                if (fx * fx + fy * fy < m_threshold)
                    break;
                processOptimal(false);
            }
        }
    }
    m_gathered.push_back(p);
    m_gatheredSurface.push_back(surface);
    // Records the newest point given, even though it has not been written yet.
    m_cut->lastX = rx;
    m_cut->lastY = ry;
    m_cut->lastZ = rz;
}

// Writes one segment from the front of m_fit, which must hold at least two points, and removes the
// points it covers.
void Script::processOptimal(bool final)
{
    const int n = int(m_fit.size());
    // Long lists are fitted over part of their points, leaving the rest for a later segment: 20
    // points give a span of 8. Up to 9 points, or in a final pass, the span is all of them.
    const int span = (final || n <= 9) ? n - 1 : (n - 4) / 2;
    ErrorStruct err;
    int degree = 1;
    Point3d<double> ctrl[4];
    int k = fitSpline(m_fit, span, &m_tangent, 0.5, 0.1, &err, &degree, ctrl);
    // At least 1, so that the calling loops make progress, and at most span, so that
    // m_fitSurface[k] exists.
    k = std::clamp(k, 1, span);
    if (degree == 3) {
        controlPoint(ctrl[1].x, ctrl[1].y);
        controlPoint(ctrl[2].x, ctrl[2].y);
    }
    const Point3d<double>& e = ctrl[degree == 3 ? 3 : 1];
    // The position comes from the fitted curve, but the surface depth from the sample where the
    // segment ends.
    dataPoint(roundAway(e.x), roundAway(e.y), roundAway(e.z), roundAway(m_fitSurface[size_t(k)]));
    // Point k stays as the front, because the next segment starts there. Both lists must shrink by
    // the same amount to stay matched.
    m_fit.remove(0, k);
    m_fitSurface.erase(m_fitSurface.begin(), m_fitSurface.begin() + k);
}

void Script::vectorFlush()
{
    if (!m_cut)
        return;
    // The last gathered point is used as it is, not averaged, so the path is fitted to where the
    // caller ended it.
    if (!m_gathered.empty()) {
        m_fit.append(m_gathered.back());
        m_fitSurface.push_back(m_gatheredSurface.back());
        m_gathered.clear();
        m_gatheredSurface.clear();
    }
    while (m_fit.size() >= 2)
        processOptimal(true);
    // Clears the direction, while the last point stays in m_fit as the start for any points that
    // follow.
    m_tangent = Point3d<double>();
}

void Script::vectorEnd()
{
    if (!m_cut)
        return;
    // Must come before m_cut is cleared, because flushing still writes points into it.
    vectorFlush();
    // From here each return frees the cut unless it was moved to the piece. One that overflowed or
    // has no points is dropped.
    std::unique_ptr<Cut> cut(m_cut);
    m_cut = nullptr;
    m_fit.clear();
    m_fitSurface.clear();
    if (cut->points.overflow()) {
        setError(QStringLiteral("Data overflow"), cut->source, Fault::DepthBelowSurface);
        return;
    }
    if (cut->points.size() == 0 || !m_piece)
        return;
    m_piece->cuts.push_back(std::move(cut));
}

// ---- drills, keyholes, edge routs --------------------------------------

void Script::drill(
    int face, Bit* bit, double diameter, double x, double y, double depth, unsigned short maxPassDepth)
{
    if (!m_piece)
        return;
    const int d = roundAway(depth);
    // A depth that rounds below 1 makes no hole: 0.4 is dropped and 0.5 becomes 1.
    if (d < 1)
        return;
    drillCmd(face, bit, roundAway(diameter), roundAway(x), roundAway(y), d, false, maxPassDepth);
}

void Script::drill(int face, Bit* bit, double diameter, double x, double y, unsigned short maxPassDepth)
{
    if (!m_piece)
        return;
    drillCmd(face, bit, roundAway(diameter), roundAway(x), roundAway(y), 0, true, maxPassDepth);
}

// Both drill() forms end here after checking m_piece, which this relies on. A hole centred outside
// the piece is dropped without an error; one exactly on the edge is kept.
void Script::drillCmd(
    int face, Bit* bit, int diameter, int x, int y, int depth, bool through, unsigned maxPassDepth)
{
    if (x < 0 || x > m_piece->width || y < 0 || y > m_piece->height)
        return;
    auto cut = std::make_unique<Cut>();
    cut->type = Drill;
    cut->quality = m_quality;
    const bool co2 = m_piece->kind == Co2CarPiece;
    cut->bit = co2 ? nullptr : makeBitEntry(bit, UseDrill);
    // Flag 1 marks a through hole, for which ProgramReader expects no depth word; 0x200 is set on
    // all holes.
    cut->flags = (through ? 1u : 0u) | 0x200u;
    // The sides of a CO2 car are turned a quarter, in opposite directions for faces 3 and 0. With
    // face 0 200 wide, a hole at x 30 on face 3 gets firstY 169.
    if (co2 && face == 3) {
        cut->firstX = y;
        cut->firstY = m_piece->face0Width - 1 - x;
    } else if (co2 && face == 0) {
        cut->firstX = m_piece->face0Height - 1 - y;
        cut->firstY = x;
    } else {
        cut->firstX = x;
        cut->firstY = y;
    }
    cut->firstZ = depth;
    // Holds the diameter, not a position.
    cut->lastX = diameter;
    cut->maxPassDepth = maxPassDepth;
    m_piece->cuts.push_back(std::move(cut));
}

// The start must lie on the piece or the call does nothing; the second point is stored unchecked.
void Script::keyhole(int x1, int y1, Bit* bit, int x2, int y2, int depth)
{
    if (!m_piece)
        return;
    if (x1 < 0 || x1 > m_piece->width || y1 < 0 || y1 > m_piece->height)
        return;
    auto cut = std::make_unique<Cut>();
    cut->type = KeyholeCut;
    cut->quality = m_quality;
    cut->bit = makeBitEntry(bit, UseKeyhole);
    cut->firstX = x1;
    cut->firstY = y1;
    cut->firstZ = depth;
    cut->lastX = x2;
    cut->lastY = y2;
    m_piece->cuts.push_back(std::move(cut));
}

// Carries no position, just a depth and an inset.
void Script::edgeRout(Bit* bit, int depth, int inset, unsigned short maxPassDepth)
{
    if (!m_piece)
        return;
    auto cut = std::make_unique<Cut>();
    cut->type = EdgeRoutCut;
    cut->quality = m_quality;
    cut->bit = makeBitEntry(bit, UseEdgeRout);
    cut->flags = 0;
    cut->firstZ = depth;
    cut->inset = inset;
    cut->maxPassDepth = maxPassDepth;
    m_piece->cuts.push_back(std::move(cut));
}
