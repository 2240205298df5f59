// Bringing the cutter's shape into the face maps: bit application in its
// three modes, the multi-bit split, the feather-above skim, and the
// stamping primitives the carving renders use.
#include "machine/program/Script.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/render/RenderCaps.h"
#include "model/render/RenderTasks.h"
#include "relief/bits/Bit.h"
#include "relief/bits/StandardBits.h"
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// The footprint rows: per row the span of non-zero offsets, so that the
// inner loops walk only cells the bit reaches.
struct Footprint
{
    int r = 0;
    const short* data = nullptr;
    std::vector<int> lo, hi; // per row dy + r: first and last dx + r with a value, lo > hi when none

    bool load(Bit* bit, float resolution)
    {
        if (!bit || Bit::isEdgeType(bit->type))
            return false;
        data = bit->getData(resolution, &r, 16);
        if (!data)
            return false;
        int n = 2 * r + 1;
        lo.assign(size_t(n), n);
        hi.assign(size_t(n), -1);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (data[j * n + i] != 0) {
                    lo[size_t(j)] = std::min(lo[size_t(j)], i);
                    hi[size_t(j)] = std::max(hi[size_t(j)], i);
                }
        return true;
    }
    short at(int dx, int dy) const { return data[(dy + r) * (2 * r + 1) + dx + r]; }
    // 1 - v per offset, or a value no depth reaches where the bit does not
    // reach (v = 0): the stamp then needs no test per offset.
    std::vector<int> rise;
    void makeRise()
    {
        rise.resize(data ? size_t(2 * r + 1) * size_t(2 * r + 1) : 0);
        for (size_t i = 0; i < rise.size(); ++i)
            rise[i] = data[i] ? 1 - data[i] : -(1 << 20);
    }
};

// One footprint row of the apply stamp, written without branches so that
// the compiler can run it on vector lanes: a cell takes E + rise when that
// is deeper, it is not cut through, and a bare cell only below depth d.
void stampRow(int16_t* __restrict depth, uint16_t* __restrict owners, const int* __restrict rise, int n, int E,
              int d, uint16_t owner)
{
    for (int i = 0; i < n; ++i) {
        const int cand = E + rise[i];
        const int c = depth[i];
        const bool write = (c < cand) & (c != -1) & ((c != 0) | (cand > d));
        depth[i] = int16_t(write ? cand : c);
        owners[i] = write ? owner : owners[i];
    }
}

} // namespace

Bit* Board::reliefBit() const { return patternBit ? patternBit : prefs.patternBit; }

