// The lazy update chain of a carving: tool paths, cut-out paths, the tab
// relief and the relief pattern as placed on the board are rebuilt on
// demand after an edit marked the carving dirty.
#include "curves/outline/SmPath.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/render/RenderCaps.h"
#include "relief/bits/Bit.h"
#include "relief/paths/Path.h"
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
typedef UndoEv2<int, int> IntPair;
typedef UndoEv2<Pattern, Pattern> PatternPair;
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }
} // namespace

Carving* Carving::updateSelf(int scale)
{
    dirty = false;
    updating = true;
    markOutlineStale();
    if (type == ReliefPattern) {
        needsRender = true;
    } else {
        toolPaths = PathList();
        if (scale == 0)
            scale = m_board && m_board->compiling ? 32 : 1;
        if (decorated)
            needsRender = true;
        if (type == DrillHole || type == PathCarving || type == Keyhole) {
            auto* p = new Path(scale);
            genPath(p, scale, 0);
            toolPaths.append(p);
            closed = !p->isEmpty() && p->isClosed();
        }
        if (region && !decorated)
            pattern = patternize();
        cutPaths = PathList();
        extendedPath.reset();
        for (Vertex* v : m_vertices) {
            if (v->type() != Vertex::VSegment)
                continue;
            Dim px, py;
            if (pointAtDistance(v->offsetAlong(), &px, &py, nullptr, nullptr, Vertex::VSegment)) {
                v->ConsPoint::x = px;
                v->ConsPoint::y = py;
            }
        }
    }
    if (type == VectorOutline && tabProfile > 1)
        updateTab();
    Cut* sc = RenderCaps::selected(this);
    if ((RenderCaps::rasterRelief(this) || region) && sc && sc->fullDepth && m_board)
        sc->depth = Dim(m_board->faceThickness(TopFace) + 1);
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
    const int scale = m_board->compiling ? 32 : 1;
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
    int d = (cutInner ? -r : r) - roundHalfAway(sc->inset.value());
    cutPaths = PathList();
    if (std::abs(d) < 2)
        cutPaths.append(new Path(*first));
    else
        cutPaths = offsetPath(first, d, true);
}

void Carving::selectCut(int position)
{
    if ((type != VectorOutline && type != Circle) || region)
        return;
    Dim x, y;
    Vertex* before = nullptr;
    Vertex* after = nullptr;
    if (!pointAtDistance(position, &x, &y, &before, &after, Vertex::VSegment))
        return;
    selectedCut = before && before->cut ? before->cut : cut;
}

Pattern Carving::transformed()
{
    if (!pattern.data)
        return Pattern();
    int x = 0, y = 0, w = 0, h = 0;
    dimensions(&x, &y, &w, &h);
    Pattern p(pattern);
    if (angle != 0)
        p = p.rotate(angle, m_board && m_board->trajectoryBoard);
    if (w > 0 && h > 0 && p.data && (p.data->w != w || p.data->h != h))
        p = p.scaleToSize(w, h);
    if (type == ReliefPattern && (hFlipped || vFlipped))
        p = p.flip(hFlipped, vFlipped);
    if (inverted)
        p = p.invert();
    if (RenderCaps::canFeather(this) && floorFeather)
        p = p.floorEdges();
    if (std::fabs(hTilt) > 0.001f || std::fabs(vTilt) > 0.001f) {
        Cut* sc = RenderCaps::selected(this);
        double rise = sc ? sc->rise.value() : 0.0;
        p = p.tilt(hTilt, vTilt, tiltMaskFallThrough, &rise);
    }
    return p;
}

Pattern Carving::patternize()
{
    if (type == ReliefPattern && pattern.data && pattern.data->heights)
        return Pattern(pattern);
    int x = 0, y = 0, w = 0, h = 0;
    dimensions(&x, &y, &w, &h);
    auto fromMask = [&](const std::vector<uint16_t>& mask, int mx, int my, int mw, int mh) {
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
    if ((type == VectorOutline || type == Circle || type == PathCarving) && RenderCaps::closedOutline(this)) {
        if (SmPath* curve = getSmPath()) {
            const int mx = x - 3, my = y - 3, mw = w + 6, mh = h + 6;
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
    Carving* top = this;
    while (top->master)
        top = top->master;
    QList<Carving*> family{top};
    for (int i = 0; i < family.size(); ++i)
        for (Carving* c : family[i]->copies)
            if (c && !family.contains(c))
                family.append(c);
    // This carving first, then every other member.
    family.removeAll(this);
    family.prepend(this);
    for (Carving* c : family) {
        c->record(new PatternPair(c, PatternChanged, p, c->pattern));
        c->pattern = p;
        c->toolPaths = PathList();
        c->setDirty();
    }
    return true;
}

bool Carving::setOptLevelValue(int level)
{
    if (level < 0 || level > 100)
        return false;
    if (level != optLevel) {
        record(new UndoEv1<int>(this, OptLevelDelta, level - optLevel));
        optLevel = level;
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
    return setOptLevelValue(100);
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
            v = std::trunc(H - std::trunc(std::fabs((i - h + 0.5) / h) * H));
        } else if (tabProfile == 3 && h > 0) {
            // An odd width reaches past the half round at its last row: that
            // row stands at the rim.
            double q = double(h) * h - (i + 0.5 - h) * (i + 0.5 - h);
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
    feather = 0;
    m_mergeType = 12;
    optLevel = 100;
}
