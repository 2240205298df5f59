// The lazy update chain of a carving: tool paths, cut-out paths, the tab
// relief and the relief pattern as placed on the board are rebuilt on
// demand after an edit marked the carving dirty.
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/outline/ToolPaths.h"
#include "model/render/RenderCaps.h"
#include "model/render/BoardRenderer.h"
#include "bits/Bit.h"
#include "relief/vector/SplineData.h"
#include "relief/paths/Path.h"
#include "relief/pattern/SampleBuffers.h"
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {
typedef UndoEv2<int, int> IntPair;
typedef UndoEv2<Pattern, Pattern> PatternPair;
// Plain floor(v + 0.5) would take -2.5 to -2; here 2.5 gives 3 and -2.5 gives -3, so values on
// either side of zero round alike.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// The bytes any of a turned map's working copies may take, whatever the
// angle: what its rotation works in, times the box's scale over the
// pattern's rectangle turned to `degrees`.
size_t turningRoom(const Pattern& p, int degrees, int w, int h)
{
    const size_t cells = p.turningCells();
    if (!cells || w <= 0 || h <= 0)
        return cells * sizeof(uint16_t);
    // A 100 by 100 pattern turned 45 degrees needs about 141 by 141, or 20000 cells; for a box of
    // 200 by 200 the factor is 40000 / 20000 = 2. A factor under 1 is raised to 1, so the room is
    // at least what the turn itself works in.
    const double a = degrees * M_PI / 180, c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const double pw = p.data->w, ph = p.data->h;
    const double turned = std::max((pw * c + ph * s) * (pw * s + ph * c), 1.0);
    return size_t(double(cells) * std::max(1.0, double(w) * h / turned)) * sizeof(uint16_t);
}
} // namespace

// dirty falls before the work starts, so that paths() or cutList() called during the rebuild does
// not start another one. Outside the relief kinds the order below matters: the outline is marked
// stale, the tool paths are made, and the pattern is then derived from them.
Carving* Carving::updateSelf(int scale)
{
    dirty = false;
    updating = true;
    markOutlineStale();
    if (isReliefKind(type)) {
        placeRotateHandle();
        needsRender = true;
    } else {
        toolPaths = PathList();
        // Built during a compile pass, the paths take its finer grid and its
        // corner marks.
        const bool compiling = m_board && m_board->compilePassRunning();
        // Zero leaves the choice to this method: 32 in a compile pass, 1 otherwise. A nonzero
        // scale, as paths(int) may pass, is taken as given.
        if (scale == 0)
            scale = compiling ? 32 : 1;
        if (decorated)
            needsRender = true;
        if (pathFromOwnPoints(type)) {
            auto* p = new Path(scale);
            CarvingToolPaths(*this).genPath(p, scale, 0, nullptr, compiling);
            toolPaths.append(p);
            closed = !p->isEmpty() && p->isClosed();
        }
        if (region && !decorated) {
            // A surface waiting for regeneration shows a one-cell placeholder
            // until the render fills it; the generated kinds otherwise keep
            // the pattern they made.
            const Surface* sf = surface.data();
            const int kind = sf ? int(sf->type) : int(Surface::None);
            const bool waiting = sf && sf->regenerate;
            auto placeholder = [&] {
                const uint16_t zero = 0;
                return Pattern(m_name, 1, 1, &zero, Pattern::MaxHeight);
            };
            if (kind == Surface::Extrude || kind == Surface::Revolve || kind == Surface::SweepCorner
                || kind == Surface::SweepRound || kind == Surface::SweepRail) {
                if (waiting)
                    pattern = placeholder();
            } else {
                pattern = patternize();
                if (kind == Surface::Puff && waiting)
                    pattern = placeholder();
            }
        }
        cutPaths = PathList();
        extendedPath.reset();
        for (Vertex* v : m_vertices) {
            if (v->type() != Vertex::VSegment)
                continue;
            // Segment points are held as a distance along the outline, so after an edit they slide
            // to where that distance now falls. If the lookup fails, the point stays where it was.
            Dim px, py;
            if (pointAtDistance(v->offsetAlong(), &px, &py, nullptr, nullptr, Vertex::VSegment)) {
                v->ConsPoint::x = px;
                v->ConsPoint::y = py;
            }
        }
    }
    if (hasDrawnPoints(type) && tabProfile > 1)
        updateTab();
    Cut* sc = RenderCaps::selected(this);
    // One unit more than the board is thick, so a thickness of 96 gives 97 and the cut passes
    // right through the underside.
    if ((isRasterRelief() || region) && sc && sc->fullDepth && m_board)
        sc->depth = Dim(m_board->faceThickness(TopFace) + 1);
    if (!canTilt())
        hTilt = vTilt = 0;
    if (trajectory && modifierSteps().renewTrajectory)
        modifierSteps().renewTrajectory(trajectory);
    updating = false;
    return this;
}

