// Ending pieces and the program: chaining vector cuts, emitting each piece's
// commands, the board header, the metadata block, the data area and the
// footer; and the patches applied to finished programs.
#include "machine/program/Script.h"

#include "foundation/settings/Version.h"
#include "machine/program/ProgramReader.h"
#include "machine/program/ScriptBoard.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace {

// A command starts with four bytes: two fixed ones, the code and its complement. Code 3 gives E3
// 3E 03 FC.
void header(Script::Chunk& c, int code)
{
    c.append8(0xE3);
    c.append8(0x3E);
    c.append8(code);
    c.append8(code ^ 0xFF);
}

// A face outside 0 to 5 gives 0, so it sets nothing in the board's face mask.
int faceBit(int face)
{
    static const int bits[6] = {0x01, 0x04, 0x10, 0x02, 0x08, 0x20};
    return face >= 0 && face < 6 ? bits[face] : 0;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast because
// converting a double beyond int's range is undefined.
int roundAway(double v)
{
    return int(std::clamp(std::round(v), -1e9, 1e9));
}

uint8_t rotl8(uint8_t k)
{
    return uint8_t((k << 1) | (k >> 7));
}

// Re-encodes a cut's own points into the format's point records, skipping
// a data point that repeats the previous written one.
struct VectorEncoder
{
    Script::Chunk* out;
    bool carving;
    // Counts the records written, control points as well as data points; skipped repeats are not
    // counted.
    int count = 0;
    // havePrev makes the first data point always go out and seed the maxima. pendingControl says
    // that control points were written since the last data point.
    bool havePrev = false, pendingControl = false;
    int px = 0, py = 0, pd = 0;
    // maxBelow is the largest depth below the surface; maxDepth is the largest sum of that depth
    // and the surface's own.
    int maxBelow = 0, maxDepth = 0;
    // The first depth byte out of its range, and whose point it was.
    Script::Fault fault = Script::Fault::None;
    const void* faultSource = nullptr;
    const void* source = nullptr; // of the points being encoded
    // Running check byte over everything put since the last data point, including control points
    // that lead up to it.
    uint8_t k = 0;

    // The check rotates before each addition, so the order of the bytes matters. From 0, the bytes
    // 0x81 and 0x02 give 0x81, then 0x03 + 0x02 = 0x05.
    void put(uint8_t byte)
    {
        out->append8(byte);
        k = uint8_t(rotl8(k) + byte);
    }

    // The top bit of the first three bytes tells a 6-byte control record from a 9-byte data
    // record. Control records are copied unchanged; data records become 8 bytes when carving and 6
    // when not, check byte included. State carries over between calls, so the cuts of a chain join
    // into one run of points.
    void encode(const QByteArray& own)
    {
        const auto* b = reinterpret_cast<const uint8_t*>(own.constData());
        const int n = int(own.size());
        int i = 0;
        while (i + 6 <= n) {
            const unsigned field = (unsigned(b[i]) << 16) | (unsigned(b[i + 1]) << 8) | b[i + 2];
            if (field & 0x800000) {
                for (int j = 0; j < 6; ++j)
                    put(b[i + j]);
                pendingControl = true;
                ++count;
                i += 6;
                continue;
            }
            if (i + 9 > n)
                break;
            // x is a signed 22-bit value: 0x3FFFFF has the sign bit 0x200000 set and becomes -1.
            int x = int(field & 0x3FFFFF);
            if (x & 0x200000)
                x -= 0x400000;
            const int y = int16_t((b[i + 3] << 8) | b[i + 4]);
            const int d = int16_t((b[i + 5] << 8) | b[i + 6]);
            const int s = int16_t((b[i + 7] << 8) | b[i + 8]);
            i += 9;
            // This drops the start point of a chained cut when it equals the end of the cut
            // before. After a control point even a repeated position must stay, since it ends that
            // curve. The surface value is not compared.
            if (!pendingControl && havePrev && x == px && y == py && d == pd)
                continue;
            for (int j = 0; j < 3; ++j)
                put(uint8_t(field >> (16 - 8 * j)));
            put(uint8_t(y >> 8));
            put(uint8_t(y));
            // Only carvings write these two values, as single bytes, so only they need the range
            // check. Encoding goes on after a fault, and chainVectors turns the fault into an
            // error. A depth of 300 is DepthBelowSurface whatever the surface; a depth of -2 is
            // SurfaceDepth.
            if (carving && fault == Script::Fault::None && (d < 0 || d > 255 || s < 0 || s > 255)) {
                // Only a depth too far below the surface is the cut's own;
                // a surface out of range, or a cut above it, comes from
                // following the surface.
                fault = d > 255 ? Script::Fault::DepthBelowSurface : Script::Fault::SurfaceDepth;
                faultSource = source;
            }
            if (carving) {
                put(uint8_t(d));
                put(uint8_t(s));
            }
            // The check byte goes straight to the output, as put() would mix it into itself.
            out->append8(k);
            k = 0;
            ++count;
            if (!havePrev || d > maxBelow)
                maxBelow = d;
            if (!havePrev || d + s > maxDepth)
                maxDepth = d + s;
            havePrev = true;
            pendingControl = false;
            px = x;
            py = y;
            pd = d;
        }
    }
};

} // namespace

