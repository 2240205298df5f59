/*
 * Records what an edit changes in a buffer of samples and keeps it as the exclusive-or of old and
 * new bytes over the changed rectangle, so that one delta serves undo and redo alike. begin copies
 * the whole buffer at once; beginTouched saves single tiles as touch is called, which must happen
 * before the write. Until end is called, revert and original read the saved bytes. end finds the
 * rectangle, packs the delta and frees them, and apply works from the delta alone. The source is
 * borrowed, not copied as an owner, so it must stay in place from begin to end.
 */
#include "patterneditor/canvas/DataCopy.h"

#include <algorithm>
#include <cstring>

namespace {
const QRect emptyRect(QPoint(0, 0), QPoint(-1, -1));

// Word runs: a 32-bit head (kind in the top two bits, word count below)
// followed by the count's words for a literal run, one word for a repeat
// run and nothing for an unchanged (zero) run.
enum RunKind : uint32_t { Literal = 0, Zero = 1u << 30, Repeat = 2u << 30 };
// The low 30 bits of a head hold the count, so a longer run is split over several heads.
constexpr uint32_t CountMask = (1u << 30) - 1;
// A repeat run takes 6 bytes, a head and one word, against 8 for four literal words. Zero runs
// carry no word, so packRuns accepts them from a length of 2.
constexpr size_t MinRun = 4;

// The first and last element in which two rows of n bytes differ; false
// when they are equal.
bool rowChange(const unsigned char* old, const unsigned char* now, size_t n, int elementSize, int& x0, int& x1)
{
    // The two searches below have no bound of their own. They stop only because this test has
    // proved that some byte differs.
    if (!n || std::memcmp(old, now, n) == 0)
        return false;
    size_t first = 0, last = n - 1;
    while (old[first] == now[first])
        ++first;
    while (old[last] == now[last])
        --last;
    // Turns byte positions into elements: with elements of 2 bytes, a change in bytes 5 to 8
    // covers elements 2 to 4.
    x0 = int(first / size_t(elementSize));
    x1 = int(last / size_t(elementSize));
    return true;
}

void putHead(QByteArray& out, uint32_t head)
{
    // Written in the machine's own byte order, as applyRuns reads it back.
    out.append(reinterpret_cast<const char*>(&head), 4);
}

// The words 7 0 0 5 5 5 5 become a literal run of 1 with the word 7, a zero run of 2 and a repeat
// run of 4 with the word 5.
QByteArray packRuns(const uint16_t* w, size_t n)
{
    QByteArray out;
    size_t literalStart = 0, i = 0;
    auto flushLiteral = [&](size_t end) {
        while (literalStart < end) {
            const size_t k = std::min<size_t>(end - literalStart, CountMask);
            putHead(out, Literal | uint32_t(k));
            out.append(reinterpret_cast<const char*>(w + literalStart), qsizetype(k * 2));
            literalStart += k;
        }
    };
    while (i < n) {
        size_t j = i + 1;
        while (j < n && w[j] == w[i] && j - i < CountMask)
            ++j;
        if (j - i >= MinRun || (w[i] == 0 && j - i >= 2)) {
            // Words passed over so far are still pending and must go out before this run, or the
            // order would be lost.
            flushLiteral(i);
            putHead(out, (w[i] ? Repeat : Zero) | uint32_t(j - i));
            if (w[i])
                out.append(reinterpret_cast<const char*>(w + i), 2);
            literalStart = j;
        }
        // A run too short to pack is stepped over without moving literalStart, so it joins the
        // pending literal words.
        i = j;
    }
    flushLiteral(n);
    return out;
}
} // namespace

DataCopy::DataCopy()
{
    init();
}

DataCopy::DataCopy(const void* source, int elementSize, int width, int height)
{
    init();
    begin(source, elementSize, width, height);
}

DataCopy::~DataCopy() = default;

void DataCopy::init()
{
    m_source = nullptr;
    m_snapshot.reset();
    m_touched = false;
    m_runs = false;
    m_tiles.clear();
    m_elementSize = m_width = m_height = 0;
    m_changed = emptyRect;
}

size_t DataCopy::byteCount() const
{
    return size_t(std::max(0, m_elementSize)) * size_t(std::max(0, m_width)) *
           size_t(std::max(0, m_height));
}

void DataCopy::begin(const void* source, int elementSize, int width, int height)
{
    m_source = static_cast<const unsigned char*>(source);
    m_elementSize = elementSize;
    m_width = width;
    m_height = height;
    m_delta.clear();
    m_runs = false;
    m_changed = emptyRect;
    m_touched = false;
    m_tiles.clear();
    const size_t n = byteCount();
    // Even an empty buffer gets one byte, because a non-null snapshot is what tells end that a
    // begin is open.
    m_snapshot.reset(new unsigned char[n ? n : 1]);
    if (n && m_source)
        std::memcpy(m_snapshot.get(), m_source, n);
}

