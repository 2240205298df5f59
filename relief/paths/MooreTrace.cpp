#include "relief/paths/MooreTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// Working buffers of a trace, kept by each thread between traces: faulting
// in fresh pages for every trace of a large map costs more than the trace.
// Buffers beyond keepLimit bytes in all are given back after use.
struct TraceWorkspace
{
    std::vector<unsigned short> flags;
    std::vector<unsigned char> track;
    std::vector<uint16_t> g, ge;
    std::vector<uint8_t> g8;

    void release()
    {
        constexpr size_t keepLimit = size_t(96) << 20;
        const size_t bytes = flags.capacity() * 2 + track.capacity() + (g.capacity() + ge.capacity()) * 2
                             + g8.capacity();
        if (bytes > keepLimit)
            *this = TraceWorkspace();
    }
};

TraceWorkspace& workspace()
{
    thread_local TraceWorkspace w;
    return w;
}

// The trace of mooreTrace2; without mayExclude the flags hold no excluded
// cell; with belowMade the workspace's byte distances below are made.
PathList traceFlags(unsigned short* flags, int width, int height, int radius, int x0, int y0,
                    int maxPaths, bool mayExclude, bool belowMade);

// The cap of a pen's column distances: distances beyond the radius need not
// be exact, so they are capped just past it (which also keeps the arithmetic
// small). (Pens wider than 65533 cells, some 40 ft at 128 cells per inch,
// see only that far.)
int pencap(int radius)
{
    return std::min(radius + 2, 65535);
}

// One row of the distances to the nearest cell at or below with a flag of
// mask, capped at cap, from the flags of the row and the next row's
// distances (null for the last row).
template <class T>
void belowRow(T* row, const T* next, const unsigned short* f, unsigned short mask, int width,
              int cap)
{
    for (int x = 0; x < width; ++x) {
        const int n = next ? std::min(next[x] + 1, cap) : cap;
        row[x] = T((f[x] & mask) ? 0 : n);
    }
}

} // namespace