// ---- chaining ----------------------------------------------------------

void Script::chainVectors(Piece* piece)
{
    // Works in three steps: find which cuts can follow which, grow long chains from these links,
    // then merge each chain into one new cut with a single data block. Cuts without points take no
    // part and stay in the piece as they are.
    std::vector<Cut*> vec;
    for (auto& c : piece->cuts)
        if ((c->type == CarvingVector || c->type == CuttingVector) && c->points.size() > 0)
            vec.push_back(c.get());
    if (vec.empty())
        return;

    const size_t n = vec.size();
    // cand[h] lists the cuts that may follow h: alike in type, quality, bit and flags, and
    // starting within one cell of h's end in both x and y. Depth, tab settings and pass limit are
    // not compared.
    std::vector<std::vector<size_t>> cand(n);
    for (size_t h = 0; h < n; ++h) {
        const Cut* H = vec[h];
        for (size_t i = 0; i < n; ++i) {
            const Cut* I = vec[i];
            if (i == h || I->type != H->type || I->quality != H->quality || I->bit != H->bit
                || I->flags != H->flags)
                continue;
            if (std::abs(I->firstX - H->lastX) <= 1 && std::abs(I->firstY - H->lastY) <= 1)
                cand[h].push_back(i);
        }
    }

    // depth[i] is the length, in links, found so far for the chain starting at i; succ[i] is the
    // next cut, or -1 at the end.
    std::vector<int> depth(n, 0);
    std::vector<long> succ(n, -1);
    // Follows the links to see whether target lies on the chain from "from". Linking h to a chain
    // that already contains h would close a loop, and every walk along succ would then run
    // forever.
    auto reaches = [&](size_t from, size_t target) {
        for (long s = long(from); s >= 0; s = succ[size_t(s)])
            if (size_t(s) == target)
                return true;
        return false;
    };
    std::deque<size_t> queue;
    for (size_t i = 0; i < n; ++i)
        queue.push_back(i);
    // A cut goes back in the queue whenever its chain grew, as its successor may grow later. For
    // A, B, C end to end, A first takes B at depth 1, B takes C at depth 1, then A is tried again
    // and reaches 2. Depths only rise and loops are refused, so the queue runs dry.
    while (!queue.empty()) {
        const size_t h = queue.front();
        queue.pop_front();
        bool took = false;
        for (size_t i : cand[h]) {
            // An equal depth still counts as a gain, because the link itself adds one.
            if (depth[i] < depth[h] || reaches(i, h))
                continue;
            succ[h] = long(i);
            depth[h] = depth[i] + 1;
            took = true;
        }
        if (took)
            queue.push_back(h);
    }

    std::vector<bool> consumed(n, false);
    // Several cuts can share a successor, so a chain may run into a cut that was already merged
    // elsewhere. Such a chain must not be taken whole, or that cut would be written twice.
    auto wholeChainFree = [&](size_t h) {
        for (long s = long(h); s >= 0; s = succ[size_t(s)])
            if (consumed[size_t(s)])
                return false;
        return true;
    };
    size_t left = n;
    while (left > 0) {
        // The longest free chain goes first; on a tie the lower index wins.
        long pick = -1;
        for (size_t i = 0; i < n; ++i)
            if (!consumed[i] && wholeChainFree(i) && (pick < 0 || depth[i] > depth[size_t(pick)]))
                pick = long(i);
        if (pick < 0) {
            // Every remaining chain runs into a member taken by another
            // chain: cut those chains where they meet it, so that no cut is
            // left out of the program.
            for (size_t i = 0; i < n; ++i) {
                // Once these links are gone no remaining chain touches a consumed cut, so the next
                // round is sure to find a pick.
                if (consumed[i])
                    continue;
                if (succ[i] >= 0 && consumed[size_t(succ[i])])
                    succ[i] = -1;
            }
            // The shortened chains need fresh depths. If A and B both led to C and A took it, B
            // falls from 1 to 0 and becomes a cut of its own.
            for (size_t i = 0; i < n; ++i) {
                int d = 0;
                for (long s = succ[i]; s >= 0; s = succ[size_t(s)])
                    ++d;
                depth[i] = d;
            }
            continue;
        }

        // The head supplies the settings and start point of the merged cut; the loop below
        // supplies the end point and widens the bounds. The head itself stays alive until the
        // erase at the end, so it can still be read after the loop.
        const Cut* head = vec[size_t(pick)];
        auto merged = std::make_unique<Cut>();
        merged->type = head->type;
        merged->quality = head->quality;
        merged->bit = head->bit;
        merged->flags = head->flags;
        merged->maxPassDepth = head->maxPassDepth;
        merged->tabHeight = head->tabHeight;
        merged->minTabs = head->minTabs;
        merged->tabSpacing = head->tabSpacing;
        merged->firstX = head->firstX;
        merged->firstY = head->firstY;
        merged->firstZ = head->firstZ;
        merged->pass1 = head->pass1;
        merged->pass2 = head->pass2;
        merged->pass3 = head->pass3;
        merged->minX = head->minX;
        merged->maxX = head->maxX;
        merged->minY = head->minY;
        merged->maxY = head->maxY;

        auto block = std::make_unique<ScriptData>();
        block->name = QStringLiteral("Vector Cut");
        // Holds the place of the point count, which is known only after encoding.
        block->chunk.append16u(0);
        VectorEncoder enc {&block->chunk, head->type == CarvingVector};
        for (long s = pick; s >= 0; s = succ[size_t(s)]) {
            Cut* m = vec[size_t(s)];
            enc.source = m->source;
            enc.encode(m->points.data());
            merged->lastX = m->lastX;
            merged->lastY = m->lastY;
            merged->lastZ = m->lastZ;
            merged->minX = std::min(merged->minX, m->minX);
            merged->maxX = std::max(merged->maxX, m->maxX);
            merged->minY = std::min(merged->minY, m->minY);
            merged->maxY = std::max(merged->maxY, m->maxY);
            // The merged cut keeps the smallest pass1 and pass2 and the largest pass3 of its
            // members.
            merged->pass1 = std::min(merged->pass1, m->pass1);
            merged->pass2 = std::min(merged->pass2, m->pass2);
            merged->pass3 = std::max(merged->pass3, m->pass3);
            m->type = Consumed;
            m->points.clear();
            consumed[size_t(s)] = true;
            --left;
        }
        // Point counts and depth bytes never wrap: a value that does not
        // fit fails the program.
        if (enc.fault != Fault::None)
            setError(QStringLiteral("Data overflow"), enc.faultSource, enc.fault);
        else if (enc.count > 0xFFFF)
            setError(QStringLiteral("Data overflow"), head->source, Fault::TooManyPoints);
        // The cap only keeps the write within 16 bits; the error is already recorded by then.
        block->chunk.put16u(0, unsigned(std::min(enc.count, 0xFFFF)));
        merged->maxBelowSurface = enc.maxBelow;
        merged->maxDepth = enc.maxDepth;
        // The cut keeps a plain pointer, while release() hands the block over to the script's data
        // list.
        merged->data = block.get();
        addData(block.release());
        piece->cuts.push_back(std::move(merged));
    }

    // Merged members can go only now, because vec and head pointed at them throughout the loop.
    piece->cuts.erase(std::remove_if(piece->cuts.begin(), piece->cuts.end(),
                          [](const std::unique_ptr<Cut>& c) { return c->type == Consumed; }),
        piece->cuts.end());
}

