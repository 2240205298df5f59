// The map primitives of the render: the bit application as the render
// runs it, the compile pass's two-bit split and skim, and the stamps the
// carvings cut along their tool paths (rout, drill, keyhole, edge rout).
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/render/BitApply.h"
#include "model/render/BoardRenderer.h"
#include "model/render/RenderOutput.h"
#include "model/render/RenderTasks.h"
#include "model/render/RenderWay.h"
#include "model/render/StampBands.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// A bit application run by a render task: it stops once the task is no
// longer running (a task run inline by its creator was never submitted) and
// publishes its row to an apply task's progress.
class TaskProgress : public BitApplyProgress
{
public:
    // For a task of another kind the cast yields null and atRow does nothing. A null task can be
    // wrapped too, as long as keepGoing is not called on it; applyBit then passes nullptr in place
    // of the progress.
    explicit TaskProgress(OfflineTask* task) : m_task(task), m_bitTask(dynamic_cast<ApplyBitTask*>(task)) {}
    bool keepGoing() override
    {
        const int state = m_task->state();
        return state == TaskRunning || state == TaskNew;
    }
    void atRow(int row) override
    {
        if (m_bitTask)
            m_bitTask->setRow(row);
    }

private:
    OfflineTask* m_task;
    ApplyBitTask* m_bitTask;
};

} // namespace

// Without maps, or for a face out of range, the result stays default-constructed and no error is
// raised.
FaceMaps BoardRenderer::mapsOf(Face face) const
{
    FaceMaps maps;
    if (m_board.hasMaps() && face >= 0 && face < faceCount) {
        maps.width = m_board.faceWidth(face);
        maps.height = m_board.faceHeight(face);
        maps.depth = m_board.depthRows(face);
        maps.owner = m_board.ownerRows(face);
    }
    return maps;
}

// Builds the level table for the face, then picks the routine: stamping and the other modes each
// have a banded one, while the Reference way runs applyBitToMaps for every mode.
void BoardRenderer::applyBit(Face face, int x0, int y0, int x1, int y1, Bit* bit, int mode, OfflineTask* task,
                             int featherAbove)
{
    const FaceMaps maps = mapsOf(face);
    std::vector<int> levels;
    if (m_board.hasMaps() && face >= 0 && face < faceCount) {
        // Per render index the carving's level; 255 where the carving may
        // never be changed.
        const QList<Carving*>& list = m_board.renderList(face);
        // The carving at list position i sits at index i + 1, so index 0 belongs to no carving and
        // keeps the starting level. In FitMode, three carvings of which the second cannot be
        // optimized give 100, 100, 255, 100.
        levels.assign(size_t(list.size()) + 1, mode == Board::FitMode ? 100 : 0);
        for (int i = 0; i < list.size(); ++i) {
            Carving* c = list[i];
            if (!c->canOptimize())
                levels[size_t(i) + 1] = 255;
            else if (mode != Board::FitMode)
                levels[size_t(i) + 1] = c->optLevel;
        }
    }
    TaskProgress progress(task);
    if (BitApplyMode(mode) == BitApplyMode::Stamp && renderWay() != RenderWay::Reference) {
        stampInBands(maps, x0, y0, x1, y1, bit, m_board.unitsPerInch, levels, featherAbove,
                     task ? &progress : nullptr, renderThreads());
        return;
    }
    if (BitApplyMode(mode) != BitApplyMode::Stamp && renderWay() != RenderWay::Reference) {
        searchInBands(maps, x0, y0, x1, y1, bit, m_board.unitsPerInch, BitApplyMode(mode), levels, featherAbove,
                      task ? &progress : nullptr, renderThreads());
        return;
    }
    applyBitToMaps(maps, x0, y0, x1, y1, bit, m_board.unitsPerInch, BitApplyMode(mode), levels, featherAbove,
                   task ? &progress : nullptr);
}