PathList Carving::paths()
{
    if (dirty)
        updateCarving(0);
    return toolPaths;
}

PathList Carving::paths(int scale)
{
    // A list built at another scale is rebuilt: paths made at 1 and asked for at 32 go through
    // updateCarving(32). An empty list has no scale to compare and is rebuilt only if dirty.
    Path* first = toolPaths.at(0);
    if (dirty || (first && first->scale() != scale))
        updateCarving(scale);
    return toolPaths;
}

PathList Carving::cutList()
{
    if (dirty)
        updateCarving(0);
    if (cutPaths.isEmpty())
        updateCut();
    return cutPaths;
}

const Path* Carving::closedPath(int)
{
    if (dirty)
        updateCarving(0);
    // closed can change in the update, so it is read after it. A loop serves as its own contour;
    // an open outline is represented by its first cut-out path, built here if it is still lacking.
    const bool loop = closed || autoClose;
    if (!loop && cutPaths.isEmpty() && canCut())
        updateCut();
    return loop ? paths().at(0) : cutPaths.at(0);
}

void Carving::updateCut()
{
    Cut* sc = RenderCaps::selected(this);
    if (!m_board || !sc)
        return;
    int r = sc->cutBit ? sc->cutBit->unitWidth(m_board->unitsPerInch) / 2 : 0;
    if (m_face != TopFace && m_face != BackFace)
        return;
    if (m_board->tooThickToCut(false))
        return;
    const int scale = m_board->compilePassRunning() ? 32 : 1;
    if (type != PathCarving) {
        toolPaths = PathList();
        if (SmPath* curve = getSmPath()) {
            auto* p = new Path(scale);
            curve->convertToOld(p);
            toolPaths.append(p);
        }
    }
    Path* first = toolPaths.at(0);
    if (!first)
        return;
    // With a bit 32 wide r is 16. An inset of 4 gives 16 - 4 = 12, or -16 - 4 = -20 with cutInner,
    // so the inset pulls toward the negative side in both cases. An offset smaller than 2 either
    // way is skipped and the path is copied.
    int d = (cutInner ? -r : r) - roundHalfAway(sc->inset.value());
    cutPaths = PathList();
    if (std::abs(d) < 2)
        cutPaths.append(new Path(*first));
    else
        cutPaths = CarvingToolPaths(*this).offsetPath(first, d, true);
}

void Carving::selectCut(int position)
{
    if (!isOutlineShape(type) || region)
        return;
    // The position is measured along the tool path; the segment point before
    // it chooses the cut.
    double x = 0, y = 0;
    Vertex* before = nullptr;
    Vertex* after = nullptr;
    if (!closest(position, &x, &y, Dim(0), nullptr, &before, &after, Vertex::VSegment))
        return;
    // Falls back to the carving's own cut when no segment point lies before the position or that
    // point has no cut. A failed search above keeps the previous choice.
    selectedCut = before && before->cut ? before->cut : cut;
}