// ---- pieces and boards -------------------------------------------------

void Script::endPiece()
{
    // With no current piece there is nothing to do, which lets endScript call this
    // unconditionally.
    if (!m_piece)
        return;
    // An open cut must be closed before chaining, so that it takes part with all its points.
    if (m_cut)
        vectorEnd();
    Piece* piece = m_piece;
    chainVectors(piece);

    std::vector<Cut*> cuts;
    for (auto& c : piece->cuts)
        cuts.push_back(c.get());
    // Only pointers are ordered; the piece keeps owning the cuts, which endScript needs later to
    // fill in data offsets.
    cuts = orderCuts(cuts, piece->kind == RotaryPiece, piece->face0Width);

    // The first cut's bit takes the last slot.
    for (Cut* c : cuts) {
        // Moving the entry changes its slot but not its address, so the bit pointers held by cuts
        // stay valid. It must happen before any slot number is written.
        if (!c->bit)
            continue;
        auto it = std::find_if(m_bits.begin(), m_bits.end(),
            [&](const std::unique_ptr<BitEntry>& e) { return e.get() == c->bit; });
        if (it != m_bits.end()) {
            auto e = std::move(*it);
            m_bits.erase(it);
            m_bits.push_back(std::move(e));
        }
        break;
    }

    bool bitHeaderWritten = false;
    const BitEntry* previousBit = nullptr;
    bool first = true;
    for (Cut* cut : cuts) {
        // Board and face commands wait for the first cut, so a piece without cuts writes nothing.
        if (first) {
            if (piece->board != m_lastBoard)
                startBoard(piece);
            if (piece->face != m_lastFace) {
                // The field is always 20 bytes: longer names are cut and shorter ones padded with
                // spaces.
                const QByteArray latin = piece->name.toLatin1().left(20).leftJustified(20, ' ');
                if (piece->kind == ScanPiece) {
                    int a = 0, b = 0, c = 0;
                    piece->board->scanValues(&a, &b, &c);
                    header(m_program, 15);
                    m_program.appendBytes(latin.constData(), 20);
                    m_program.append24u(unsigned(a));
                    m_program.append24u(unsigned(b));
                    m_program.append16u(unsigned(c));
                } else {
                    const int bit = faceBit(piece->face);
                    // The word holds the face's bit, plus 0x8000 from the board's second face on.
                    // Top then back gives 0x0001 and 0x8002.
                    unsigned word = 0;
                    if (m_header) {
                        if (m_header->faceMask & bit) {
                            qWarning("Script: face %d loaded twice", piece->face);
                            setError(QStringLiteral("Face loaded twice"));
                        } else {
                            word = unsigned(bit) | (m_header->faceCount > 0 ? 0x8000u : 0u);
                            m_header->faceMask |= bit;
                            ++m_header->faceCount;
                        }
                    }
                    header(m_program, 2);
                    m_program.appendBytes(latin.constData(), 20);
                    m_program.append16u(word);
                }
                m_lastFace = piece->face;
            }
            first = false;
        }
        if (cut->bit) {
            // The bit table is written once per piece, ahead of the first cut that has a bit.
            // Widths are turned from inches into cells: 0.25 inch at 128 cells per inch is 32.
            if (!bitHeaderWritten) {
                header(m_program, 11);
                if (m_bits.size() > 255)
                    m_program.setOverflow();
                m_program.append8(int(m_bits.size()));
                for (size_t i = 0; i < m_bits.size(); ++i) {
                    const BitEntry& e = *m_bits[i];
                    const float cpi = float(piece->cpi);
                    header(m_program, 12);
                    m_program.append8(int(i));
                    m_program.append16u(unsigned(roundAway(cpi * e.width)));
                    m_program.append32(e.code);
                    m_program.append16u(unsigned(e.use));
                    m_program.append16u(unsigned(roundAway(cpi * e.diameter2)));
                    m_program.append16u(unsigned(roundAway(cpi * e.diameter3)));
                    m_program.append16u(unsigned(roundAway(cpi * e.depth)));
                }
                bitHeaderWritten = true;
            }
            // previousBit starts as null in each piece, and a cut without a bit sets it back to
            // null, so the next cut with a bit selects it again. The slot is the position in
            // m_bits, which must keep the order of the table just written.
            if (cut->bit != previousBit) {
                const auto it = std::find_if(m_bits.begin(), m_bits.end(),
                    [&](const std::unique_ptr<BitEntry>& e) { return e.get() == cut->bit; });
                header(m_program, 1);
                m_program.append8(int(it - m_bits.begin()));
            }
        }
        previousBit = cut->bit;
        // The current quality carries over from piece to piece, so the command appears only on a
        // change.
        if (cut->quality != m_currentQuality) {
            header(m_program, 8);
            m_program.append8(cut->quality);
            m_currentQuality = cut->quality;
        }
        emitCut(piece, cut);
    }
    m_piece = nullptr;
}