const int mooreDir[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

bool inFigure(const unsigned short* flags, int width, int height, int x, int y, const Pen& pen,
              unsigned short mask)
{
    auto hit = [&](int px, int py) {
        return px >= 0 && px < width && py >= 0 && py < height &&
               (flags[size_t(py) * width + px] & mask) != 0;
    };
    if (pen.points.isEmpty()) {
        if (x == 0)
            return false;
        return hit(x - 1, y) && hit(x + 1, y) && hit(x, y - 1) && hit(x, y + 1);
    }
    for (const QPoint& p : pen.points)
        if (hit(x + p.x(), y + p.y()))
            return true;
    return false;
}

PathList mooreTrace(const unsigned short* map, int width, int height, int radius, int x0, int y0,
                    int maxPaths)
{
    if (width <= 0 || height <= 0 || radius < 0)
        return PathList();
    const int w = width + 2 * radius, h = height + 2 * radius;
    std::vector<unsigned short>& scratch = workspace().flags;
    scratch.resize(size_t(w) * size_t(h));
    unsigned short* f = scratch.data();
    // For a pen, the flags are made from the bottom up together with the
    // first sweep of the column distances, while each row is at hand.
    const bool below = radius > 0 && pencap(radius) <= 255;
    std::vector<uint8_t>& g8 = workspace().g8;
    if (below)
        g8.resize(size_t(w) * size_t(h));
    for (int y = h - 1; y >= 0; --y) {
        unsigned short* row = f + size_t(y) * w;
        const int my = y - radius;
        if (my < 0 || my >= height) {
            std::fill(row, row + w, 0);
        } else {
            const unsigned short* from = map + size_t(my) * width;
            std::fill(row, row + radius, 0);
            for (int x = 0; x < width; ++x)
                row[radius + x] = from[x] ? MooreFigure : 0;
            std::fill(row + radius + width, row + w, 0);
        }
        if (below) {
            uint8_t* b = &g8[size_t(y) * w];
            belowRow(b, y + 1 < h ? b + w : nullptr, row, MooreFigure, w, pencap(radius));
        }
    }
    // The flags made here exclude no cell.
    PathList paths =
        traceFlags(f, w, h, radius, x0 - radius, y0 - radius, maxPaths, false, below);
    workspace().release();
    return paths;
}

namespace {

// Column distances (cells to the nearest set cell above or below, capped at
// cap) of a width x height map whose set cells satisfy `set`, by one sweep
// down and one up, row by row.
template <class Set>
void columnDistances(int width, int height, int cap, Set set, std::vector<uint16_t>& g)
{
    g.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        uint16_t* row = &g[size_t(y) * width];
        const uint16_t* above = y > 0 ? row - width : nullptr;
        const size_t base = size_t(y) * width;
        if (above) {
            for (int x = 0; x < width; ++x)
                row[x] = set(base + x) ? 0 : uint16_t(std::min(above[x] + 1, cap));
        } else {
            for (int x = 0; x < width; ++x)
                row[x] = set(base + x) ? 0 : uint16_t(cap);
        }
    }
    for (int y = height - 2; y >= 0; --y) {
        uint16_t* row = &g[size_t(y) * width];
        const uint16_t* below = row + width;
        for (int x = 0; x < width; ++x)
            row[x] = uint16_t(std::min(int(row[x]), below[x] + 1));
    }
}

// The same distances made the other way round and handed over row by row:
// one sweep up the map stores each cell's distance to the nearest set cell
// at or below it; one sweep down carries the distance from above in a single
// row (a cell is set exactly where its distance below is 0, so this sweep
// reads no flags) and calls done(y, row) with each row's distances.
template <class T, class Done>
void columnDistancesByRow(int width, int height, int cap, const unsigned short* flags,
                          unsigned short mask, bool belowMade, std::vector<T>& below, Done done)
{
    if (!belowMade) {
        below.resize(size_t(width) * size_t(height));
        for (int y = height - 1; y >= 0; --y) {
            T* row = &below[size_t(y) * width];
            belowRow(row, y + 1 < height ? row + width : nullptr, flags + size_t(y) * width, mask,
                     width, cap);
        }
    }
    std::vector<T> above(static_cast<size_t>(width), static_cast<T>(cap));
    std::vector<T> both(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const T* b = &below[size_t(y) * width];
        T* a = above.data();
        T* g = both.data();
        const int step = y > 0;
        for (int x = 0; x < width; ++x) {
            const int n = std::min(a[x] + step, cap);
            a[x] = T(b[x] == 0 ? 0 : n);
            g[x] = std::min(a[x], b[x]);
        }
        done(y, g);
    }
}

// The first index from i on whose value differs from g[i], else n; a word
// at a time.
template <class T>
int sameFrom(const T* g, int i, int n)
{
    const T value = g[i];
    constexpr int per = int(sizeof(uint64_t) / sizeof(T));
    uint64_t all = 0;
    for (int k = 0; k < per; ++k)
        all = (all << (8 * sizeof(T))) | value;
    for (; i + per <= n; i += per) {
        uint64_t word;
        std::memcpy(&word, g + i, sizeof word);
        if (word != all)
            break;
    }
    while (i < n && g[i] == value)
        ++i;
    return i;
}

// Squared Euclidean distances along one row from the column distances g:
// the lower envelope of the parabolas (x - q)^2 + g[q]^2 of the columns
// nearer than the cap (the others cannot bring a cell within reach). Cells
// with no such column get `far`. The breakpoints are kept as fractions and
// compared by cross-multiplying, so the envelope needs no division.
class RowEnvelope
{
public:
    explicit RowEnvelope(int width)
        : m_v(size_t(width)), m_zn(size_t(width) + 1), m_zd(size_t(width) + 1)
    {
    }

    // Builds the envelope of a row; false when no column is within the cap.
    template <class T>
    bool build(const T* g, int width, int cap)
    {
        // Parabola q's height at x is (x - q)^2 + f(q); it meets parabola v
        // (v < q) at s = (F(q) - F(v)) / (2 (q - v)) with F(q) = f(q) + q^2.
        auto F = [&](int q) { return int64_t(g[q]) * g[q] + int64_t(q) * q; };
        int k = -1;
        for (int q = 0; q < width; ++q) {
            // Columns beyond the cap never bring a cell within reach; inside
            // a run of figure cells only the run's two ends can be nearest
            // to a cell outside it (cells inside it are at distance 0).
            if (g[q] >= cap) { // (distances never pass the cap)
                q = sameFrom(g, q, width) - 1;
                continue;
            }
            if (g[q] == 0 && q > 0 && q + 1 < width && g[q - 1] == 0 && g[q + 1] == 0) {
                q = sameFrom(g, q, width) - 2; // on to the run's last cell
                continue;
            }
            int64_t n = 0, d = 1;
            while (k >= 0) {
                const int v = m_v[size_t(k)];
                n = F(q) - F(v);
                d = 2 * int64_t(q - v);
                // Keep v while the meeting point lies right of v's own start.
                if (k == 0 || n * m_zd[size_t(k)] > m_zn[size_t(k)] * d)
                    break;
                --k;
            }
            if (k >= 0 && !(n * m_zd[size_t(k)] > m_zn[size_t(k)] * d)) {
                // Only the first parabola was left and q lies below it
                // everywhere to its right: q replaces it.
                m_v[0] = q;
                continue;
            }
            ++k;
            m_v[size_t(k)] = q;
            m_zn[size_t(k)] = n;
            m_zd[size_t(k)] = d;
        }
        m_k = k;
        return k >= 0;
    }

    // The squared distance of every cell of the row just built (`far` for
    // all when build found no column).
    void distances(const uint16_t* g, int width, int64_t far, int64_t* out) const
    {
        const int k = m_k;
        if (k < 0) {
            std::fill(out, out + width, far);
            return;
        }
        int j = 0;
        for (int x = 0; x < width; ++x) {
            if (g[x] == 0) {
                out[x] = 0;
                continue;
            }
            // Move on while the next parabola starts at or left of x.
            while (j < k && m_zn[size_t(j) + 1] <= int64_t(x) * m_zd[size_t(j) + 1])
                ++j;
            const int v = m_v[size_t(j)];
            out[x] = int64_t(x - v) * (x - v) + int64_t(g[v]) * g[v];
        }
    }

    // Calls f(from, to, v) for each parabola v of the row just built with
    // the columns [from, to) where it is the lowest, cut to those within
    // `reach` columns of v: as distances chooses them, one parabola after
    // another from the left.
    template <class F>
    void segments(int width, int reach, F f) const
    {
        int64_t from = 0;
        for (int j = 0; j <= m_k; ++j) {
            // Parabola j + 1 takes over at the first x with x * zd >= zn.
            int64_t to = width;
            if (j < m_k) {
                const int64_t zn = m_zn[size_t(j) + 1], zd = m_zd[size_t(j) + 1];
                // ceil(zn / zd): a float guess put right in integers.
                int64_t start = int64_t(double(zn) / double(zd));
                while (start * zd < zn)
                    ++start;
                while ((start - 1) * zd >= zn)
                    --start;
                to = std::clamp<int64_t>(start, from, width);
            }
            const int v = m_v[size_t(j)];
            const int64_t a = std::max<int64_t>(from, int64_t(v) - reach);
            const int64_t b = std::min<int64_t>(to, int64_t(v) + reach + 1);
            if (a < b)
                f(int(a), int(b), v);
            from = to;
        }
    }

private:
    std::vector<int> m_v;
    std::vector<int64_t> m_zn, m_zd; // start of parabola k: m_zn[k] / m_zd[k]
    int m_k = -1;                    // the last parabola
};

// The pen's reach in squared distances: a cell at squared distance d2 from
// the nearest figure cell is at pen distance trunc(sqrt(d2) + 0.5).
int penDistance(int64_t d2)
{
    return int(std::trunc(std::sqrt(double(d2)) + 0.5));
}

// The smallest squared distance whose pen distance is at least r.
int64_t firstAtLeast(int r)
{
    int64_t d2 = r > 1 ? int64_t(r - 1) * (r - 1) : 0;
    while (penDistance(d2) < r)
        ++d2;
    return d2;
}

constexpr unsigned char OnTrack = 1; // the pen's centre may run here
constexpr unsigned char Claimed = 2; // in a band that has been traced or refused

// Marks the cells a pen of the given radius may run on: touching a figure
// cell without covering a figure or excluded cell. The pen covers the cells
// at pen distance below its radius and touches those at its radius, so this
// is one distance transform of the map, whatever the radius.
void markTrack(const unsigned short* flags, int width, int height, int radius, bool mayExclude,
               bool belowMade, std::vector<unsigned char>& track)
{
    track.assign(size_t(width) * size_t(height), 0);
    if (radius == 0) {
        // The figure's border cells: figure cells not enclosed on all four
        // sides by figure or excluded cells (a cell in column 0 never is).
        const unsigned short inside = MooreFigure | MooreExcluded;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * width + x;
                if (!(flags[i] & MooreFigure))
                    continue;
                const bool enclosed = x > 0 && x + 1 < width && y > 0 && y + 1 < height
                                      && (flags[i - 1] & inside) && (flags[i + 1] & inside)
                                      && (flags[i - width] & inside) && (flags[i + width] & inside);
                track[i] = enclosed ? 0 : OnTrack;
            }
        return;
    }
    const int64_t low = firstAtLeast(radius), high = firstAtLeast(radius + 1);
    const int cap = pencap(radius);
    unsigned short all = 0;
    if (mayExclude)
        for (size_t i = 0, n = size_t(width) * height; i < n; ++i)
            all |= flags[i];
    const bool anyExcluded = all & MooreExcluded;
    std::vector<uint16_t>& g = workspace().g;
    std::vector<uint16_t>& ge = workspace().ge;
    auto figure = [&](size_t i) { return (flags[i] & MooreFigure) != 0; };
    RowEnvelope envelope(width);
    if (!anyExcluded) {
        // Only cells within the cap of a parabola's column can lie on the
        // track; each parabola's share of the row is marked in one sweep,
        // as soon as the row's column distances are made. Distances fit a
        // byte for all but the widest pens.
        const int reach = cap == radius + 2 ? cap : width;
        auto mark = [&](int y, const auto* gr) {
            if (!envelope.build(gr, width, cap))
                return;
            unsigned char* out = &track[size_t(y) * width];
            // Byte distances keep the squares within 32 bits.
            using D = std::conditional_t<sizeof(*gr) == 1, int32_t, int64_t>;
            const D lo = D(low), hi = D(high);
            envelope.segments(width, reach, [&](int from, int to, int v) {
                const D gv = D(gr[v]) * gr[v];
                for (int x = from; x < to; ++x) {
                    const D d2 = D(x - v) * (x - v) + gv;
                    out[x] = gr[x] != 0 && d2 >= lo && d2 < hi ? OnTrack : 0;
                }
            });
        };
        if (cap <= 255)
            columnDistancesByRow(width, height, cap, flags, MooreFigure, belowMade, workspace().g8,
                                 mark);
        else
            columnDistancesByRow(width, height, cap, flags, MooreFigure, false, g, mark);
        return;
    }
    columnDistances(width, height, cap, figure, g);
    columnDistances(width, height, cap,
                    [&](size_t i) { return (flags[i] & (MooreFigure | MooreExcluded)) != 0; }, ge);
    std::vector<int64_t> d(static_cast<size_t>(width));
    std::vector<int64_t> de(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const uint16_t* gr = &g[size_t(y) * width];
        // A row whose columns all lie beyond the cap has no cell in reach.
        if (!envelope.build(gr, width, cap))
            continue;
        envelope.distances(gr, width, high, d.data());
        const uint16_t* ger = &ge[size_t(y) * width];
        envelope.build(ger, width, cap);
        envelope.distances(ger, width, high, de.data());
        unsigned char* out = &track[size_t(y) * width];
        for (int x = 0; x < width; ++x)
            out[x] = d[size_t(x)] >= low && d[size_t(x)] < high && de[size_t(x)] >= low ? OnTrack
                                                                                         : 0;
    }
}

} // namespace

