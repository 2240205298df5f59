// Placing the copies of a pattern trajectory's bundles along its path,
// dragging a bundle, and the preview that builds the combined pattern.
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "modifiers/trajectory/PathFunctions.h"
#include "modifiers/trajectory/PatternTrajectory.h"
#include "relief/paths/Path.h"
#include "relief/vector/SplineData.h"

#include <QtDebug>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

using namespace TrajectoryPath;
using QelMath::Point2d;
using QelMath::Quaternion;
using QelMath::Rect2d;
using QelMath::Transform3d;
using QelMath::Vector2d;
using MVector = QelMath::Vector3d;

namespace {

// Ties go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v)
{
    return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

Point2d sampleAt(const SmPath* path, long i)
{
    double x = 0, y = 0;
    path->getPoint(i, x, y);
    return Point2d(x, y);
}

// A turn about the axis pointing into the board.
Quaternion turn(double radians)
{
    return Quaternion(MVector(0, 0, -1), radians);
}

} // namespace

// Returns a new path that the caller owns, or null. The sign of distance picks the side through
// the normal at sample 0, while offsetSide only remembers which flag value last produced that
// side, so it is tried first. A distance of 0 makes the tolerance 0, which no candidate passes;
// placeBundle and moveBundle therefore call this only for a nonzero offset.
SmPath* PatternTrajectory::getOffset(SmPath* path, double distance)
{
    if (!path || path->sampleCount() == 0)
        return nullptr;
    // For a distance of 10 the candidate must start within 5 of the wanted point. On an open path
    // the wrong side starts about 20 away, so the two sides cannot be confused.
    const double tolerance = 0.5 * std::fabs(distance);
    const Point2d p0 = sampleAt(path, 0);
    const Vector2d n = normal(path, 0);
    const Point2d want(p0.x + distance * n.x, p0.y + distance * n.y);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool side = attempt == 0 ? offsetSide : !offsetSide;
        Path out(1);
        path->offset(std::fabs(distance), side, &out, true, false);
        auto q = std::make_unique<SmPath>(out);
        q->evaluate(1.0);
        if (q->sampleCount() > 0) {
            const Point2d first = sampleAt(q.get(), 0);
            if (std::hypot(first.x - want.x, first.y - want.y) < tolerance) {
                if (attempt == 1)
                    offsetSide = !offsetSide;
                return q.release();
            }
        }
    }
    offsetSide = !offsetSide;
    return nullptr;
}

// Does nothing until dirty is set, so whoever changes a bundle or the path must set it. Carvings
// without a bundle, such as the path itself and the preview copies, are skipped.
void PatternTrajectory::update(bool preview)
{
    if (!dirty)
        return;
    m_warning.clear();
    if (board) {
        CarvingIterator it(board->nodes(TopFace));
        for (Carving* c = it.toFirst(); c; c = it.next())
            if (PatternBundle* b = getBundle(c))
                placeBundle(*b, c, preview);
    }
    dirty = false;
}