// Writes one command and raises the board's greatest depth. Where the command refers to a data
// block, offsetPos remembers a four-byte gap that endScript fills; other types leave it at -1. A
// depth of -1 means that the cut has none to report, as with cutting vectors and through drills,
// which set a board flag instead.
void Script::emitCut(Piece* piece, Cut* cut)
{
    Chunk& p = m_program;
    int depth = -1;
    switch (cut->type) {
    case Raster:
        header(p, 3);
        cut->offsetPos = p.size();
        p.append32(0);
        p.append16u(cut->flags);
        p.append24(cut->firstX);
        p.append24(cut->firstY);
        p.append16(cut->firstZ);
        p.append24(cut->lastX);
        p.append24(cut->lastY);
        p.append16(cut->lastZ);
        depth = cut->lastZ;
        break;
    case CarvingVector:
        header(p, 4);
        cut->offsetPos = p.size();
        p.append32(0);
        p.append16u(cut->flags | 0x600u);
        p.append24(0);
        p.append24(0);
        p.append16(cut->maxBelowSurface);
        p.append16u(cut->maxPassDepth);
        depth = cut->maxDepth;
        break;
    case CuttingVector: {
        // The three pass bits tell which pass words follow, so the tests here and below must
        // agree. With no flags of its own and only pass2 set, a cut writes 0x320 and one pass
        // word.
        unsigned flags = cut->flags | 0x300u;
        if (cut->pass1 > 0)
            flags |= 0x10;
        if (cut->pass2 > 0)
            flags |= 0x20;
        if (cut->pass3 > 0)
            flags |= 0x40;
        header(p, 6);
        cut->offsetPos = p.size();
        p.append32(0);
        p.append16u(flags);
        p.append24(0);
        p.append24(0);
        if (cut->pass1 > 0)
            p.append16u(unsigned(cut->pass1));
        if (cut->pass2 > 0)
            p.append16u(unsigned(cut->pass2));
        if (cut->pass3 > 0)
            p.append16u(unsigned(cut->pass3));
        // Tab settings that do not fit their bits fail the program.
        if (cut->minTabs > 7 || cut->tabSpacing < 1 || cut->tabSpacing > 8 || cut->tabHeight > 3)
            p.setOverflow();
        // minTabs takes bits 0 to 2, the spacing less one bits 3 to 5, and the height bits 6 and
        // 7. The defaults 3, 1 and 1 give 0x43.
        p.append16u((cut->minTabs & 7) | (((cut->tabSpacing - 1) & 7) << 3) | ((cut->tabHeight & 3) << 6));
        p.append16u(cut->maxPassDepth);
        if (m_header)
            m_header->flags |= 0x40;
        break;
    }
    case Drill:
        header(p, 10);
        p.append16u(cut->flags);
        p.append24(cut->firstX);
        p.append24(cut->firstY);
        // Flag bit 0 means no depth is written, so the record is two bytes shorter and the flag
        // must match its contents.
        if (!(cut->flags & 1)) {
            p.append16(cut->firstZ);
            depth = cut->firstZ;
        } else if (m_header) {
            m_header->flags |= 0x40;
        }
        p.append16(cut->lastX);
        p.append16u(cut->maxPassDepth);
        break;
    case EdgeRoutCut:
        header(p, 9);
        p.append16u(cut->flags | 0x200u);
        p.append16(cut->inset);
        p.append16(cut->firstZ);
        p.append16u(cut->maxPassDepth);
        depth = cut->firstZ;
        break;
    case KeyholeCut: {
        const int dx = cut->lastX - cut->firstX, dy = cut->lastY - cut->firstY;
        // Direction 0 is along rising y, 1 falling y and 3 falling x. Everything else keeps 2:
        // rising x, a slanted line, or no length at all.
        int dir = 2;
        if (dx == 0 && dy > 0)
            dir = 0;
        else if (dx == 0 && dy < 0)
            dir = 1;
        else if (dy == 0 && dx < 0)
            dir = 3;
        // Working in double keeps the squares from overflowing int. The length is rounded when
        // written.
        const double len = std::sqrt(double(dx) * dx + double(dy) * dy);
        header(p, 14);
        p.append16u(unsigned(dir));
        p.append24(cut->firstX);
        p.append24(cut->firstY);
        p.append16(cut->firstZ);
        p.append16(int(len + 0.5));
        depth = cut->firstZ;
        break;
    }
    default:
        return;
    }
    if (depth >= 0 && m_header) {
        if (piece->face == 0)
            m_header->deepTop = std::max(m_header->deepTop, depth);
        else if (piece->face == 3)
            m_header->deepBack = std::max(m_header->deepBack, depth);
    }
}