Pattern Carving::transformed()
{
    if (!pattern.data)
        return Pattern();
    int x = 0, y = 0, w = 0, h = 0;
    dimensions(&x, &y, &w, &h);
    const Pattern::Data* pd = pattern.data;
    const bool compiling = m_board && m_board->compilePassRunning();
    // On success the method returns from this block, so the turning, fitting, inversion and tilt
    // below do not touch the laid text. With no outline samples it goes on with the pattern as it
    // stands.
    if (decorated && !pd->isVectorMode() && pd->isText() && pd->splines && (needsRender || compiling)) {
        // The text is laid along the outline afresh and kept as the pattern.
        const QList<QelMath::Point2d> along = outlineSamples();
        if (!along.isEmpty()) {
            const SplineData laid = pd->splines->pathTransformed(along, pd->alignment);
            Pattern t(pattern.name, pd->text, &laid, pd->spacing, pd->font, pd->alignment, pd->arcDegrees,
                      pd->renderMode, pd->conform);
            pattern = t;
            return t;
        }
    }
    // An envelope bends the pattern first.
    Pattern p = envelope && modifierSteps().envelopePattern ? modifierSteps().envelopePattern(envelope)
                                                            : Pattern(pattern);
    if (!p.data)
        return Pattern();
    // The maps below follow from the samples and the angle: turned (or
    // given other samples), the carving lets its last maps go first, so
    // that their blocks serve the new ones.
    const KeptResults::Run kept(m_transformResults, QStringLiteral("%1:%2").arg(p.data->uniqueId).arg(angle));
    // Turned a step at a time, a relief's maps below grow and shrink with
    // the angle: their blocks are made large enough for every angle at
    // once (from the first map placed, before any turn), so that the next
    // turns reuse them instead of mapping more.
    std::optional<SamplePool::Room> room;
    if (isReliefKind(type) || angle != 0)
        room.emplace(turningRoom(p, angle, w, h));
    // Floored as it is fitted to the box when nothing after the fit changes
    // which cells have data or their values (a flip only moves them); maps
    // drawn from outlines are drawn again below, so floored last.
    bool floored = canFeather() && floorFeather;
    // Inversion and the surface step change values after the fit, so flooring has to wait for
    // them; floored then stays true until the end.
    const bool floorInFit = floored && !inverted && !region;
    if (angle != 0) {
        const bool strict = m_board && m_board->trajectoryBoard;
        // A turned map is fitted to the box as it is read.
        const Pattern fitted = w > 0 && h > 0 ? p.rotateFitted(angle, strict, w, h, floorInFit) : Pattern();
        // An empty result means there was no fitted turn, so the plain one runs and the box fit
        // below finishes the job. After a fitted turn that also floored, the flag is cleared, or
        // the edges would be floored twice.
        if (fitted.data) {
            p = fitted;
            floored = floored && !floorInFit;
        } else {
            p = p.rotate(angle, strict);
        }
    }
    const bool fitFloored = floorInFit && p.data && !p.data->splines;
    if (w > 0 && h > 0 && p.data && (p.data->w != w || p.data->h != h)) {
        p = fitFloored ? p.scaleToSizeFloored(w, h) : p.scaleToSize(w, h);
        floored = floored && !fitFloored;
    }
    // Flipping after the turn mirrors the turned result, which is the order placeRotateHandle()
    // follows when it flips the angle.
    if (isReliefKind(type) && (hFlipped || vFlipped))
        p = p.flip(hFlipped, vFlipped);
    if (region && m_board && (isReliefKind(type) || (surface && surface->isValid()))) {
        const float upi = m_board->unitsPerInch;
        // The offsets run from the carving's corner to the middle of the face: 1000 wide and x at
        // 300 give ox 200. The rise is a tenth of the board thickness in inches, so 96 units at
        // 128 per inch give 0.075.
        int ox = m_board->faceWidth(TopFace) / 2 - x;
        int oy = m_board->faceHeight(TopFace) / 2 - y;
        const float rise = upi > 0 ? float(m_board->faceThickness(TopFace)) / upi * 0.1f : 0.0f;
        p = p.region(surface, upi, ox, oy, rise);
    }
    if (p.data && p.data->splines && ((isReliefKind(type) && p.data->isText()) || p.data->isVectorMode())) {
        // Glyphs are drawn where the carving stands.
        const QelMath::Rect2d box = p.data->splines->getBoundingBox();
        if (int(std::trunc(box.left)) != x || int(std::trunc(box.top)) != y) {
            const SplineData moved = p.data->splines->translated(QelMath::Vector3d(x - box.left, y - box.top, 0));
            const Pattern::Data* d = p.data;
            p = Pattern(p.name, d->text, &moved, d->spacing, d->font, d->alignment, d->arcDegrees, d->renderMode,
                        d->conform);
        }
    }
    if (inverted)
        p = p.invert();
    if (floored)
        p = p.floorEdges();
    p = applyTilt(p);
    if (m_board && m_board->rotary && flattened)
        p = flattenedPattern(p);
    return p;
}