// Rebuilds one bundle's placements from its carving and the path. With preview set it places a
// single copy at the indent and leaves count and spacing alone; otherwise it also writes the
// derived values back into the bundle.
void PatternTrajectory::placeBundle(PatternBundle& b, Carving* c, bool preview)
{
    b.clearPlacements();
    b.angle = c->angle;
    int w = 0, h = 0;
    c->dimensions(nullptr, nullptr, &w, &h);
    // The sign carries the flip: a negative size mirrors the outline in the scale below, and
    // genPreview reads it again to flip the relief.
    b.width = c->hFlipped ? -w : w;
    b.height = c->vFlipped ? -h : h;

    // The bundle's outline turned, sized and mirrored like its carving and
    // centred on the origin.
    SplineData shaped(b.outline ? *b.outline : SplineData());
    Transform3d t;
    t.rotate(turn(b.angle * M_PI / 180));
    shaped.setTransform(t);
    const Rect2d turned = shaped.getBoundingBox();
    const double bw = turned.width(), bh = turned.height();
    // The factors come from the box of the already turned outline. A turned box 40 by 20 with
    // width -20 and height 10 gives -0.5 and 0.5. An empty side keeps factor 1, which avoids
    // dividing by zero.
    t.scale(MVector(bw > 0 ? b.width / bw : 1.0, bh > 0 ? b.height / bh : 1.0, 0));
    shaped.setTransform(t);
    const Point2d centre = shaped.getBoundingBox().center();
    t.translate(MVector(-centre.x, -centre.y, 0));
    shaped.setTransform(t);
    // The shape's transform is baked into the points here, so each copy's own transform holds
    // nothing but its turn and position on the path.
    const SplineData base = shaped.deepCopyWithTransform();

    const double u = unitsPerMeasure();
    const double along = u * b.tangentOffset, across = u * b.normalOffset;
    SmPath* P = pathCarving ? pathCarving->getSmPath() : nullptr;
    const long n = P ? P->sampleCount() : 0;
    if (n == 0) {
        m_warning = QStringLiteral("Pattern trajectory: the path has no samples; no copies are placed");
        qWarning("%s", qPrintable(m_warning));
        return;
    }
    const bool closed = isClosed(P);
    bool onOffsetPath = b.offsetFirst && across != 0;
    std::unique_ptr<SmPath> offsetPath;
    if (onOffsetPath) {
        offsetPath.reset(getOffset(P, across));
        if (offsetPath)
            P = offsetPath.get();
        else
            onOffsetPath = false;
    }
    long start = indexAtDistance(P, 0, along);
    // n stays the sample count of the original path even when P is now the offset path. A centred
    // bundle measures the whole path, any other only what lies after its indent.
    const double L = arcLengthBetween(P, b.centered ? 0 : start, n - 1);

    long count = 1;
    double spacing = 0;
    if (!preview) {
        if (b.spacingFixed == 0) {
            count = b.count;
            // On a closed path a copy at the end would lie on the first, so 4 copies on 400 units
            // stand 100 apart, as do 4 on an open 300. A single copy gets the whole length as its
            // spacing.
            spacing = count > 1 ? (closed ? L / count : L / (count - 1)) : L;
            b.spacing = spacing / u;
        } else {
            spacing = u * b.spacing;
            // Only the local value is shortened; the bundle keeps the spacing entered. An open
            // path of 300 with spacing 400 gets copies at 0 and 300.
            if (L <= spacing)
                spacing = L;
            if (!(spacing > 0)) {
                m_warning = QStringLiteral("Pattern trajectory: the spacing is 0; no copies are placed");
                qWarning("%s", qPrintable(m_warning));
                return;
            }
            const double fit = std::floor(L / spacing);
            // A count of 1 means as many as fit: 350 units at 100 give 4 copies on an open path
            // and 3 on a closed one. Any other count is an upper limit.
            if (b.count == 1)
                count = closed ? long(fit) : long(fit) + 1;
            else
                count = std::min<double>(b.count, std::floor((L + b.width) / spacing) + 1);
            // The derived count is stored and so limits later updates: after 4 copies were fitted,
            // a longer path still gets at most 4.
            b.count = int(std::clamp<long>(count, INT_MIN, INT_MAX));
        }
        if (b.centered)
            start = indexAtDistance(P, 0, (L - (count - 1) * spacing) * 0.5);
    }
    // More copies than samples would only stack on one another.
    if (count > n + 1) {
        m_warning = QStringLiteral("Pattern trajectory: %1 copies asked for, %2 placed").arg(count).arg(n + 1);
        qWarning("%s", qPrintable(m_warning));
        count = n + 1;
    }

    long idx = start;
    for (long k = 0; k < count; ++k) {
        const Vector2d tg = tangent(P, idx);
        // The y is negated because turn() rotates about the axis into the board. A tangent of (0,
        // 1) gives -90 degrees, which turns the copy's x axis onto (0, 1).
        const double theta = std::atan2(-tg.y, tg.x);
        Point2d at = sampleAt(P, idx);
        if (!onOffsetPath) {
            const Vector2d nv = normal(P, idx);
            at = Point2d(at.x + across * nv.x, at.y + across * nv.y);
        }
        auto copy = std::make_unique<SplineData>(base);
        Transform3d placed;
        placed.rotate(turn(theta));
        placed.translate(MVector(at.x, at.y, 0));
        copy->setTransform(placed);
        copy->setDirty();
        b.placements.push_back(copy.release());
        // Each step starts from the rounded sample of the last one, and the walk stops at the
        // path's ends.
        idx = indexAtDistance(P, idx, spacing);
    }
}

