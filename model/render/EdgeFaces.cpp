// The four edge faces: cut-out profiles drawn on them are extruded through
// the top face before it renders, and afterwards each edge map is derived
// from the top and back maps along its board edge.
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/render/BoardRenderer.h"
#include "model/render/RenderWay.h"
#include "model/carving/Carving.h"
#include "model/render/RenderCaps.h"
#include "relief/paths/Path.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }
} // namespace

// Turns each cut-out path into extruded lines, a being the position along the edge and b the
// depth. Successive points that round to the same position share one line at their deepest b:
// (4.2, 1.0), (3.9, 1.5), (5.1, 0.5) give position 4 at depth 24 and position 5 at depth 8, in
// sixteenths.
void BoardRenderer::renderSurface(Face face)
{
    CarvingIterator it(m_board.nodes(face));
    for (Carving* c = it.toFirst(); c; c = it.next()) {
        if (c->isHidden() || !c->isCutOut() || !c->canCut())
            continue;
        PathList list = c->paths(16);
        for (int k = 0; k < list.count(); ++k) {
            PathIterator pit(list.at(k));
            double a, b;
            if (!pit.first(a, b))
                continue;
            int group = roundHalfAway(a);
            double deepest = b;
            while (pit.next(a, b)) {
                if (roundHalfAway(a) != group) {
                    extrudeLine(face, group, roundHalfAway(16 * deepest));
                    group = roundHalfAway(a);
                    deepest = b;
                } else {
                    deepest = std::max(deepest, b);
                }
            }
            // The loop extrudes a group when the next one begins, so the last group is still open
            // here.
            extrudeLine(face, group, roundHalfAway(16 * deepest));
        }
    }
}

// Cuts a whole column or row of the top face down to d. Cells already that deep keep their depth
// and owner; the others lose their owner. A position off the face is ignored.
void BoardRenderer::extrudeLine(Face face, int a, int d)
{
    if (!m_board.hasMaps())
        return;
    const int W = m_board.faceWidth(TopFace), H = m_board.faceHeight(TopFace);
    if (face == LongEdge1 || face == LongEdge2) {
        if (a < 0 || a >= W)
            return;
        // The first long edge is numbered from the far side: with W = 100, position 10 is column
        // 89. The second end edge is mirrored in the same way by rows.
        const int col = face == LongEdge1 ? W - 1 - a : a;
        for (int j = 0; j < H; ++j) {
            int16_t& cell = m_board.depthRow(TopFace, j)[col];
            if (cell < d) {
                cell = int16_t(d);
                m_board.ownerRow(TopFace, j)[col] = 0;
            }
        }
    } else if (face == EndEdge1 || face == EndEdge2) {
        if (a < 0 || a >= H)
            return;
        const int row = face == EndEdge2 ? H - 1 - a : a;
        int16_t* d0 = m_board.depthRow(TopFace, row);
        uint16_t* o0 = m_board.ownerRow(TopFace, row);
        for (int i = 0; i < W; ++i)
            if (d0[i] < d) {
                d0[i] = int16_t(d);
                o0[i] = 0;
            }
    }
}