QList<QelMath::Point2d> Carving::outlineSamples()
{
    QList<QelMath::Point2d> out;
    SmPath* curve = getSmPath();
    if (!curve)
        return out;
    const int n = curve->sampleCount();
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        double x = 0, y = 0;
        curve->getPoint(i, x, y);
        out.append(QelMath::Point2d(x, y));
    }
    return out;
}

void Carving::placeRotateHandle()
{
    if (m_vertices.size() < 5 || m_vertices[4]->type() != Vertex::VRotate)
        return;
    const double x1 = m_vertices[1]->ConsPoint::x.value(), y1 = m_vertices[1]->ConsPoint::y.value();
    const double x3 = m_vertices[3]->ConsPoint::x.value(), y3 = m_vertices[3]->ConsPoint::y.value();
    const double cx = (x1 + x3) / 2, cy = (y1 + y3) / 2;
    // The half extents from the centre to the corner lying at or beyond it.
    const double hx = x1 >= cx ? x1 - cx : x3 - cx;
    const double hy = y1 >= cy ? y1 - cy : y3 - cy;
    const double r = std::min(hx, hy);
    // The flips act on the turned shape: 30 degrees becomes 150 with hFlipped, and 210 with both
    // flips, since -150 is brought into the range 0 to 359.
    int a = angle;
    if (hFlipped)
        a = 180 - a;
    if (vFlipped)
        a = -a;
    a = ((a % 360) + 360) % 360;
    const double rad = a * M_PI / 180;
    Vertex* handle = m_vertices[4];
    // With half extents of 20 and 50 the handle stands 16 from the centre, so it stays inside the
    // box. Subtracting in y makes an angle growing from 0 move it toward smaller y.
    handle->ConsPoint::x = Dim(cx + 0.8 * r * std::cos(rad));
    handle->ConsPoint::y = Dim(cy - 0.8 * r * std::sin(rad));
}

Pattern Carving::applyTilt(const Pattern& src)
{
    if (std::fabs(hTilt) <= 0.001f && std::fabs(vTilt) <= 0.001f)
        return src;
    Pattern p(src);
    Cut* sc = RenderCaps::selected(this);
    double rise = sc ? sc->rise.value() : 0.0;
    // tilt() receives the rise by address and may change it. The new value reaches the cut only
    // when tiltChanged is set, so repeated renders do not pile up rises.
    p = p.tilt(hTilt, vTilt, tiltMaskFallThrough, &rise);
    if (tiltChanged && sc) {
        // Joins the tilt's own undo step (renders run before the next
        // command's checkpoint).
        sc->setTiltRise(Dim(rise));
        tiltChanged = false;
    }
    return p;
}

Pattern Carving::flattenedPattern(const Pattern& p)
{
    if (!m_board || !p.data || !p.data->heights)
        return p;
    const int W = p.data->w, H = p.data->h;
    // The face width is the circumference of the round stock. Up to half of it, columns stay
    // within a quarter turn of the middle, where the cosine below is not negative; a wider pattern
    // is returned as it is and the flattened setting is switched off.
    if (m_board->faceWidth(TopFace) < 2 * W) {
        setFlattened(false);
        return p;
    }
    const double R = m_board->faceWidth(TopFace) / (2 * M_PI);
    Cut* sc = RenderCaps::selected(this);
    const double D = sc ? sc->depth.value() : 0.0;
    const double P = std::max(1, p.data->depth);
    const double k = double(p.data->rise) * m_board->upm;
    std::vector<uint16_t> out(size_t(W) * size_t(H));
    int smallest = 16384, largest = 1;
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            const size_t at = size_t(j) * W + i;
            const double g = p.data->heights[at];
            const double c = std::cos((i - W / 2.0) / R);
            // R - D is the radius of the floor. Dividing by the cosine finds how far from the axis
            // the flat plane is met, at most R. With R 1000, D 100 and height 0 that is 900 in the
            // middle, about 958 at 20 degrees, and 1000 at 30, where 1039 is capped.
            const double reach = std::min(R, (k * g / P + R - D) / c);
            // Radii are stored as steps of R / 16383 above the floor, starting at 1: with the same
            // R and D, a reach of 900 gives 1 and a reach of 1000 gives 1639.
            const int K = int(std::trunc((reach - (R - D)) * 16383 / R + 1));
            smallest = std::min(smallest, K);
            largest = std::max(largest, K);
            out[at] = uint16_t(std::clamp(K, 0, int(Pattern::MaxHeight)));
        }
    Pattern f(QStringLiteral("Flattened"), W, H, out.data());
    f.setDepth(Pattern::MaxHeight);
    f.detach()->fix(false, 0);
    f.setRise(float((largest - smallest) * R / 16384 / std::max(1, m_board->upm)));
    renderDataOf(this).rect.depth = int(std::trunc(D));
    return f;
}