// The previous board is closed first, because its gaps are filled from the m_header replaced here.
void Script::startBoard(Piece* piece)
{
    endBoard();
    m_header = std::make_unique<BoardHeader>();
    // The given back depth is a starting value; cuts on the back face can only raise it.
    if (m_backDepth != 0)
        m_header->deepBack = m_backDepth;
    const ScriptBoard* b = piece->board;
    Chunk& p = m_program;
    header(p, 13);
    p.append16u(unsigned(piece->cpi));
    p.append16u(unsigned(piece->thickness));
    if (piece->kind == Co2CarPiece) {
        p.append24u(unsigned(piece->width));
        p.append24u(unsigned(piece->height));
    } else {
        p.append24u(unsigned(piece->height));
        p.append24u(unsigned(piece->width));
    }
    p.append16u(unsigned(piece->kind));
    // The three zero words are filled by endBoard with flags and face count, deepest top cut and
    // deepest back cut.
    m_header->flagsPos = p.size();
    m_header->flags = b->noScale() ? 0x200u : 0u;
    p.append16u(0);
    p.append16u(0);
    p.append16u(0);
    m_lastBoard = b;
    ++m_boardCount;
}

// Does nothing when no board is open, as before the first one.
void Script::endBoard()
{
    if (!m_header)
        return;
    const BoardHeader& h = *m_header;
    // The face count sits in the top three bits above 13 bits of flags: two faces with flag 0x40
    // give 0x4040.
    m_program.put16u(h.flagsPos, (h.flags & 0x1FFF) | (unsigned(h.faceCount & 7) << 13));
    m_program.put16u(h.flagsPos + 2, unsigned(std::max(0, h.deepTop)));
    if (h.deepBack < 0)
        m_program.setOverflow();
    m_program.put16u(h.flagsPos + 4, unsigned(std::max(0, h.deepBack)));
    m_header.reset();
}