// Turns a dragged position back into indent and normal offset, the inverse of what placeBundle
// does. It only marks the trajectory dirty; the copies move at the next update.
bool PatternTrajectory::moveBundle(PatternBundle* b, int x, int y)
{
    SmPath* P = pathCarving ? pathCarving->getSmPath() : nullptr;
    if (!b || !P || P->sampleCount() == 0)
        return false;
    const long n = P->sampleCount();
    const double L = arcLengthBetween(P, 0, n - 1);
    const long i = closestIndex(P, x, y);
    const Point2d p = sampleAt(P, i);
    const Vector2d N = normal(P, i);
    // Only the part along the normal counts. With normal (0, -1), a point 15 further down in y
    // gives -15.
    const double across = (x - p.x) * N.x + (y - p.y) * N.y;
    double along = std::min(arcLengthBetween(P, 0, i), L);
    // placeBundle measures the indent along the offset path when there is one, so it must be
    // measured there too. Without one, both fall back to the path itself.
    if (b->offsetFirst && across != 0) {
        std::unique_ptr<SmPath> Q(getOffset(P, across));
        if (Q) {
            const long qn = Q->sampleCount();
            along = std::min(arcLengthBetween(Q.get(), 0, closestIndex(Q.get(), x, y)),
                             arcLengthBetween(Q.get(), 0, qn - 1));
        }
    }
    const double u = unitsPerMeasure();
    b->tangentOffset = along / u;
    b->normalOffset = across / u;
    dirty = true;
    return true;
}