// Carves a window in two passes. The first fits and applies a rough bit to learn what it leaves;
// the second fits the given bit to the same starting depths and drops the cells the rough bit
// already brought close enough. The map is left holding the second fit, not the original depths.
void BoardRenderer::multiBit(RenderOutput& out, Face face, int x0, int y0, int x1, int y1, Bit* bit, int d)
{
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(m_board.faceWidth(face), x1);
    y1 = std::min(m_board.faceHeight(face), y1);
    if (x0 >= x1 || y0 >= y1 || !m_board.hasMaps())
        return;
    // The tolerance in stored depth units, 16 to a board unit: at 200 units per inch it is 16 *
    // 200 * 0.005 = 16.
    const int c = int(std::trunc(16 * double(m_board.unitsPerInch) * 0.005));
    const int w = x1 - x0;
    auto save = [&](std::vector<int16_t>& to) {
        to.resize(size_t(w) * size_t(y1 - y0));
        for (int j = y0; j < y1; ++j)
            std::memcpy(&to[size_t(j - y0) * w], m_board.depthRow(face, j) + x0, size_t(w) * 2);
    };
    std::vector<int16_t> A, B;
    save(A);
    Bit* rough = bn4 ? bn4 : bit;
    applyBit(face, x0, y0, x1, y1, rough, Board::FitMode, nullptr, d);
    // Called while the map still holds the rough fit; the ApplyMode run after it changes the
    // depths again.
    out.carveRaster(face, x0, y0, w, y1 - y0, rough, d, 0);
    applyBit(face, x0, y0, x1, y1, rough, Board::ApplyMode, nullptr, d);
    save(B);
    // The second fit must start from the depths the first one saw, so the saved copy goes back
    // before it.
    for (int j = y0; j < y1; ++j)
        std::memcpy(m_board.depthRow(face, j) + x0, &A[size_t(j - y0) * w], size_t(w) * 2);
    applyBit(face, x0, y0, x1, y1, bit, Board::FitMode, nullptr, d);
    for (int j = y0; j < y1; ++j) {
        int16_t* row = m_board.depthRow(face, j);
        for (int i = x0; i < x1; ++i) {
            size_t at = size_t(j - y0) * w + size_t(i - x0);
            // With c = 16, a cell wanted at 320 and left at 310 by the rough bit is short by 10
            // and is cleared; one left at 300 is short by 20 and keeps its fitted value.
            if (A[at] - B[at] < c)
                row[i] = 0;
        }
    }
    out.carveRaster(face, x0, y0, w, y1 - y0, bit, d, 1);
}