// Fills an edge map from the top and back cells along the board edge. The walk numbers choose how
// position i runs and which way is inwards; a and b are the row or column where each walk starts.
// In the result -1 means no wood. Wood is 0 on an ordinary board, and on a co2Car board 16 times
// the number of cells inwards at which it was met.
void BoardRenderer::renderEdge(Face face, int topWalk, int a, int backWalk, int b)
{
    if (!m_board.hasMaps())
        return;
    const int w = m_board.faceWidth(TopFace), h = m_board.faceHeight(TopFace);
    const int T = m_board.faceThickness(TopFace);
    const int L = m_board.faceWidth(face);
    const int rows = std::min(T, m_board.faceHeight(face));
    std::fill_n(m_board.ownerMap(face), size_t(m_board.faceWidth(face)) * size_t(m_board.faceHeight(face)), uint16_t(0));
    if (rows <= 0 || L <= 0)
        return;
    // The top and back cells of position i, j cells inwards; false once the
    // walk leaves the face.
    auto topCell = [&](int i, int j, int* v) {
        // Walks 0 and 1 go inwards by rows, the others by columns, and 1 and 3 run along the edge
        // backwards. When the cell is off the face, v is left unwritten.
        int row, col;
        switch (topWalk) {
        case 0: row = a - j, col = i; break;
        case 1: row = a + j, col = w - 1 - i; break;
        case 2: row = i, col = a + j; break;
        default: row = h - 1 - i, col = a - j; break;
        }
        if (row < 0 || row >= h || col < 0 || col >= w)
            return false;
        *v = m_board.depthRow(TopFace, row)[col];
        return true;
    };
    auto backCell = [&](int i, int j, int* v) {
        // Same directions along the edge as in topCell, but for the same walk number the inward
        // step has the opposite sign.
        int row, col;
        switch (backWalk) {
        case 0: row = b + j, col = i; break;
        case 1: row = b - j, col = w - 1 - i; break;
        case 2: row = i, col = b - j; break;
        default: row = h - 1 - i, col = b + j; break;
        }
        if (row < 0 || row >= h || col < 0 || col >= w)
            return false;
        *v = m_board.depthRow(BackFace, row)[col];
        return true;
    };
    auto cell = [&](int n, int i) -> int16_t& { return m_board.depthRow(face, n)[i]; };
    // Gives the same values as the cell-by-cell branch for ordinary boards further down; a change
    // to one has to be made in both.
    if (!m_board.co2Car && renderWay() != RenderWay::Reference) {
        // Per position the rows of wood, [from, to), then the edge face
        // written row by row: a position whose walk leaves the face keeps
        // what it held.
        std::vector<int> from(static_cast<size_t>(L)), to(static_cast<size_t>(L));
        std::vector<char> kept(size_t(L), 0);
        for (int i = 0; i < L; ++i) {
            int tv = 0, kv = 0;
            if (!topCell(i, 0, &tv) || !backCell(i, 0, &kv)) {
                kept[size_t(i)] = 1;
                continue;
            }
            // With T = 20, a top depth of 48 and a back depth of 32, wood runs from row 3 up to
            // but not including row 18. A negative top depth gives an empty range, so the whole
            // position becomes -1.
            from[size_t(i)] = tv < 0 ? 0 : tv >> 4;
            to[size_t(i)] = tv < 0 ? 0 : T - (kv >> 4);
        }
        // Without branches, so that a row goes on vector lanes.
        for (int n = 0; n < rows; ++n) {
            int16_t* __restrict row = m_board.depthRow(face, n);
            const char* __restrict keep = kept.data();
            const int* __restrict lo = from.data();
            const int* __restrict hi = to.data();
            for (int i = 0; i < L; ++i) {
                const int16_t wood = (n >= lo[i]) & (n < hi[i]) ? int16_t(0) : int16_t(-1);
                // A kept position is rewritten with its own value, which spares the loop a branch.
                row[i] = keep[i] ? row[i] : wood;
            }
        }
        return;
    }
    for (int i = 0; i < L; ++i) {
        if (!m_board.co2Car) {
            int tv = 0, kv = 0;
            if (!topCell(i, 0, &tv) || !backCell(i, 0, &kv))
                continue;
            const int t = tv >> 4, k = kv >> 4;
            for (int n = 0; n < rows; ++n)
                cell(n, i) = int16_t(tv < 0 ? -1 : n < t ? -1 : n <= T - k - 1 ? 0 : -1);
            continue;
        }
        // lo and hi bound the rows where wood has been met so far; T and -1 stand for none yet. A
        // cell at -2 is undecided, and none is left when the scan of the position ends.
        int lo = T, hi = -1;
        for (int n = 0; n < rows; ++n)
            cell(n, i) = -2;
        for (int j = 0; j < 128; ++j) {
            int tv = 0, kv = 0;
            // The scan ends at the face edge: beyond it there is no wood.
            const bool inside = topCell(i, j, &tv) && backCell(i, j, &kv);
            const int t = tv >> 4, k = kv >> 4;
            bool pending = false;
            for (int n = 0; n < rows; ++n) {
                int16_t& v = cell(n, i);
                if (v != -2)
                    continue;
                if (!inside || tv < 0 || kv < 0 || t >= T - k) {
                    // No wood at this step. Open rows are closed once a band has been met further
                    // out; before that they stay open for wood deeper in.
                    if (j > 0 && lo != T && hi != -1)
                        v = -1;
                } else if ((n < lo && lo < t) || (hi < n && hi > T - k)) {
                    // The surface here has receded past the edge of the band, so a row outside
                    // that edge is closed.
                    v = -1;
                } else if (t <= n && n <= T - k) {
                    // Stored depths are multiples of 16, so a row bordering the band passes only
                    // if its neighbour was met at the same step: a neighbour at 48 against 64 now
                    // differs by 16, and the row is closed.
                    if ((n == lo - 1 && lo < T && j * 16 - cell(lo, i) > 4)
                        || (n == hi + 1 && hi >= 0 && j * 16 - cell(hi, i) > 4)) {
                        v = -1;
                    } else {
                        v = int16_t(j * 16);
                        lo = std::min(lo, n);
                        hi = std::max(hi, n);
                    }
                }
                if (j == 127 && v == -2)
                    v = -1;
                if (v == -2)
                    pending = true;
            }
            if (!pending)
                break;
            if (!inside) {
                // Past the face edge nothing more can be met, so whatever is still open is closed.
                for (int n = 0; n < rows; ++n)
                    if (cell(n, i) == -2)
                        cell(n, i) = -1;
                break;
            }
        }
    }
}