// Replaces the preview carvings with one per placement, fits the board round them and renders it.
// A full preview then reads the depth map back into the combined pattern.
void PatternTrajectory::genPreview(bool full)
{
    if (!board || !pathCarving)
        return;
    {
        // Collected first, so that no carving is removed while the iterator walks the list.
        QList<Carving*> old;
        CarvingIterator it(board->nodes(TopFace));
        for (Carving* c = it.toFirst(); c; c = it.next())
            if (c != pathCarving && !getBundle(c))
                old.append(c);
        for (Carving* c : old)
            c->remove(false);
    }
    update(false);
    Undo* undo = board->undoStack();
    UndoEvent* start = undo ? undo->checkPoint(QString()) : nullptr;

    int px = 0, py = 0, pw = 0, ph = 0;
    pathCarving->dimensions(&px, &py, &pw, &ph);
    Rect2d R(px, py, pw, ph);
    int depth = 0;
    for (const auto& bp : bundles) {
        PatternBundle& b = *bp;
        // Turn, then mirror and size, to match the outline shaped in placeBundle.
        Pattern P = Pattern(b.pattern).rotate(b.angle, false);
        if (b.width < 0 || b.height < 0)
            P = P.flip(b.width < 0, b.height < 0);
        P = P.scaleToSize(std::abs(b.width), std::abs(b.height));
        const double ht = b.hTilt / 10.0, vt = b.vTilt / 10.0;
        const Carving* from = b.carving;
        if (from && from->cut)
            depth = std::max(depth, int(std::trunc(from->cut->depth.value())));
        const int w = P.data ? P.data->w : 0, h = P.data ? P.data->h : 0;
        for (const SplineData* s : b.placements) {
            const Rect2d bb = s->getBoundingBox();
            auto* c = new Carving(board, TopFace, P, Dim(0), Dim(0), Dim(w), Dim(h), Dim(0));
            double z = s->transform().rotation().eulerAngles().z;
            if (z < 0)
                z += 2 * M_PI;
            // Carving angles run opposite to z, and the fraction is dropped: 45.6 degrees becomes
            // -45.
            c->setAngle(int(-z * 180 / M_PI));
            // The tilt direction is turned against the copy's rotation. With hTilt 15, vTilt 0 and
            // z a quarter turn, the copy gets 0 across and -1.5 up.
            c->setHTiltAngle(float(std::cos(z) * ht + std::sin(z) * vt));
            c->setVTiltAngle(float(std::cos(z) * vt - std::sin(z) * ht));
            if (from) {
                c->setFeather(from->feather);
                if (c->cut && from->cut) {
                    c->cut->setDepth(from->cut->depth);
                    c->cut->setRise(from->cut->rise);
                }
                c->setInverted(from->inverted);
                c->setDraft(from->draftLevel);
                c->setFloorFeather(from->floorFeather);
                c->setMergeType(from->mergeType());
            }
            int cx = 0, cy = 0, cw = 0, ch = 0;
            c->dimensions(&cx, &cy, &cw, &ch);
            const Point2d m = bb.center();
            c->offset(Dim(m.x - (cw / 2 + cx)), Dim(m.y - (ch / 2 + cy)));
            R |= bb;
        }
    }
    R = R.padded(double(board->unitsPerInch));
    board->resize(board->measureSystem, board->upm, int(R.width()), int(R.height()), 96, false);
    board->fixConstraints();
    {
        CarvingIterator it(board->nodes(TopFace));
        for (Carving* c = it.toFirst(); c; c = it.next())
            c->offset(Dim(-R.left), Dim(-R.top));
    }
    // The path has just moved with the rest, so its samples and the placements still hold the old
    // coordinates. Both must be renewed before rendering.
    pathCarving->markOutlineStale();
    dirty = true;
    update(false);
    board->forceRender = true;
    board->render();

    if (full) {
        // The depth map is read only after the render tasks have finished.
        board->waitTasks();
        const int W = board->faceWidth(TopFace), H = board->faceHeight(TopFace);
        const int16_t* map = board->depthMap(TopFace);
        int minX = W - 1, maxX = 0, minY = H - 1, maxY = 0;
        int minV = 2147483647, maxV = 0;
        bool carved = false;
        for (int j = 0; map && j < H; ++j)
            for (int i = 0; i < W; ++i) {
                const int v = map[size_t(j) * size_t(W) + size_t(i)];
                if (v <= 0)
                    continue;
                carved = true;
                minX = std::min(minX, i);
                maxX = std::max(maxX, i);
                minY = std::min(minY, j);
                maxY = std::max(maxY, j);
                minV = std::min(minV, v);
                maxV = std::max(maxV, v);
            }
        maxDepth = depth;
        if (!carved) {
            // Nothing carved: the combined pattern has no relief, and the
            // origin stays where it was.
            pattern = Pattern(TRAJECTORY_NAME);
        } else {
            // Depths are inverted into heights, with 0 kept for uncarved cells. For depths 100 to
            // 300 the deepest becomes 1 and the shallowest 16384. A single depth would divide by
            // zero, so it takes the fixed scale and gives 1 everywhere.
            const double scale = minV < maxV ? 16383.0 / (maxV - minV) : 16383.0;
            const int pw2 = maxX - minX + 1, ph2 = maxY - minY + 1;
            std::vector<uint16_t> heights(size_t(pw2) * size_t(ph2), 0);
            for (int j = minY; j <= maxY; ++j)
                for (int i = minX; i <= maxX; ++i) {
                    const int v = map[size_t(j) * size_t(W) + size_t(i)];
                    heights[size_t(j - minY) * size_t(pw2) + size_t(i - minX)]
                        = v == 0 ? 0 : uint16_t(std::clamp((maxV - v) * scale + 1.0, 0.0, 65535.0));
                }
            pattern = Pattern(TRAJECTORY_NAME, pw2, ph2, heights.data());
            pattern.setDepth(int(scale * (maxV - minV)));
            pattern.setRise(float((maxV - minV - 1) / (16.0 * board->unitsPerInch)));
            double p0x = 0, p0y = 0, q0x = 0, q0y = 0;
            SmPath* own = owner ? owner->getSmPath() : nullptr;
            if (own && own->sampleCount() > 0)
                own->getPoint(0, p0x, p0y);
            SmPath* path = pathCarving->getSmPath();
            if (path && path->sampleCount() > 0)
                path->getPoint(0, q0x, q0y);
            // Moves the relief's corner from the editing board to the owner's by matching the
            // first samples of both paths: corner 128, owner start 100 and path start 138 give 90.
            originX = roundHalfAway(minX + p0x - q0x);
            originY = roundHalfAway(minY + p0y - q0y);
        }
    }
    if (undo)
        undo->finalizeAfter(start);
}

// Refreshes the placements only; the pattern is the one the last full genPreview built.
Pattern PatternTrajectory::getPattern()
{
    update(false);
    return pattern;
}