void DataCopy::beginTouched(const void* source, int elementSize, int width, int height)
{
    m_source = static_cast<const unsigned char*>(source);
    m_elementSize = std::max(0, elementSize);
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_delta.clear();
    m_runs = false;
    m_changed = emptyRect;
    // original looks at the snapshot before the tiles, so one left from an earlier begin would
    // hide them.
    m_snapshot.reset();
    m_touched = true;
    m_tiles.clear();
    // One empty pointer per tile, rounded up so that a partly filled bottom row has its tiles.
    // Nothing is copied until touch.
    m_tiles.resize(size_t(tilesAcross()) * size_t((m_height + Tile - 1) / Tile));
}

QRect DataCopy::tileRect(int index) const
{
    const int across = tilesAcross();
    // Tiles at the right and bottom edge are cut to the buffer. Their saved rows are then shorter
    // than Tile, so readers step by the width of this rectangle.
    const QRect r((index % across) * Tile, (index / across) * Tile, Tile, Tile);
    return r & QRect(0, 0, m_width, m_height);
}

void DataCopy::touch(const QRect& rect)
{
    if (!m_touched || !m_source)
        return;
    const QRect r = rect.normalized() & QRect(0, 0, m_width, m_height);
    if (r.isEmpty())
        return;
    const int across = tilesAcross();
    const size_t rowBytes = size_t(m_elementSize) * m_width;
    for (int ty = r.top() / Tile; ty <= r.bottom() / Tile; ++ty)
        for (int tx = r.left() / Tile; tx <= r.right() / Tile; ++tx) {
            auto& tile = m_tiles[size_t(ty) * across + tx];
            // Only the first touch saves a tile. Saving it again would replace the old samples
            // with ones already edited.
            if (tile)
                continue;
            const QRect t = tileRect(ty * across + tx);
            const size_t tileRow = size_t(m_elementSize) * t.width();
            tile.reset(new unsigned char[tileRow * t.height()]);
            for (int y = 0; y < t.height(); ++y)
                std::memcpy(tile.get() + size_t(y) * tileRow,
                            m_source + size_t(t.top() + y) * rowBytes + size_t(m_elementSize) * t.left(),
                            tileRow);
        }
}

// Calls f for each row of each saved tile with the saved bytes, the row's byte offset in the
// buffer, its length in bytes, and the x and y of its first element.
template <class F>
void DataCopy::forSavedRows(F&& f) const
{
    const size_t rowBytes = size_t(m_elementSize) * m_width;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        if (!m_tiles[i])
            continue;
        const QRect t = tileRect(int(i));
        const size_t tileRow = size_t(m_elementSize) * t.width();
        for (int y = 0; y < t.height(); ++y)
            f(m_tiles[i].get() + size_t(y) * tileRow,
              size_t(t.top() + y) * rowBytes + size_t(m_elementSize) * t.left(), tileRow, t.left(), t.top() + y);
    }
}

QRect DataCopy::touchedChanges() const
{
    QRect r = emptyRect;
    forSavedRows([&](const unsigned char* old, size_t at, size_t n, int left, int y) {
        int x0, x1;
        // A tile that was touched but not altered adds nothing, so the rectangle follows real
        // differences, not tiles.
        if (!rowChange(old, m_source + at, n, m_elementSize, x0, x1))
            return;
        const QRect hit(QPoint(left + x0, y), QPoint(left + x1, y));
        r = r.isEmpty() ? hit : (r | hit);
    });
    return r;
}

// The exclusive-or of the saved tiles and the buffer over m_changed, row
// after row; tiles never saved were never written and give zeros.
void DataCopy::packTouched(unsigned char* out) const
{
    const int across = tilesAcross();
    const size_t rowBytes = size_t(m_elementSize) * m_width;
    const QRect& c = m_changed;
    for (int y = c.top(); y <= c.bottom(); ++y) {
        const unsigned char* src = m_source + size_t(y) * rowBytes;
        for (int x = c.left(); x <= c.right();) {
            const int tileIndex = (y / Tile) * across + x / Tile;
            const QRect t = tileRect(tileIndex);
            // Each step goes to the edge of the tile or of the rectangle, whichever comes first,
            // since neighbouring tiles are stored apart.
            const int end = std::min(c.right(), t.right());
            const size_t n = size_t(m_elementSize) * (end - x + 1);
            const auto& tile = m_tiles[size_t(tileIndex)];
            if (!tile) {
                std::memset(out, 0, n);
            } else {
                const unsigned char* old = tile.get() + size_t(m_elementSize) *
                                                            (size_t(y - t.top()) * t.width() + (x - t.left()));
                const unsigned char* now = src + size_t(m_elementSize) * x;
                for (size_t i = 0; i < n; ++i)
                    out[i] = old[i] ^ now[i];
            }
            out += n;
            x = end + 1;
        }
    }
}