// ---- finishing ---------------------------------------------------------

void Script::insertMetaData()
{
    Chunk& p = m_program;
    m_metaStart = p.size();
    // A keyhole command uses code 14 too, so the block is located through the footer's offset.
    header(p, 14);
    for (int slot = 0; slot < 4; ++slot) {
        p.append8(1);
        p.append24u(1);
        p.append8(slot);
        p.append8(2);
        p.append24u(4);
        p.append32(0);
    }
    p.append8(3);
    p.append24u(6);
    for (int i = 0; i < 6; ++i)
        p.append8(0);
    p.append8(6);
    p.append24u(1);
    p.append8(0);
    p.append8(0xE3);
    // The length covers the whole block including these three bytes: 72 bytes so far plus 3 make
    // 75.
    p.append24u(unsigned(p.size() + 3 - m_metaStart));
}

// The order matters: the last piece still raises depths in the board header, which endBoard then
// writes. The board count is final only after that, and the program's length only after the
// metadata.
void Script::endScript()
{
    endPiece();
    endBoard();
    header(m_program, 0xFF);
    insertMetaData();
    m_program.put16u(6, m_reserved);
    m_program.put16u(8, unsigned(m_boardCount));
    const int64_t length = m_program.size();
    // The 11 is the footer's size: a 4-byte header, a 4-byte offset and a 3-byte length. The sum
    // is 64-bit so that it cannot wrap before the comparison.
    if (length + m_dataSize + 11 > int64_t(0xFFFFFFFF))
        m_program.setOverflow();
    // The data area follows directly after the program, so a block at offset 40 behind 500 bytes
    // is written as 540.
    for (auto& piece : m_pieces)
        for (auto& cut : piece->cuts)
            if (cut->data && cut->offsetPos >= 0)
                m_program.put32(cut->offsetPos, uint32_t(length + cut->data->offset));
    m_open = false;
}