void Board::applyBit(Face face, int x0, int y0, int x1, int y1, Bit* bit, BitMode mode, OfflineTask* task, int d)
{
    auto* bitTask = dynamic_cast<ApplyBitTask*>(task);
    auto finish = [&] {
        if (bitTask)
            bitTask->setRow(y1);
    };
    Footprint fp;
    if (!hasMaps() || face < 0 || face >= faceCount || !fp.load(bit, unitsPerInch)) {
        finish();
        return;
    }
    if (mode == ApplyMode)
        fp.makeRise();
    const int r = fp.r;
    const int W = faceWidth(face), H = faceHeight(face);
    if (mode == OptimizeMode || mode == FitMode) {
        x0 -= r;
        y0 -= r;
        x1 += r;
        y1 += r;
    }
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(W, x1);
    y1 = std::min(H, y1);
    if (x0 >= x1 || y0 >= y1) {
        finish();
        return;
    }

    // Owner table by render index: 255 never changed and never gouged.
    const QList<Carving*>& list = renderList(face);
    std::vector<int> table(size_t(list.size()) + 1, mode == FitMode ? 100 : 0);
    for (int i = 0; i < list.size(); ++i) {
        Carving* c = list[i];
        if (!RenderCaps::canOptimize(c))
            table[size_t(i) + 1] = 255;
        else if (mode != FitMode)
            table[size_t(i) + 1] = c->optLevel;
    }
    auto entry = [&](unsigned owner) { return owner < table.size() ? table[owner] : table[0]; };

    // Starting values of the rows around the current one: a ring of 2r + 2
    // rows, each filled before anything can have written it.
    const int rw = x1 - x0;
    const int ringRows = 2 * r + 2;
    std::vector<int16_t> ring(size_t(ringRows) * size_t(rw));
    int filled = y0; // next row to copy
    auto fillTo = [&](int last) {
        for (; filled <= last && filled < y1; ++filled)
            std::memcpy(&ring[size_t(filled % ringRows) * rw], depthRow(face, filled) + x0, size_t(rw) * 2);
    };
    auto start = [&](int row) -> const int16_t* { return &ring[size_t(row % ringRows) * rw] - x0; };

    for (int j = y0; j < y1; ++j) {
        if (task) {
            // A task run inline by its creator was never submitted.
            const int state = task->state();
            if (state != TaskRunning && state != TaskNew)
                break;
            if (bitTask)
                bitTask->setRow(j);
        }
        fillTo(j + r);
        const int16_t* E0 = start(j);
        const uint16_t* ownRow = ownerRow(face, j);
        const int dyLo = std::max(-r, y0 - j), dyHi = std::min(r, y1 - 1 - j);
        for (int k = x0; k < x1; ++k) {
            const int E = E0[k];
            if (E <= 0 || entry(ownRow[k]) == 255)
                continue;
            if (mode == ApplyMode) {
                const uint16_t owner = ownRow[k];
                for (int dy = dyLo; dy <= dyHi; ++dy) {
                    const int a = std::max(fp.lo[size_t(dy + r)] - r, x0 - k);
                    const int b = std::min(fp.hi[size_t(dy + r)] - r, x1 - 1 - k);
                    if (a > b)
                        continue;
                    stampRow(depthRow(face, j + dy) + k + a, ownerRow(face, j + dy) + k + a,
                             fp.rise.data() + size_t(dy + r) * (2 * r + 1) + r + a, b - a + 1, E, d, owner);
                }
                continue;
            }
            // Search: the deepest t at which the bit gouges no more than the
            // neighbours' owners allow. Sums are 64-bit: a large bit over a
            // deep relief overflows 32 bits once multiplied by 100.
            int lo = 0, hi = E, t = E;
            bool empty = false;
            do {
                int64_t good = 0, bad = 0;
                int m = 0;
                for (int dy = dyLo; dy <= dyHi; ++dy) {
                    int a = std::max(fp.lo[size_t(dy + r)] - r, x0 - k);
                    int b = std::min(fp.hi[size_t(dy + r)] - r, x1 - 1 - k);
                    if (a > b)
                        continue;
                    const int16_t* srow = start(j + dy) + k;
                    const uint16_t* orow = ownerRow(face, j + dy) + k;
                    const short* vrow = fp.data + (dy + r) * (2 * r + 1) + r;
                    for (int dx = a; dx <= b; ++dx) {
                        int v = vrow[dx];
                        if (v == 0)
                            continue;
                        int o = srow[dx];
                        if (o == 0)
                            o = d;
                        int p = o + v - t - 1;
                        if (p >= 0) {
                            good += p + 1;
                        } else {
                            bad += -p;
                            m = std::max(m, entry(orow[dx]));
                        }
                    }
                }
                if (good + bad == 0) {
                    qDebug("ApplyBit: Bit '%s' is empty (good+bad == 0)!", qPrintable(bit->name));
                    empty = true;
                    break;
                }
                if (good * 100 / (good + bad) < m)
                    hi = t;
                else
                    lo = t;
                t = (lo + hi) / 2;
            } while (lo < t);
            if (!empty)
                depthRow(face, j)[k] = int16_t(t);
        }
    }
    finish();
}

void Board::multiBit(Face face, int x0, int y0, int x1, int y1, Bit* bit, int d)
{
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(faceWidth(face), x1);
    y1 = std::min(faceHeight(face), y1);
    if (x0 >= x1 || y0 >= y1 || !hasMaps())
        return;
    const int c = int(std::trunc(16 * double(unitsPerInch) * 0.005));
    const int w = x1 - x0;
    auto save = [&](std::vector<int16_t>& to) {
        to.resize(size_t(w) * size_t(y1 - y0));
        for (int j = y0; j < y1; ++j)
            std::memcpy(&to[size_t(j - y0) * w], depthRow(face, j) + x0, size_t(w) * 2);
    };
    std::vector<int16_t> A, B;
    save(A);
    Bit* rough = bn4 ? bn4 : bit;
    applyBit(face, x0, y0, x1, y1, rough, FitMode, nullptr, d);
    if (script)
        script->carveRaster(scriptBoard, face, x0, y0, w, y1 - y0, rough, d, 0);
    applyBit(face, x0, y0, x1, y1, rough, ApplyMode, nullptr, d);
    save(B);
    for (int j = y0; j < y1; ++j)
        std::memcpy(depthRow(face, j) + x0, &A[size_t(j - y0) * w], size_t(w) * 2);
    applyBit(face, x0, y0, x1, y1, bit, FitMode, nullptr, d);
    for (int j = y0; j < y1; ++j) {
        int16_t* row = depthRow(face, j);
        for (int i = x0; i < x1; ++i) {
            size_t at = size_t(j - y0) * w + size_t(i - x0);
            if (A[at] - B[at] < c)
                row[i] = 0;
        }
    }
    if (script)
        script->carveRaster(scriptBoard, face, x0, y0, w, y1 - y0, bit, d, 1);
}

