/*
 * Bends a carving's relief or vector outline into the region between four sides, which are taken
 * from an outline on the envelope's own board. pattern() leads the work: through updatePattern()
 * it has getDeformedSplines() copy or trace the source, sample the sides and map each segment, and
 * then either centres the mapped outline on the carving or resamples the height map. transform()
 * does the mapping for both and throws while the sides have no samples. The flags patternOutOfDate
 * and outlineOutOfDate decide what is computed again.
 */
#include "modifiers/envelope/Envelope.h"

#include "curves/path/SmPath.h"
#include "foundation/io/Fio.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/outline/CarvingOutline.h"
#include "modifiers/common/ModifierError.h"
#include "relief/paths/MooreTrace.h"
#include "relief/vector/SplineData.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using MPoint = QelMath::Point3d;
using MVector = QelMath::Vector3d;
using QelMath::Rect2d;

// load() looks for this name among the carvings of the board it has read, so a changed name would
// make stored envelopes unreadable.
const QString Envelope::ENVELOPE_NAME = QStringLiteral("Envelope");

namespace {

int roundHalfAway(double v)
{
    // Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
    return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// The ceiling of v, where a v within rounding noise of a whole number is
// that number: the grid of straight sides lands on whole cells, give or take
// the last bits of the side samples, and must not skip a row or column.
int ceilNear(double v)
{
    return int(std::ceil(v - 1e-9));
}

// The thickness of an envelope's board, in cells.
constexpr int boardThickness = 96;

// The closed outlines of a pattern's non-zero cells as linear segments.
SplineData* tracedOutline(const Pattern& p)
{
    const Pattern::Data* d = p.data;
    const int w = d && d->heights ? d->w : 0, h = d && d->heights ? d->h : 0;
    std::vector<unsigned short> mask(size_t(w) * size_t(h), 0);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = d->heights[i] ? 1 : 0;
    PathList paths = mooreTrace(mask.data(), w, h, 0, 0, 0, -1);
    return new SplineData(paths);
}

} // namespace

// -------------------------------------------------------- construction

Envelope::Envelope()
{
    for (SmPath*& s : m_sides)
        s = new SmPath;
}

Envelope::Envelope(Carving* carving) : Envelope()
{
    m_carving = carving;
    const Pattern::Data* d = carving ? carving->pattern.data : nullptr;
    const int w = d && d->heights ? d->w : 0, h = d && d->heights ? d->h : 0;
    newBoard(2 * w, 2 * h);
    m_outline = new Carving(m_board, TopFace, Carving::VectorOutline);
    m_outline->setName(ENVELOPE_NAME);
    // 6 * w / 4 is 2 * w / 4 plus exactly w even after integer division, so the rectangle keeps
    // the pattern's size: w = 101 gives 50 and 151.
    const int xs[4] = {2 * w / 4, 6 * w / 4, 6 * w / 4, 2 * w / 4};
    const int ys[4] = {2 * h / 4, 2 * h / 4, 6 * h / 4, 6 * h / 4};
    // The corners go round from the top left: top right, bottom right, bottom left.
    // updateTransformData() relies on this order to tell the sides apart.
    for (int i = 0; i < 4; ++i)
        m_corners[size_t(i)] = m_outline->addVertex(
            Dim(xs[i]), Dim(ys[i]), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    m_outline->setAutoClose(true);
    m_outline->updateVertices(false);
    m_outline->envelopeFrame = this;
    setPreviewSplines();
    patternOutOfDate = outlineOutOfDate = true;
    applied = false;
}

Envelope::Envelope(const Envelope& e) : Envelope()
{
    m_carving = e.m_carving;
    const Rect2d b = boundingBox(e.m_outline);
    const int W = roundHalfAway(2 * (b.right - b.left)), H = roundHalfAway(2 * (b.bottom - b.top));
    newBoard(W, H);
    if (e.m_outline) {
        m_outline = new Carving(e.m_outline, MirrorUnlinked, D<Dim>(Dim(0), Dim(0)), m_board, Face(-1));
        m_outline->updateVertices(false);
        m_outline->envelopeFrame = this;
        for (size_t i = 0; i < m_corners.size(); ++i) {
            // Corners carry over by their place in the vertex list. One that is not found becomes
            // null, and save() then fails.
            const int index = e.m_outline->vertices().indexOf(e.m_corners[i]);
            m_corners[i] = index >= 0 && index < m_outline->vertices().size() ? m_outline->vertices()[index] : nullptr;
        }
        // b was measured on the old board, so the shift leads from the old centre to the new one:
        // centre x 120 and W = 280 move the outline by 20.
        const QelMath::Point2d c = b.center();
        m_outline->offset(Dim(W / 2 - c.x), Dim(H / 2 - c.y));
    }
    setPreviewSplines();
    patternOutOfDate = outlineOutOfDate = applied = true;
}

Envelope::~Envelope()
{
    delete m_board;
    delete m_source;
    delete m_deformed;
    for (SmPath* s : m_sides)
        delete s;
}

// Overwrites m_board without freeing it, so call it only while there is no board, as the two
// constructors do.
void Envelope::newBoard(int width, int height)
{
    // At least one cell each way: a board without size has no maps and
    // could not be read back.
    m_board = new Board(128, std::max(width, 1), std::max(height, 1), boardThickness, Inches, QString(), false,
                        true, false, false);
    m_board->envelopeBoard = true;
}

void Envelope::setStale()
{
    patternOutOfDate = outlineOutOfDate = applied = true;
}

// -------------------------------------------------------------- record

bool Envelope::save(Fio* f) const
{
    if (!m_board || !m_board->save(f))
        return false;
    for (const Vertex* v : m_corners)
        if (!v || !v->save(f))
            return false;
    return true;
}

Envelope* Envelope::load(Fio* f, Carving* carving)
{
    auto e = std::make_unique<Envelope>();
    e->m_carving = carving;
    // A board read for nothing goes to the stream, which may still know
    // points read with it until it closes.
    auto fail = [&](const char* why) -> Envelope* {
        if (!f->hasError())
            f->setError(QStringLiteral("Envelope::load: %1").arg(QLatin1String(why)));
        if (Board* b = e->m_board) {
            // Cleared first, so that the envelope's destructor does not free the board the stream
            // now owns.
            e->m_board = nullptr;
            f->own(std::shared_ptr<void>(b, [](void* p) { delete static_cast<Board*>(p); }));
        }
        return nullptr;
    };
    // A board read here for the first time raises the tag count. If the count stays the same, the
    // stream returned a board it already knew.
    const int known = f->tagCount();
    Board* board = Board::load(f);
    if (!board)
        return fail("the envelope's board cannot be read");
    if (f->tagCount() == known)
        return fail("the envelope's board is not its own"); // read earlier: someone else's
    // Taken over only after the check above: on that failure the board belongs to someone else and
    // must be neither freed nor given to the stream.
    e->m_board = board;
    board->envelopeBoard = true;
    CarvingIterator it(board->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        if (c->name() == ENVELOPE_NAME) {
            e->m_outline = c;
            break;
        }
    if (!e->m_outline)
        return fail("the envelope's board has no outline");
    for (Vertex*& corner : e->m_corners) {
        Vertex* v = Vertex::load(f, e->m_outline);
        if (v && v->carving == e->m_outline && !v->inList)
            Vertex::holdUnlistedLinks(f, VertexList{v}); // a stray point: the stream frees it
        if (!v || v->carving != e->m_outline || !v->inList)
            return fail("a corner of the envelope cannot be read");
        corner = v;
    }
    // Set only after the last check, so that a board handed to the stream by fail() gets no
    // pointer to an envelope that is freed.
    e->m_outline->envelopeFrame = e.get();
    e->setPreviewSplines();
    return e.release();
}

// ------------------------------------------------------------- queries

bool Envelope::vertexRequired(const Vertex* v) const
{
    // Without the test for null, a null v would match a corner that is not set.
    return v && std::find(m_corners.begin(), m_corners.end(), v) != m_corners.end();
}

Rect2d Envelope::boundingBox(Carving* carving)
{
    if (!carving)
        return Rect2d();
    Dim x, y, w, h;
    carving->dimensions(&x, &y, &w, &h);
    return Rect2d(x.value(), y.value(), w.value(), h.value());
}

double Envelope::sample(SmPath* side, double t, bool wantX) const
{
    const long n = side ? side->sampleCount() : 0;
    if (n == 0)
        throw ModifierError(wantX ? QStringLiteral("Envelope::getX(): invalid SmPath")
                                  : QStringLiteral("Envelope::getY(): invalid SmPath"));
    // t counts along the samples, not along the length, and picks the nearest one: with 101
    // samples t = 0.504 gives sample 50. Values outside 0 to 1 give the first or last sample.
    const long i = std::clamp<long>(roundHalfAway((n - 1) * t), 0, n - 1);
    double x = 0, y = 0;
    side->getPoint(i, x, y);
    return wantX ? x : y;
}

double Envelope::getX(SmPath* side, double t) const
{
    return sample(side, t, true);
}

double Envelope::getY(SmPath* side, double t) const
{
    return sample(side, t, false);
}

// Adds to the point's place in the source rectangle how far the sides lie from the placed
// rectangle, weighted by nearness. The left and right sides shift x, the top and bottom sides
// shift y. Take a source 100 x 60 placed at (50, 30) whose bottom right corner went from x 150 to
// 190: the middle point has u = v = 0.5, the right side there is at 170, 20 further out, so x = 50
// + 0.5 * 20 = 60.
MPoint Envelope::transform(const MPoint& p) const
{
    const Rect2d& S = m_sourceRect;
    const Rect2d& P = m_placedRect;
    const double sw = S.right - S.left, sh = S.bottom - S.top;
    // A source without width (or height) maps onto its left (top) edge.
    const double u = sw > 0 ? std::clamp((p.x - S.left) / sw, 0.0, 1.0) : 0.0;
    const double v = sh > 0 ? std::clamp((p.y - S.top) / sh, 0.0, 1.0) : 0.0;
    const double x = u * sw + (1 - u) * (getX(m_sides[S14], v) - P.left) + u * (getX(m_sides[S23], v) - P.right);
    const double y = v * sh + (1 - v) * (getY(m_sides[S12], u) - P.top) + v * (getY(m_sides[S43], u) - P.bottom);
    return MPoint(x, y, 0);
}

MVector Envelope::originToCorner() const
{
    const Pattern::Data* d = m_carving ? m_carving->pattern.data : nullptr;
    const MPoint o = d && d->splines ? MPoint(m_sourceRect.left, m_sourceRect.top, 0) : MPoint(0, 0, 0);
    const MPoint t = transform(o);
    const Vertex* c1 = m_corners[0];
    return MVector(c1->x().value() - t.x, c1->y().value() - t.y, 0 - t.z);
}

// ----------------------------------------------------------- computing

void Envelope::setPreviewSplines()
{
    delete m_source;
    m_source = nullptr;
    const Pattern::Data* d = m_carving ? m_carving->pattern.data : nullptr;
    if (d && d->splines)
        m_source = new SplineData(*d->splines);
    else
        m_source = m_carving ? tracedOutline(m_carving->pattern) : new SplineData;
}

void Envelope::placeRectangle(const Rect2d& source)
{
    m_sourceRect = source;
    const double cx = m_board ? m_board->faceWidth(TopFace) * 0.5 : 0;
    const double cy = m_board ? m_board->faceHeight(TopFace) * 0.5 : 0;
    const QelMath::Point2d c = source.center();
    m_placedRect = source.translated(QelMath::Vector2d(cx - c.x, cy - c.y));
}

void Envelope::updateTransformData()
{
    auto run = [this](int which, Vertex* from, Vertex* to, bool reversed) {
        SmPath* s = m_sides[size_t(which)];
        // Emptied before anything else: a side whose outline or corner is missing ends up without
        // samples and makes transform() throw instead of bending along a former shape.
        s->clear();
        s->samples.clear();
        if (m_outline && from && to) {
            outlineRun(*s, m_outline, from, to);
            if (reversed)
                s->reverse();
            s->evaluate(1);
        }
    };
    // The outline runs round the shape, but transform() needs opposite sides to run the same way:
    // top and bottom from left to right, left and right from top to bottom. The bottom and left
    // runs are therefore reversed.
    run(S12, m_corners[0], m_corners[1], false);
    run(S23, m_corners[1], m_corners[2], false);
    run(S43, m_corners[2], m_corners[3], true);
    run(S14, m_corners[3], m_corners[0], true);
    placeRectangle(m_source ? m_source->getBoundingBox() : Rect2d());
}

SplineData* Envelope::getDeformedSplines()
{
    if (!outlineOutOfDate && m_deformed)
        return m_deformed;
    delete m_deformed;
    m_deformed = nullptr;
    setPreviewSplines();
    updateTransformData();
    auto out = std::make_unique<SplineData>();
    for (const VSplineBase* s : *m_source->splines()) {
        switch (s->order()) {
        case 0:
            out->append(new VSpacerSpline);
            break;
        case 1:
            // Only the end points are mapped, so a straight segment stays straight even where the
            // side next to it curves.
            out->append(new VLinearSpline(transform(s->start), transform(s->end)));
            break;
        case 2: {
            auto* q = static_cast<const VQuadraticSpline*>(s);
            out->append(new VQuadraticSpline(transform(q->start), transform(q->control), transform(q->end)));
            break;
        }
        case 3: {
            auto* c = static_cast<const VCubicSpline*>(s);
            out->append(new VCubicSpline(
                transform(c->start), transform(c->control1), transform(c->control2), transform(c->end)));
            break;
        }
        case 4:
            out->append(new VMarkerSpline(transform(s->start), transform(s->end)));
            break;
        default:
            throw ModifierError(QStringLiteral("Unhandled spline type: %1").arg(s->order()));
        }
    }
    // Stored only when every segment went through. After a throw m_deformed is null, so the next
    // call starts over.
    m_deformed = out.release();
    outlineOutOfDate = false;
    return m_deformed;
}

Pattern Envelope::pattern()
{
    if (patternOutOfDate)
        updatePattern();
    return m_pattern;
}

void Envelope::updatePattern()
{
    // Needed for a relief too, though its splines go unused there: this call sees to it that the
    // sides rasterPattern() maps with are sampled.
    SplineData* d = getDeformedSplines();
    if (!d || !m_carving)
        return;
    m_pattern = Pattern(m_carving->pattern, true);
    const Pattern::Data* pd = m_pattern.data;
    if (pd && pd->splines) {
        const SplineData* v = pd->splines;
        auto n = std::make_unique<SplineData>(*d);
        n->setTransform(v->transform());
        n->setDirty();
        // The mapped outline lies relative to the envelope's frame. The shift puts its centre on
        // the carving's: for a carving of 100 x 60 at (40, 50) that is (90, 80).
        const QelMath::Point2d from = n->getBoundingBox().center();
        const QelMath::Point2d to = boundingBox(m_carving).center();
        QelMath::Transform3d t = n->transform();
        t.translate(MVector(to.x - from.x, to.y - from.y, 0));
        n->setTransform(t);
        if (pd->renderMode == Pattern::Centerline)
            n->setCenterline(1);
        if (n->bit() != v->bit()) {
            n->setBit(v->bit());
            n->setDirty();
        }
        m_pattern.setVdata(n.release());
        patternOutOfDate = false;
        return;
    }
    rasterPattern();
    patternOutOfDate = false;
}

void Envelope::rasterPattern()
{
    const Pattern source = m_pattern;
    const Pattern::Data* pd = source.data;
    const int w = pd && pd->heights ? pd->w : 0, h = pd && pd->heights ? pd->h : 0;
    // The rectangle set from the traced outline may be smaller than the map, so it is placed again
    // from the map's full size. sourceRect() changes with it.
    placeRectangle(Rect2d(0, 0, w, h));

    std::vector<MPoint> grid(size_t(w) * size_t(h));
    MPoint o = transform(MPoint(0, 0, 0));
    // Starts at a mapped point and not at (0, 0), which may lie outside the bent shape and would
    // widen the box.
    Rect2d B(o.x, o.y, 0, 0);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const MPoint g = transform(MPoint(j, i, 0));
            grid[size_t(i) * size_t(w) + size_t(j)] = g;
            B |= QelMath::Point2d(g.x, g.y);
        }
    for (MPoint& g : grid) {
        g.x -= B.left;
        g.y -= B.top;
    }
    const int W = std::max(0, roundHalfAway(B.right - B.left));
    const int H = std::max(0, roundHalfAway(B.bottom - B.top));
    std::vector<uint16_t> out(size_t(W) * size_t(H), 0);
    auto src = [&](int i, int j) { return double(pd->heights[size_t(i) * size_t(w) + size_t(j)]); };
    auto at = [&](int i, int j) -> const MPoint& { return grid[size_t(i) * size_t(w) + size_t(j)]; };
    // Each patch lies between four neighbouring grid points and is filled as an upright box from
    // l.x to c.x and a.y to c.y, even when it is slanted. The pass below closes narrow gaps.
    for (int i = 1; i < h; ++i)
        for (int j = 1; j < w; ++j) {
            const MPoint& c = at(i, j);
            const MPoint& l = at(i, j - 1);
            const MPoint& a = at(i - 1, j);
            const double hc = src(i, j), hl = src(i, j - 1), ha = src(i - 1, j), hd = src(i - 1, j - 1);
            // The ranges are half open, so patches that meet at an edge share no row: y from 4 to
            // 6 fills rows 4 and 5. A patch that is flat or folded over gets no rows or no
            // columns, so the divisors c.y - a.y and c.x - l.x are above zero wherever they are
            // used.
            const int r0 = std::max(0, ceilNear(a.y)), r1 = std::min(H, ceilNear(c.y));
            const int q0 = std::max(0, ceilNear(l.x)), q1 = std::min(W, ceilNear(c.x));
            for (int r = r0; r < r1; ++r) {
                const double S = (r - a.y) / (c.y - a.y);
                for (int q = q0; q < q1; ++q) {
                    const double R = (q - l.x) / (c.x - l.x);
                    const double v = hd * (1 - R) * (1 - S) + ha * R * (1 - S) + hl * (1 - R) * S + hc * R * S;
                    // Blends the four corner heights by nearness. R and S can fall slightly below
                    // 0 through ceilNear(), and the clamp keeps the value in the range the cast
                    // needs.
                    out[size_t(r) * size_t(W) + size_t(q)] = uint16_t(std::clamp(v, 0.0, 65535.0));
                }
            }
        }
    // One pass of hole filling, reading the unfilled map.
    std::vector<uint16_t> filled = out;
    for (int r = 0; r < H; ++r)
        for (int q = 0; q < W; ++q) {
            if (out[size_t(r) * size_t(W) + size_t(q)])
                continue;
            // The mean of the non-zero neighbours left, right, above and below: 1000, 1000 and
            // 1600 give 1200. With no such neighbour the cell stays 0.
            int sum = 0, count = 0;
            auto take = [&](int rr, int qq) {
                if (rr < 0 || qq < 0 || rr >= H || qq >= W)
                    return;
                const int v = out[size_t(rr) * size_t(W) + size_t(qq)];
                if (v) {
                    sum += v;
                    ++count;
                }
            };
            take(r, q - 1);
            take(r, q + 1);
            take(r - 1, q);
            take(r + 1, q);
            if (count)
                filled[size_t(r) * size_t(W) + size_t(q)] = uint16_t(sum / count);
        }
    Pattern result(source.name, W, H, filled.data());
    if (result.data) {
        result.data->fix(false, 0);
        // The bent relief lies on the board the way its source did.
        if (pd)
            result.data->conform = pd->conform;
    }
    result.setRise(pd ? pd->rise : 0.25f);
    m_pattern = result;
}

// ------------------------------------------------------- reset, preview

void Envelope::reset()
{
    if (!m_board || !m_outline || !m_source)
        return;
    const Rect2d b = m_source->getBoundingBox();
    const int W = roundHalfAway(2 * b.width()), H = roundHalfAway(2 * b.height());
    Undo* undo = m_board->undoStack();
    if (undo)
        undo->checkPoint(QStringLiteral("Reset"));
    m_board->resize(m_board->measureSystem, 128, W, H, boardThickness, true);
    // A copy of the list, because remove() changes the outline's own list during the loop.
    const VertexList vertices = m_outline->vertices();
    for (Vertex* v : vertices) {
        // Constraints and centres go from all vertices before one is removed or moved, so that
        // none of them still ties a corner.
        v->removeConstraints(true);
        if (v->hasCenter())
            v->clrCenter(true);
    }
    for (Vertex* v : vertices) {
        if (vertexRequired(v)) {
            v->_setForm(Vertex::FLine, true);
            v->_setIntersect(Vertex::ICorner, true);
        } else {
            v->remove(true, false, false);
        }
    }
    m_outline->updateVertices(true);
    const int xs[4] = {W / 4, 3 * W / 4, 3 * W / 4, W / 4};
    const int ys[4] = {H / 4, H / 4, 3 * H / 4, 3 * H / 4};
    for (size_t i = 0; i < m_corners.size(); ++i)
        if (m_corners[i])
            m_corners[i]->moveTo(Dim(xs[i]), Dim(ys[i]), SolveQuick, undo);
    patternOutOfDate = true;
}

void Envelope::genPreview()
{
    if (!m_board || !m_outline)
        return;
    // Collected first and removed afterwards, so the iterator does not walk a list that is
    // changing. Every top face carving but the outline counts as an earlier preview.
    QList<Carving*> others;
    CarvingIterator it(m_board->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        if (c != m_outline)
            others.append(c);
    for (Carving* c : others)
        c->remove(false);
    const Pattern p = pattern();
    int x = 0, y = 0;
    m_outline->dimensions(&x, &y, nullptr, nullptr);
    const int w = p.data ? p.data->w : 0, h = p.data ? p.data->h : 0;
    new Carving(m_board, TopFace, p, Dim(x), Dim(y), Dim(w), Dim(h), Dim(0));
    m_board->forceRender = true;
    m_board->render();
}