void DataCopy::takeChanged(const QRect& changed)
{
    // A rectangle reaching outside the buffer is cut to it.
    const QRect inside = changed.normalized() == changed
                             ? changed & QRect(0, 0, m_width, m_height)
                             : QRect();
    // A rectangle with swapped corners counts as no change, like one lying wholly outside. The
    // delta then stays empty and apply returns false.
    m_changed = inside.isEmpty() ? emptyRect : inside;
    m_delta.clear();
}

void DataCopy::endTouched(const QRect& changed)
{
    takeChanged(changed);
    if (!m_changed.isEmpty() && m_source) {
        std::vector<unsigned char> packed(size_t(m_elementSize) * m_changed.width() * m_changed.height());
        packTouched(packed.data());
        // Only elements of 2 bytes use word runs; other sizes go through qCompress. The flag tells
        // apply which form the delta has.
        m_runs = m_elementSize == 2;
        m_delta = m_runs ? packRuns(reinterpret_cast<const uint16_t*>(packed.data()), packed.size() / 2)
                         : qCompress(packed.data(), qsizetype(packed.size()));
    }
    // Cleared only after packing, which reads the tiles. From here on original returns the
    // buffer's current samples.
    m_touched = false;
    m_tiles.clear();
}

void DataCopy::revert(void* dest) const
{
    // Only saved tiles need copying back, as the rest was not written. After end there is neither
    // a tile nor a snapshot, and the call does nothing.
    if (m_touched && dest) {
        forSavedRows([&](const unsigned char* saved, size_t at, size_t n, int, int) {
            std::memcpy(static_cast<unsigned char*>(dest) + at, saved, n);
        });
        return;
    }
    if (m_snapshot && dest)
        std::memcpy(dest, m_snapshot.get(), byteCount());
}

void DataCopy::end()
{
    if (m_touched) {
        endTouched(touchedChanges());
        return;
    }
    if (!m_snapshot)
        return;
    // The bounding box of the differing samples: equal rows are skipped
    // whole, a differing row is searched from both ends.
    QRect r = emptyRect;
    // Rows are visited from the top, so the first differing one fixes the top edge for good and
    // each later one only moves the bottom and widens the sides.
    bool found = false;
    const size_t rowBytes = size_t(m_elementSize) * size_t(std::max(0, m_width));
    if (m_source && rowBytes) {
        for (int y = 0; y < m_height; ++y) {
            const unsigned char* old = m_snapshot.get() + size_t(y) * rowBytes;
            const unsigned char* now = m_source + size_t(y) * rowBytes;
            int x0, x1;
            if (!rowChange(old, now, rowBytes, m_elementSize, x0, x1))
                continue;
            if (!found) {
                r = QRect(QPoint(x0, y), QPoint(x1, y));
                found = true;
            } else {
                r.setLeft(std::min(r.left(), x0));
                r.setRight(std::max(r.right(), x1));
                r.setBottom(y);
            }
        }
    }
    end(r);
}

void DataCopy::end(const QRect& changed)
{
    if (m_touched) {
        endTouched(changed);
        return;
    }
    if (!m_snapshot)
        return;
    takeChanged(changed);
    if (!m_changed.isEmpty() && m_source) {
        const QRect& changed = m_changed;
        // The exclusive-or bytes are packed over the start of the snapshot:
        // the write position never passes the read position.
        unsigned char* snap = m_snapshot.get();
        size_t out = 0;
        for (int y = changed.top(); y <= changed.bottom(); ++y) {
            const size_t from = size_t(m_elementSize) * (size_t(y) * m_width + changed.left());
            const size_t to = size_t(m_elementSize) * (size_t(y) * m_width + changed.right() + 1);
            for (size_t i = from; i < to; ++i)
                snap[out++] = snap[i] ^ m_source[i];
        }
        // begin left m_runs false, so apply will unpack this form with qUncompress, whatever the
        // element size.
        m_delta = qCompress(snap, qsizetype(out));
    }
    m_snapshot.reset();
}