// The cells a pen may run on form bands, one per outline and per hole of the
// figure (a band is more than one cell wide in places). Each band is traced
// once, from its first cell in row order, by the two-lap Moore walk; the
// path closes when the walk would repeat its first recorded step, so a band
// that the walk crosses twice at a cell still gives one closed path. The
// rest of the band is then claimed, so that its spare cells start no
// fragments. A band that already holds recorded cells (traced by an earlier
// call on the same flags) is not traced again.
PathList mooreTrace2(unsigned short* flags, int width, int height, int radius, int x0, int y0,
                     int maxPaths)
{
    return traceFlags(flags, width, height, radius, x0, y0, maxPaths, true, false);
}

namespace {

PathList traceFlags(unsigned short* flags, int width, int height, int radius, int x0, int y0,
                    int maxPaths, bool mayExclude, bool belowMade)
{
    PathList result;
    if (width <= 0 || height <= 0 || radius < 0)
        return result;
    std::vector<unsigned char>& track = workspace().track;
    markTrack(flags, width, height, radius, mayExclude, belowMade, track);

    std::vector<size_t> stack;
    long long bandCells = 0;

    // Claims the band holding cell `start`; true when none of its cells is
    // recorded.
    auto claimBand = [&](size_t start) {
        bool fresh = true;
        bandCells = 0;
        stack.clear();
        stack.push_back(start);
        track[start] |= Claimed;
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            ++bandCells;
            if (flags[i] & MooreRecorded)
                fresh = false;
            const int x = int(i % size_t(width)), y = int(i / size_t(width));
            for (const auto& step : mooreDir) {
                const int nx = x + step[0], ny = y + step[1];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                const size_t j = size_t(ny) * width + nx;
                if (track[j] == OnTrack) {
                    track[j] |= Claimed;
                    stack.push_back(j);
                }
            }
        }
        return fresh;
    };