// Raises the nonzero cells by f, then grows their falling slopes outwards into zero cells, at most
// one cell per pass, and finally removes stray fringe cells. It returns f even when the window is
// empty or there are no maps, so the result does not tell whether anything was changed.
int BoardRenderer::featherAboveBoard(Face face, int x0, int y0, int x1, int y1, int passes)
{
    const int f = roundHalfAway(double(m_board.unitsPerInch) * Board::FEATHER_ABOVE * 16);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(m_board.faceWidth(face), x1);
    y1 = std::min(m_board.faceHeight(face), y1);
    if (x0 >= x1 || y0 >= y1 || !m_board.hasMaps())
        return f;
    for (int j = y0; j < y1; ++j) {
        int16_t* row = m_board.depthRow(face, j);
        for (int i = x0; i < x1; ++i)
            if (row[i] != 0)
                row[i] = int16_t(row[i] + f);
    }
    const int w = x1 - x0;
    // Pre-pass values of the current row and the two above.
    std::vector<int16_t> pre(size_t(3) * w);
    // Rows share the buffer by j % 3, which is enough because only j, j - 1 and j - 2 are looked
    // up. The shift by x0 lets callers index with the board column.
    auto preRow = [&](int j) { return &pre[size_t(j % 3) * w] - x0; };
    for (int pass = 0; pass < passes; ++pass) {
        bool changed = false;
        for (int j = y0; j < y1; ++j) {
            int16_t* row = m_board.depthRow(face, j);
            std::memcpy(preRow(j) + x0, row + x0, size_t(w) * 2);
            const int16_t* cur = preRow(j);
            for (int i = x0; i < x1; ++i) {
                if (row[i] != 0)
                    continue;
                int sum = 0, n = 0;
                // Continues the line through the neighbour h and the cell o beyond it, but only
                // where it falls towards this cell: h = 4, o = 7 predicts 2 * 4 - 7 = 1. A
                // neighbour at 1 cannot extend further, which ends the slope.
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
                // Rows below and cells to the right have not been visited in this pass, so the
                // live map still holds their earlier values; above and to the left the saved rows
                // are needed.
                if (j + 2 < y1)
                    slope(m_board.depthRow(face, j + 1)[i], m_board.depthRow(face, j + 2)[i]);
                if (i + 2 < x1)
                    slope(row[i + 1], row[i + 2]);
                if (n > 0) {
                    // The lower limit of 1 keeps a filled cell distinct from an empty one, even
                    // where the mean is negative: h = 3, o = 9 gives -3, stored as 1.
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
            int16_t* row = m_board.depthRow(face, j);
            std::memcpy(preRow(j) + x0, row + x0, size_t(w) * 2);
            const int16_t* cur = preRow(j);
            for (int i = x0; i < x1; ++i) {
                int v = row[i];
                if (v <= 0 || v >= f)
                    continue;
                int n = 0;
                if (j > y0 && preRow(j - 1)[i] != 0)
                    ++n;
                if (j + 1 < y1 && m_board.depthRow(face, j + 1)[i] != 0)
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

// Cuts one stamp at once, or queues it for its face while m_keepStamps is set. A null bit means a
// single cell, and an edge-type bit is refused because its data is a profile, not a square
// footprint.
void BoardRenderer::rout(int x, int y, int depth, unsigned short owner, Bit* bit, Face face)
{
    if (!m_board.hasMaps() || face < 0 || face >= faceCount)
        return;
    int r = 0;
    const short* fp = bit && !Bit::isEdgeType(bit->type) ? bit->getData(m_board.unitsPerInch, &r, 16) : nullptr;
    if (bit && !fp)
        return; // a bit without a footprint stamps nothing
    const Stamp s{x, y, 16 * depth, uint16_t(owner), fp, r};
    if (m_keepStamps)
        m_stamps[size_t(face)].push_back(s);
    else
        cutStamp(s, face, 0, m_board.faceHeight(face));
}

// Cuts the part of a stamp that lies in rows rowFrom up to but not including rowTo, so bands can
// cut the same stamp side by side without sharing a row.
void BoardRenderer::cutStamp(const Stamp& s, Face face, int rowFrom, int rowTo)
{
    const int W = m_board.faceWidth(face), H = m_board.faceHeight(face);
    const int D = s.depth;
    if (s.footprint) {
        const int r = s.radius, n = 2 * r + 1;
        const int j0 = std::max({s.y - r, 0, rowFrom}), j1 = std::min({s.y + r, H - 1, rowTo - 1});
        for (int j = j0; j <= j1; ++j) {
            const int dy = j - s.y;
            int16_t* drow = m_board.depthRow(face, j);
            uint16_t* orow = m_board.ownerRow(face, j);
            for (int dx = -r; dx <= r; ++dx) {
                int i = s.x + dx;
                if (i < 0 || i >= W)
                    continue;
                int v = s.footprint[(dy + r) * n + dx + r];
                if (v == 0)
                    continue;
                // A footprint value of 0 lies outside the bit and 1 is its deepest point. At depth
                // 10, D is 160: value 1 cuts to 160 and value 41 to 120.
                int cand = D - v + 1;
                // Read as unsigned, a negative cell such as the cut-through mark -1 becomes 65535
                // and is left alone. The owner changes only together with the depth.
                if (cand > 0 && int(uint16_t(drow[i])) < cand) {
                    drow[i] = int16_t(cand);
                    orow[i] = s.owner;
                }
            }
        }
        return;
    }
    if (s.x < 0 || s.x >= W || s.y < 0 || s.y >= H || s.y < rowFrom || s.y >= rowTo)
        return;
    int16_t& cell = m_board.depthRow(face, s.y)[s.x];
    // This comparison is signed, unlike the footprint one, so a positive depth replaces a negative
    // cell. A negative depth takes material back off the cut: with D = -160 a cell of 200 becomes
    // 40 and keeps its owner, while one of 100 falls below zero and is reset to 0 without an
    // owner.
    if (cell < D) {
        cell = int16_t(D);
        m_board.ownerRow(face, s.y)[s.x] = s.owner;
    } else if (D < 0) {
        int v = cell + D;
        if (v < 0) {
            cell = 0;
            m_board.ownerRow(face, s.y)[s.x] = 0;
        } else {
            cell = int16_t(v);
        }
    }
}

void BoardRenderer::cutStamps(const Stamps& stamps)
{
    if (!m_board.hasMaps())
        return;
    for (int f = 0; f < faceCount; ++f) {
        const std::vector<Stamp>& list = stamps[size_t(f)];
        if (list.empty())
            continue;
        const Face face = Face(f);
        // Every band walks the whole list in its recorded order. Each row therefore meets the
        // stamps in the same order as in a serial run, which decides the owner where depths tie.
        inRenderBands(m_board.faceHeight(face), 64, [&](int from, int to) {
            for (const Stamp& s : list)
                cutStamp(s, face, from, to);
        });
    }
}

void BoardRenderer::flushStamps(Face face)
{
    std::vector<Stamp>& list = m_stamps[size_t(face)];
    if (list.empty())
        return;
    Stamps one;
    // Swapping empties the queue before cutting, so a stamp is not cut again by a later flush.
    one[size_t(face)].swap(list);
    cutStamps(one);
}

void BoardRenderer::flushStamps()
{
    Stamps all;
    all.swap(m_stamps);
    cutStamps(all);
}

// Drills the head at the first point, then routs the neck towards the second in steps of one cell.
// Without a head bit the radius is 0 and the hole is a single cell.
void BoardRenderer::keyhole(int x1, int y1, Bit* headBit, int x2, int y2, Bit* neckBit, int depth, unsigned short owner,
                    Face face)
{
    drill(x1, y1, depth, headBit ? int(std::trunc(double(headBit->width()) * 0.5 * m_board.unitsPerInch)) : 0, owner, face);
    double dx = x2 - x1, dy = y2 - y1;
    double L = std::sqrt(dx * dx + dy * dy);
    // The loop stops before L: a length of 10 gives steps 0 to 9. When both points coincide L is 0
    // and the body does not run, so there is no division by zero.
    for (int s = 0; s < L; ++s)
        rout(int(std::trunc(x1 + s * dx / L)), int(std::trunc(y1 + s * dy / L)), depth, owner, neckBit, face);
}

// Runs a bit's profile along one edge of the board, cutting into the top face. Queued stamps go
// first because this writes the map directly, and the outcome depends on what is already there.
void BoardRenderer::edgeRout(int startPos, int end, int depth, Bit* bit, Face edgeFace, int offset, unsigned short owner)
{
    flushStamps();
    if (!bit || !m_board.hasMaps())
        return;
    int r = 0;
    const short* prof = bit->getData(m_board.unitsPerInch, &r, 16);
    if (!prof)
        return;
    const bool profileOnly = Bit::isEdgeType(bit->type);
    const int D = 16 * depth;
    const int h = int(std::trunc(double(bit->offset) * m_board.unitsPerInch * 16 + 0.5));
    startPos = std::max(0, startPos);
    // The profile index that lies on the bit's axis: the start of an edge bit's half profile, or
    // the middle of an ordinary footprint's row.
    const int c0 = profileOnly ? 0 : r;
    const int W = m_board.faceWidth(TopFace), H = m_board.faceHeight(TopFace);
    auto value = [&](int k) -> int {
        // The profile along the centre row of an ordinary footprint.
        return profileOnly ? prof[k] : prof[r * (2 * r + 1) + k];
    };
    const int kMax = profileOnly ? r : 2 * r; // last valid profile index
    auto cutAt = [&](int row, int col, int k) {
        if (row < 0 || row >= H || col < 0 || col >= W)
            return;
        int cand;
        // Indexes before the profile's start take the full depth, without the bit's offset h.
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
        int16_t& cell = m_board.depthRow(TopFace, row)[col];
        if (int(uint16_t(cell)) < cand) {
            cell = int16_t(cand);
            m_board.ownerRow(TopFace, row)[col] = owner;
        }
    };
    // With r = 8 and offset 2, an edge bit runs k from -2 to 7: the two outermost lines get full
    // depth and the profile starts on the third. An ordinary bit runs k from 6 to 15, so its axis
    // also falls on the third line.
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

// Cuts a flat round hole, deepening cells only. Queued stamps are cut first so that the hole meets
// them in call order.
void BoardRenderer::drill(int x, int y, int depth, int radius, unsigned short owner, Face face)
{
    flushStamps();
    if (!m_board.hasMaps() || face < 0 || face >= faceCount || radius < 0)
        return;
    int w = m_board.faceWidth(face), h = m_board.faceHeight(face);
    int value = depth * 16;
    int64_t r2 = int64_t(radius) * radius;
    for (int j = std::max(0, y - radius); j <= std::min(h - 1, y + radius); ++j) {
        int16_t* d = m_board.depthRow(face, j);
        uint16_t* o = m_board.ownerRow(face, j);
        for (int i = std::max(0, x - radius); i <= std::min(w - 1, x + radius); ++i) {
            int64_t dx = i - x, dy = j - y;
            // The rim counts as inside: with radius 2 the cell at (2, 0) is cut and (2, 1), at 5
            // against 4, is not. Radius 0 leaves just the centre.
            if (dx * dx + dy * dy > r2)
                continue;
            if (int(uint16_t(d[i])) < value) {
                d[i] = int16_t(value);
                o[i] = owner;
            }
        }
    }
}