void DataCopy::original(const QRect& rect, void* out) const
{
    const QRect r = rect & QRect(0, 0, m_width, m_height);
    // The rectangle must lie wholly inside the buffer. Otherwise out is left as it was, not partly
    // filled.
    if (r != rect || r.isEmpty() || !m_source)
        return;
    auto* o = static_cast<unsigned char*>(out);
    const size_t rowBytes = size_t(m_elementSize) * m_width;
    const size_t outRow = size_t(m_elementSize) * r.width();
    for (int y = r.top(); y <= r.bottom(); ++y, o += outRow) {
        if (m_snapshot) {
            std::memcpy(o, m_snapshot.get() + size_t(y) * rowBytes + size_t(m_elementSize) * r.left(), outRow);
            continue;
        }
        const int across = tilesAcross();
        for (int x = r.left(); x <= r.right();) {
            const int index = (y / Tile) * across + x / Tile;
            const QRect t = tileRect(index);
            const int end = std::min(r.right(), t.right());
            const size_t n = size_t(m_elementSize) * (end - x + 1);
            // A tile without a saved copy has not been written since beginTouched, so the live
            // buffer still holds its original samples.
            const auto* tile = m_touched ? m_tiles[size_t(index)].get() : nullptr;
            const unsigned char* from =
                tile ? tile + size_t(m_elementSize) * (size_t(y - t.top()) * t.width() + (x - t.left()))
                     : m_source + size_t(y) * rowBytes + size_t(m_elementSize) * x;
            std::memcpy(o + size_t(m_elementSize) * (x - r.left()), from, n);
            x = end + 1;
        }
    }
}

// Walks the runs and the changed rectangle's rows together; a run may span
// rows. False (dest untouched) when the runs do not cover the rectangle
// exactly.
bool DataCopy::applyRuns(unsigned char* dest) const
{
    const size_t total = size_t(m_changed.width()) * m_changed.height();
    const char* p = m_delta.constData();
    const char* end = p + m_delta.size();
    size_t covered = 0;
    // A first pass only checks heads, payload sizes and the total count, so the writing pass below
    // can go without checks and dest is never left half changed.
    for (const char* q = p; q < end;) {
        if (end - q < 4)
            return false;
        uint32_t head;
        std::memcpy(&head, q, 4);
        q += 4;
        const size_t count = head & CountMask;
        const uint32_t kind = head & ~CountMask;
        const size_t payload = kind == Literal ? count * 2 : kind == Repeat ? 2 : 0;
        // Refuses a run cut short and the fourth value of the two kind bits, which no run uses.
        if (size_t(end - q) < payload || kind == (3u << 30))
            return false;
        q += payload;
        covered += count;
    }
    if (covered != total)
        return false;
    auto* d = reinterpret_cast<uint16_t*>(dest);
    const int w = m_changed.width();
    // The place in the rectangle where the next run goes, moved along
    // without dividing.
    int x = 0;
    uint16_t* rowStart = d + size_t(m_changed.top()) * m_width + m_changed.left();
    while (p < end) {
        uint32_t head;
        std::memcpy(&head, p, 4);
        p += 4;
        size_t count = head & CountMask;
        const uint32_t kind = head & ~CountMask;
        uint16_t word = 0;
        if (kind == Repeat) {
            std::memcpy(&word, p, 2);
            p += 2;
        }
        while (count > 0) {
            // Takes as much of the run as fits in the row. In a rectangle 10 wide, a run of 8
            // starting at x = 7 gives 3 words here and 5 on the next row. A zero run changes no
            // word and only moves x.
            const size_t n = std::min(count, size_t(w - x));
            uint16_t* row = rowStart + x;
            if (kind == Literal) {
                for (size_t i = 0; i < n; ++i) {
                    uint16_t v;
                    std::memcpy(&v, p + 2 * i, 2);
                    row[i] ^= v;
                }
                p += 2 * n;
            } else if (kind == Repeat) {
                for (size_t i = 0; i < n; ++i)
                    row[i] ^= word;
            }
            x += int(n);
            if (x == w) {
                x = 0;
                // Steps by the full buffer width, not the rectangle's, to reach the same column
                // one row down.
                rowStart += m_width;
            }
            count -= n;
        }
    }
    return true;
}

bool DataCopy::apply(void* dest) const
{
    // Nothing was recorded, or there is no target: false, with dest unchanged.
    if (m_delta.isEmpty() || !dest || m_changed.isEmpty())
        return false;
    if (m_runs)
        return applyRuns(static_cast<unsigned char*>(dest));
    const QByteArray bytes = qUncompress(m_delta);
    const size_t rowBytes = size_t(m_elementSize) * size_t(m_changed.width());
    // The unpacked size must match the rectangle exactly, or the loop below would read past the
    // bytes. dest is still untouched at this point.
    if (bytes.isEmpty() || size_t(bytes.size()) != rowBytes * size_t(m_changed.height()))
        return false;
    auto* d = static_cast<unsigned char*>(dest);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (int y = m_changed.top(); y <= m_changed.bottom(); ++y) {
        unsigned char* row = d + size_t(m_elementSize) * (size_t(y) * m_width + m_changed.left());
        // The same call goes both ways: old 5 and new 3 give a delta of 6, and 3 ^ 6 is 5 again
        // while 5 ^ 6 is 3. dest must therefore hold exactly one of the two states.
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] ^= *in++;
    }
    return true;
}