Pattern Carving::patternize()
{
    if (isReliefKind(type) && pattern.data && pattern.data->heights)
        return Pattern(pattern);
    int x = 0, y = 0, w = 0, h = 0;
    dimensions(&x, &y, &w, &h);
    auto fromMask = [&](const std::vector<uint16_t>& mask, int mx, int my, int mw, int mh) {
        // The bounds start inside out, so rgt stays -1 if no cell is set and the result is empty.
        // Cells set in columns 3 to 12 give a map 10 wide, read from the full mask by offset and
        // stride.
        int l = mw, t = mh, rgt = -1, btm = -1;
        for (int j = 0; j < mh; ++j)
            for (int i = 0; i < mw; ++i)
                if (mask[size_t(j) * mw + i]) {
                    l = std::min(l, i);
                    rgt = std::max(rgt, i);
                    t = std::min(t, j);
                    btm = std::max(btm, j);
                }
        if (rgt < 0)
            return Pattern();
        Pattern p(m_name, rgt - l + 1, btm - t + 1, mask.data(), 0, l, t, mw);
        p.setDepth(Pattern::MaxHeight);
        return p;
    };
    if (followsLine(type) && RenderCaps::closedOutline(this)) {
        if (SmPath* curve = getSmPath()) {
            const int mx = x - 3, my = y - 3, mw = w + 6, mh = h + 6;
            // The product is taken in 64 bits and checked before the mask is allocated, so a huge
            // box takes no memory here. It goes on to the tool path method, which has the same
            // limit.
            if (int64_t(mw) * mh <= Pattern::MaxOutlinePixels && mw > 0 && mh > 0) {
                std::vector<uint16_t> mask(size_t(mw) * size_t(mh), 0);
                if (curve->map(mask.data(), mx, my, mw, mh)) {
                    for (uint16_t& v : mask)
                        v = v == 2 ? 0 : 1;
                    return fromMask(mask, mx, my, mw, mh);
                }
            }
        }
    }
    Path* first = toolPaths.at(0);
    if (first && !first->isEmpty() && first->maxZ() == 0 && first->minZ() == 0 && first->isClosed() && w > 0
        && h > 0 && int64_t(w) * h <= Pattern::MaxOutlinePixels) {
        std::vector<uint16_t> mask(size_t(w) * size_t(h), 0);
        first->crossHoriz(mask.data(), x, y, w, h);
        for (int j = 0; j < h; ++j) {
            int count = 0;
            for (int i = 0; i < w; ++i) {
                uint16_t& m = mask[size_t(j) * w + i];
                if (m) {
                    // Fills by counting crossings along the row. Crossings in columns 1 and 4 make
                    // the count odd from 1 to 3, so 0 1 0 0 1 0 becomes 0 1 1 1 1 0. A cell with
                    // two crossings is set itself but leaves the parity unchanged.
                    count += m & 127;
                    m = 1;
                } else {
                    m = (count & 1) ? 1 : 0;
                }
            }
        }
        return fromMask(mask, x, y, w, h);
    }
    return Pattern();
}