// The first call finishes the program and frees the working lists; later calls return the same
// bytes.
QByteArray Script::data()
{
    if (m_open) {
        endScript();
        // Must be measured before the data area is appended behind the metadata.
        const int metaLength = m_program.size() - m_metaStart;
        for (auto& d : m_data)
            m_program.appendBytes(d->chunk.data().constData(), d->chunk.size());
        header(m_program, 15);
        m_program.append32(uint32_t(m_metaStart));
        m_program.append24u(unsigned(metaLength));
        // Checked after the last append, so an overflow anywhere in the program, footer included,
        // empties the result.
        if (m_program.overflow())
            setError(QStringLiteral("Code overflow"));
        if (!m_error.isNull())
            m_program.clear();
        m_pieces.clear();
        m_data.clear();
        m_bits.clear();
    }
    return m_program.data();
}

// ---- finished programs -------------------------------------------------

namespace {

// Bytes are compared unsigned, as a plain char may be signed and 0xE3 would then never match.
bool startsWith(const QByteArray& b, qsizetype at, std::initializer_list<int> bytes)
{
    if (at < 0 || at + qsizetype(bytes.size()) > b.size())
        return false;
    for (int v : bytes)
        if (uint8_t(b[at++]) != v)
            return false;
    return true;
}

// Reads four big-endian bytes without a bounds check; the caller must know they are there.
uint32_t u32At(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

} // namespace

// In the 8-byte footer the offset is the last four bytes; in the 11-byte one a 3-byte length
// follows it, hence 7 from the end. Only room for a header is checked here, not that one is
// present.
int Script::getMetaDataOffset(const QByteArray& b)
{
    const qsizetype n = b.size();
    qsizetype off = -1;
    switch (cutprogram::footerLength(reinterpret_cast<const uint8_t*>(b.constData()), size_t(n))) {
    case 8: off = u32At(b, n - 4); break;
    case 11: off = u32At(b, n - 7); break;
    default: break;
    }
    if (off < 0 || off + 4 > n)
        return -1;
    return int(off);
}

// Overwrites values in place and never changes the program's size. A false result can come after
// some entries were already changed, for instance at an unknown tag.
bool Script::setMetaData(QByteArray& b, const unsigned times[4], int boardKind)
{
    const int off = getMetaDataOffset(b);
    if (off < 0 || !startsWith(b, off, {0xE3, 0x3E, 0x0E}))
        return false;
    qsizetype pos = off + 4;
    // Each tag 1 entry opens the next slot, and the tag 2 entry after it takes that slot's time.
    // Times are big-endian: 300 becomes 00 00 01 2C.
    int slot = -1;
    // The extra byte takes in the terminating zero, so a shorter version also ends cleanly over
    // older contents.
    const QByteArray version(Version::s_version, qsizetype(std::strlen(Version::s_version)) + 1);
    while (pos + 1 <= b.size()) {
        const int tag = uint8_t(b[pos]);
        if (tag == 0xE3)
            return true;
        if (pos + 4 > b.size())
            return false;
        const qsizetype len
            = (qsizetype(uint8_t(b[pos + 1])) << 16) | (uint8_t(b[pos + 2]) << 8) | uint8_t(b[pos + 3]);
        const qsizetype v = pos + 4;
        if (v + len > b.size())
            return false;
        switch (tag) {
        case 1:
            ++slot;
            if (len >= 1)
                b[v] = char(slot);
            break;
        case 2:
            if (len >= 4 && slot >= 0 && slot < 4)
                for (int i = 0; i < 4; ++i)
                    b[v + i] = char(times[slot] >> (24 - 8 * i));
            break;
        case 3:
            for (qsizetype i = 0; i < len && i < version.size(); ++i)
                b[v + i] = version[i];
            break;
        case 4:
        case 5:
            break;
        case 6:
            if (len >= 1)
                b[v] = char(boardKind);
            break;
        default:
            return false;
        }
        pos = v + len;
    }
    return false;
}

// Works only when a quality command starts at byte 38; its value is then byte 42, right after the
// four-byte header.
bool Script::resetQuality(QByteArray& b, int quality)
{
    if (quality < 1 || quality > 4 || !startsWith(b, 38, {0xE3, 0x3E, 0x08}) || b.size() < 43)
        return false;
    b[42] = char(quality);
    return true;
}

// Changes the first board's flags, and only when its header starts at byte 43, directly after the
// quality command. Only bits 0x180 of woodType count, and they must already be in place: flags
// 0x2040 with woodType 0x100 become 0x2140.
bool Script::resetWoodType(QByteArray& b, int woodType)
{
    if (!startsWith(b, 43, {0xE3, 0x3E, 0x0D}) || b.size() < 61)
        return false;
    unsigned flags = (unsigned(uint8_t(b[59])) << 8) | uint8_t(b[60]);
    flags = (flags & ~0x180u) | (unsigned(woodType) & 0x180u);
    b[59] = char(flags >> 8);
    b[60] = char(flags);
    return true;
}

// Prints ten values to a line and ends the last line too. Keeping the final comma lets another
// chunk follow in the same list.
void Script::dumpChunk(FILE* out, const QByteArray& bytes, bool lastWithoutComma)
{
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        std::fprintf(out, " 0x%02x", unsigned(uint8_t(bytes[i])));
        if (i + 1 < n || !lastWithoutComma)
            std::fputc(',', out);
        if ((i + 1) % 10 == 0 || i + 1 == n)
            std::fputc('\n', out);
    }
}