int Board::featherAboveBoard(Face face, int x0, int y0, int x1, int y1, int passes)
{
    const int f = roundHalfAway(double(unitsPerInch) * FEATHER_ABOVE * 16);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(faceWidth(face), x1);
    y1 = std::min(faceHeight(face), y1);
    if (x0 >= x1 || y0 >= y1 || !hasMaps())
        return f;
    for (int j = y0; j < y1; ++j) {
        int16_t* row = depthRow(face, j);
        for (int i = x0; i < x1; ++i)
            if (row[i] != 0)
                row[i] = int16_t(row[i] + f);
    }
    const int w = x1 - x0;
    // Pre-pass values of the current row and the two above.
    std::vector<int16_t> pre(size_t(3) * w);
    auto preRow = [&](int j) { return &pre[size_t(j % 3) * w] - x0; };
    for (int pass = 0; pass < passes; ++pass) {
        bool changed = false;
        for (int j = y0; j < y1; ++j) {
            int16_t* row = depthRow(face, j);
            std::memcpy(preRow(j) + x0, row + x0, size_t(w) * 2);
            const int16_t* cur = preRow(j);
            for (int i = x0; i < x1; ++i) {
                if (row[i] != 0)
                    continue;
                int sum = 0, n = 0;
                auto slope = [&](int h, int o) {
                    if (h > 1 && o > h) {
                        sum += 2 * h - o;
                        ++n;
                    }
                };
                if (j - 2 >= y0)
                    slope(preRow(j - 1)[i], preRow(j - 2)[i]);
                if (i - 2 >= x0)
                    slope(cur[i - 1], cur[i - 2]);
                if (j + 2 < y1)
                    slope(depthRow(face, j + 1)[i], depthRow(face, j + 2)[i]);
                if (i + 2 < x1)
                    slope(row[i + 1], row[i + 2]);
                if (n > 0) {
                    row[i] = int16_t(std::clamp(sum / n, 1, 5));
                    changed = true;
                }
            }
        }
        if (!changed)
            break;
    }
    // Clean-up: lone fringe cells go.
    for (bool changed = true; changed;) {
        changed = false;
        for (int j = y0; j < y1; ++j) {
            int16_t* row = depthRow(face, j);
            std::memcpy(preRow(j) + x0, row + x0, size_t(w) * 2);
            const int16_t* cur = preRow(j);
            for (int i = x0; i < x1; ++i) {
                int v = row[i];
                if (v <= 0 || v >= f)
                    continue;
                int n = 0;
                if (j > y0 && preRow(j - 1)[i] != 0)
                    ++n;
                if (j + 1 < y1 && depthRow(face, j + 1)[i] != 0)
                    ++n;
                if (i > x0 && cur[i - 1] != 0)
                    ++n;
                if (i + 1 < x1 && row[i + 1] != 0)
                    ++n;
                if (n <= 1) {
                    row[i] = 0;
                    changed = true;
                }
            }
        }
    }
    return f;
}

void Board::rout(int x, int y, int depth, unsigned short owner, Bit* bit, Face face)
{
    if (!hasMaps() || face < 0 || face >= faceCount)
        return;
    const int W = faceWidth(face), H = faceHeight(face);
    const int D = 16 * depth;
    int r = 0;
    const short* fp = bit && !Bit::isEdgeType(bit->type) ? bit->getData(unitsPerInch, &r, 16) : nullptr;
    if (bit && fp) {
        const int n = 2 * r + 1;
        for (int dy = -r; dy <= r; ++dy) {
            int j = y + dy;
            if (j < 0 || j >= H)
                continue;
            int16_t* drow = depthRow(face, j);
            uint16_t* orow = ownerRow(face, j);
            for (int dx = -r; dx <= r; ++dx) {
                int i = x + dx;
                if (i < 0 || i >= W)
                    continue;
                int v = fp[(dy + r) * n + dx + r];
                if (v == 0)
                    continue;
                int cand = D - v + 1;
                if (cand > 0 && int(uint16_t(drow[i])) < cand) {
                    drow[i] = int16_t(cand);
                    orow[i] = owner;
                }
            }
        }
        return;
    }
    if (bit)
        return; // a bit without a footprint stamps nothing
    if (x < 0 || x >= W || y < 0 || y >= H)
        return;
    int16_t& cell = depthRow(face, y)[x];
    if (cell < D) {
        cell = int16_t(D);
        ownerRow(face, y)[x] = owner;
    } else if (D < 0) {
        int v = cell + D;
        if (v < 0) {
            cell = 0;
            ownerRow(face, y)[x] = 0;
        } else {
            cell = int16_t(v);
        }
    }
}