bool Carving::setPattern(const Pattern& p)
{
    // This carving first, then every other member.
    QList<Carving*> members = family();
    members.removeAll(this);
    members.prepend(this);
    for (Carving* c : members) {
        // The member's old pattern is recorded before it is replaced. Its tool paths are dropped
        // too, and setDirty() has them rebuilt on next use.
        c->record(new PatternPair(c, PatternChanged, p, c->pattern));
        c->pattern = p;
        c->toolPaths = PathList();
        c->setDirty();
    }
    return true;
}

bool Carving::placeTab(Dim width, Dim height, Dim depth, TabProfile profile)
{
    auto set = [&](Dim& field, Dim v, int code) {
        if (v == field)
            return;
        record(new IntPair(this, code, int(v.value()), int(field.value())));
        field = v;
        setDirty();
    };
    set(tabWidth, width, TabWidthChanged);
    set(tabHeight, height, TabHeightChanged);
    set(tabDepth, depth, TabDepthChanged);
    if (profile != tabProfile) {
        record(new IntPair(this, TabProfileChanged, profile, tabProfile));
        tabProfile = profile;
        setDirty();
    }
    return setOptLevel(100);
}

void Carving::updateTab()
{
    if (tabProfile == 0 || tabProfile == 1) {
        pattern = Pattern();
        m_mergeType = 1;
        return;
    }
    if (m_vertices.size() < 2 || !m_board)
        return;
    Vertex* p0 = m_vertices[0];
    Vertex* p1 = m_vertices[1];
    const double ddx = p1->ConsPoint::x.value() - p0->ConsPoint::x.value();
    const double ddy = p1->ConsPoint::y.value() - p0->ConsPoint::y.value();
    const int L = int(std::trunc(std::sqrt(ddx * ddx + ddy * ddy)));
    const int W = int(std::trunc(tabWidth.value()));
    const int T = m_board->faceThickness(TopFace);
    if (tabDepth.value() > T)
        tabDepth = Dim(T);
    if (tabHeight.value() > T)
        tabHeight = Dim(T);
    // The caps come first and the depth is raised to the height last, so it cannot pass the
    // thickness: with T 96, height 120 and depth 50, both end at 96.
    if (tabDepth.value() < tabHeight.value())
        tabDepth = tabHeight;
    if (L <= 0 || W <= 0) {
        pattern = Pattern();
        return;
    }
    std::vector<uint16_t> cells(size_t(L) * size_t(W));
    const int h = W / 2;
    const double H = tabHeight.value();
    for (int i = 0; i < W; ++i) {
        double v;
        if (tabProfile == 2 && h > 0) {
            // Profile 2 is a ridge along the line. With W 8 and H 40 the rows read 5, 15, 25, 35,
            // 35, 25, 15, 5.
            v = std::trunc(H - std::trunc(std::fabs((i - h + 0.5) / h) * H));
        } else if (tabProfile == 3 && h > 0) {
            // An odd width reaches past the half round at its last row: that
            // row stands at the rim.
            double q = double(h) * h - (i + 0.5 - h) * (i + 0.5 - h);
            // Profile 3 sets a half round of radius h on a base of H - h: W 8 and H 40 give 37 at
            // the rim and 39 in the middle.
            v = std::trunc(H - h + std::trunc(std::sqrt(std::max(0.0, q))));
        } else {
            // Flat, and every profile of a tab too narrow to shape.
            v = 1;
        }
        uint16_t s = uint16_t(std::clamp(v, 0.0, double(Pattern::MaxHeight)));
        std::fill(cells.begin() + ptrdiff_t(i) * L, cells.begin() + ptrdiff_t(i + 1) * L, s);
    }
    Pattern tab(QStringLiteral("Tab"), L, W, cells.data());
    tab.setRise(float(tabHeight.value() / std::max(1, m_board->upm)));
    const int degrees = int(std::trunc(std::atan2(ddy, ddx) * 180 / M_PI));
    pattern = degrees != 0 ? tab.rotate(-degrees, false) : tab;
    if (Cut* sc = RenderCaps::selected(this))
        sc->depth = tabDepth;
    // These three are overwritten on each rebuild of a shaped tab, so values set elsewhere do not
    // last; 100 matches the level placeTab() asks for.
    feather = 0;
    m_mergeType = 12;
    optLevel = 100;
}