    int remaining = maxPaths;
    for (int sy = 0; sy < height && remaining != 0; ++sy) {
        for (int sx = 0; sx < width && remaining != 0; ++sx) {
            const size_t start = size_t(sy) * width + sx;
            if (track[start] != OnTrack)
                continue;
            if (!claimBand(start))
                continue;

            // The walk's state is a cell and a search direction: a walk
            // that has not closed after passing through every state of its
            // band never will.
            const long long stepLimit = 16 * bandCells + 64;
            int cx = sx, cy = sy, dir = 0, returns = 0;
            int firstX = 0, firstY = 0, firstDir = 0;
            Path* path = nullptr;
            for (long long steps = 0; remaining != 0; ++steps) {
                if (!path && returns > 1)
                    break;
                if (steps > stepLimit) {
                    qWarning("MooreTrace: walk from %d,%d does not return", sx, sy);
                    if (path)
                        path->end();
                    break;
                }
                if (path && cx == firstX && cy == firstY && dir == firstDir) {
                    // Back where the path began, about to repeat its first
                    // step: the outline is closed.
                    path->end();
                    path = nullptr;
                    --remaining;
                    break;
                }
                for (int t = 0; t < 8; ++t) {
                    const int i = (dir + t) % 8;
                    const int nx = cx + mooreDir[i][0], ny = cy + mooreDir[i][1];
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const size_t idx = size_t(ny) * width + nx;
                    if (!(track[idx] & OnTrack))
                        continue;
                    unsigned short& n = flags[idx];
                    if (path) {
                        path->put(nx + x0, ny + y0, 0);
                        n |= MooreRecorded;
                    } else if (!(n & MooreVisited)) {
                        n |= MooreVisited;
                    } else {
                        path = new Path(1);
                        result.append(path);
                        path->put(cx + x0, cy + y0, 0);
                        flags[size_t(cy) * width + cx] |= MooreRecorded;
                        path->put(nx + x0, ny + y0, 0);
                        n |= MooreRecorded;
                        firstX = cx;
                        firstY = cy;
                        firstDir = dir;
                    }
                    cx = nx;
                    cy = ny;
                    dir = (i + 5) % 8;
                    break;
                }
                if (cx == sx && cy == sy)
                    ++returns;
            }
        }
    }
    workspace().release();
    return result;
}

} // namespace