void Board::keyhole(int x1, int y1, Bit* headBit, int x2, int y2, Bit* neckBit, int depth, unsigned short owner,
                    Face face)
{
    drill(x1, y1, depth, headBit ? int(std::trunc(double(headBit->width()) * 0.5 * unitsPerInch)) : 0, owner, face);
    double dx = x2 - x1, dy = y2 - y1;
    double L = std::sqrt(dx * dx + dy * dy);
    for (int s = 0; s < L; ++s)
        rout(int(std::trunc(x1 + s * dx / L)), int(std::trunc(y1 + s * dy / L)), depth, owner, neckBit, face);
}

void Board::edgeRout(int startPos, int end, int depth, Bit* bit, Face edgeFace, int offset, unsigned short owner)
{
    if (!bit || !hasMaps())
        return;
    int r = 0;
    const short* prof = bit->getData(unitsPerInch, &r, 16);
    if (!prof)
        return;
    const bool profileOnly = Bit::isEdgeType(bit->type);
    const int D = 16 * depth;
    const int h = int(std::trunc(double(bit->offset) * unitsPerInch * 16 + 0.5));
    startPos = std::max(0, startPos);
    const int c0 = profileOnly ? 0 : r;
    const int W = faceWidth(TopFace), H = faceHeight(TopFace);
    auto value = [&](int k) -> int {
        // The profile along the centre row of an ordinary footprint.
        return profileOnly ? prof[k] : prof[r * (2 * r + 1) + k];
    };
    const int kMax = profileOnly ? r : 2 * r; // last valid profile index
    auto cutAt = [&](int row, int col, int k) {
        if (row < 0 || row >= H || col < 0 || col >= W)
            return;
        int cand;
        if (k < 0) {
            cand = D;
        } else {
            if (k > kMax)
                return;
            int v = value(k);
            if (v == 0)
                return;
            cand = D - v - h + 1;
            if (cand <= 0)
                return;
        }
        int16_t& cell = depthRow(TopFace, row)[col];
        if (int(uint16_t(cell)) < cand) {
            cell = int16_t(cand);
            ownerRow(TopFace, row)[col] = owner;
        }
    };
    for (int k = c0 - offset; k <= c0 + r - 1; ++k) {
        int in = k - (c0 - offset); // cells inwards
        switch (edgeFace) {
        case LongEdge1:
            for (int p = startPos; p < std::min(end, W); ++p)
                cutAt(in, p, k);
            break;
        case LongEdge2:
            for (int p = startPos; p < std::min(end, W); ++p)
                cutAt(H - 1 - in, p, k);
            break;
        case EndEdge1:
            for (int p = startPos; p < std::min(end, H); ++p)
                cutAt(p, in, k);
            break;
        case EndEdge2:
            for (int p = startPos; p < std::min(end, H); ++p)
                cutAt(p, W - 1 - in, k);
            break;
        default: return;
        }
    }
}

int Board::maxZRowDepth(int row) const
{
    if (!hasMaps() || row < 0 || row >= faceHeight(TopFace))
        return 0;
    const int limit = 16 * faceThickness(TopFace);
    const int16_t* d = depthRow(TopFace, row);
    int best = 0;
    for (int x = 0; x < faceWidth(TopFace) && best < limit; ++x)
        best = std::max(best, int(d[x]));
    return best;
}

QImage Board::getPreview(Face face) const
{
    const int w = faceWidth(face), h = faceHeight(face);
    if (!hasMaps() || w <= 0 || h <= 0)
        return QImage();
    double a = double(w) / h;
    int iw, ih;
    if (a > 1) {
        iw = 640;
        ih = std::max(1, int(std::trunc(640 / a)));
    } else {
        iw = std::max(1, int(std::trunc(640 * a)));
        ih = 640;
    }
    double sx = double(w) / iw, sy = double(h) / ih;
    auto cell = [&](int px, int py) {
        int j = std::min(h - 1, int(std::trunc(py * sy)));
        int i = std::min(w - 1, int(std::trunc(px * sx)));
        return int(depthRow(face, j)[i]);
    };
    int m = cell(0, 0);
    for (int py = 0; py < ih; ++py)
        for (int px = 0; px < iw; ++px)
            m = std::max(m, cell(px, py));
    QImage img(iw, ih, QImage::Format_Indexed8);
    QVector<QRgb> palette(256);
    palette[0] = qRgba(0, 0, 0, 0);
    for (int i = 1; i < 256; ++i)
        palette[i] = qRgba(i, i, i, 255);
    img.setColorTable(palette);
    for (int py = 0; py < ih; ++py) {
        uchar* line = img.scanLine(py);
        for (int px = 0; px < iw; ++px) {
            int v = cell(px, py);
            line[px] = uchar(v < 0 ? 0 : m == 0 ? 1 : std::min(255, int(std::trunc(double(v) * 254 / m + 1))));
        }
    }
    return img;
}
