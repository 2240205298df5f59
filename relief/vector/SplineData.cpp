/*
 * Holds outlines as lists of segments, told apart by order(): 0 spacer, 1 line, 2 quadratic, 3
 * cubic, 4 marker. SplineData objects can share a reference-counted SplineList while carrying
 * their own transform, so scaling or rotating leaves the points untouched. Drawing and bounds go
 * through update, which rebuilds a cached PointPath after a setter has marked it dirty.
 * pathTransformed makes new segments laid along a row of points and keeps the unbent list as the
 * source for later bends. The save and load pairs must agree field by field, and tags let a shared
 * list be written once.
 */
#include "relief/vector/SplineData.h"

#include "foundation/draw/DrawSink.h"

#include "bits/Bit.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "relief/paths/Path.h"
#include "relief/paths/PointPath.h"

#include <cmath>

using QelMath::Point2d;
using MPoint = QelMath::Point3d;
using QelMath::Rect2d;
using QelMath::Transform3d;
using MVector = QelMath::Vector3d;

namespace {

// The bytes a segment takes at least: its order and six one-digit reals.
const qint64 minSegmentBytes = 4 + 6 * 3;

// What a segment adds to its list's size, whatever its kind.
const int segmentSize = 52;

bool writePoint(Fio* f, const MPoint& p)
{
    return f->writeFloat(p.x) && f->writeFloat(p.y) && f->writeFloat(p.z);
}

bool readPoint(Fio* f, MPoint& p)
{
    return f->readFloat(p.x) && f->readFloat(p.y) && f->readFloat(p.z);
}

} // namespace

// ---- segments ----

bool VSplineBase::save(Fio* f) const
{
    // The order goes first because VSplineFactory::load picks the type by it. Both ends follow for
    // all kinds, spacers included, and subclasses append their control points.
    return f->writeInt(order()) && writePoint(f, start) && writePoint(f, end);
}

bool VQuadraticSpline::save(Fio* f) const
{
    return VSplineBase::save(f) && writePoint(f, control);
}

bool VCubicSpline::save(Fio* f) const
{
    return VSplineBase::save(f) && writePoint(f, control1) && writePoint(f, control2);
}

// Returns a new segment that the caller owns, or null on a failed read or an order outside 0 to 4.
// Both ends are read before the controls, as saved, while the constructors take the points in
// curve order. Nothing is allocated until the reads have succeeded.
VSplineBase* VSplineFactory::load(Fio* f)
{
    int order;
    if (!f->readInt(order))
        return nullptr;
    if (order < 0 || order > 4) {
        f->setError(QString::fromLatin1(badMagic));
        return nullptr;
    }
    MPoint s, e, c1, c2;
    if (!readPoint(f, s) || !readPoint(f, e))
        return nullptr;
    switch (order) {
    case 0:
        return new VSpacerSpline;
    case 1:
        return new VLinearSpline(s, e);
    case 2:
        if (!readPoint(f, c1))
            return nullptr;
        return new VQuadraticSpline(s, c1, e);
    case 3:
        if (!readPoint(f, c1) || !readPoint(f, c2))
            return nullptr;
        return new VCubicSpline(s, c1, c2, e);
    default:
        return new VMarkerSpline(s, e);
    }
}

// ---- SplineList ----

SplineList::~SplineList()
{
    if (m_owning)
        for (VSplineBase* s : m_items)
            delete s;
}

// Drops one reference and deletes the list when none is left. Null is accepted, which an absent
// source list needs.
void SplineList::release(SplineList* list)
{
    if (list && list->deRef() < 1)
        delete list;
}

bool SplineList::save(Fio* f) const
{
    bool written = false;
    if (!f->writeMagic(Magic::SplineList, MagicVersion::SplineList) ||
        !f->writeTag(Magic::SplineList, this, written))
        return false;
    // The list is in the file already: its tag alone stands for it, and load returns the shared
    // list instead of a second copy.
    if (written)
        return true;
    if (!f->writeInt(count()))
        return false;
    for (const VSplineBase* s : m_items)
        if (!s->save(f))
            return false;
    return true;
}

SplineList* SplineList::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::SplineList, MagicVersion::SplineList))
        return nullptr;
    void* known = nullptr;
    if (!f->readTag(Magic::SplineList, known))
        return nullptr;
    if (known) {
        auto* list = static_cast<SplineList*>(known);
        // The new holder will release the list like the others, so it needs a reference of its
        // own.
        list->addRef();
        return list;
    }
    int n;
    if (!f->readInt(n))
        return nullptr;
    // Checks the count against the least size of a segment, 4 + 6 * 3 = 22 bytes, before the loop
    // runs.
    if (!f->checkCount(n, minSegmentBytes))
        return nullptr;
    std::unique_ptr<SplineList> list(new SplineList);
    for (int i = 0; i < n; ++i) {
        VSplineBase* s = VSplineFactory::load(f);
        if (!s)
            return nullptr;
        list->append(s);
        list->addSize(segmentSize);
    }
    int id;
    if (!f->setTag(Magic::SplineList, list.get(), id))
        return nullptr;
    return list.release();
}

// ---- SplineData: construction and copies ----

SplineData::SplineData() : m_splines(new SplineList) {}

// Shares the caller's list, which must not be null, and takes its own reference. A list made with
// new already counts its maker, so constructors that create one add none.
SplineData::SplineData(SplineList* list) : m_splines(list)
{
    m_splines->addRef();
}

// Turns a path into a chain of lines at z = 0: points (0,0), (5,0), (5,5) give two segments. An
// empty path or a single point gives none, and consecutive paths are not joined.
SplineData::SplineData(const PathList& paths) : m_splines(new SplineList)
{
    for (int i = 0; i < paths.count(); ++i) {
        PathIterator it(paths.at(i));
        double x0, y0, x1, y1;
        if (!it.first(x0, y0))
            continue;
        while (it.next(x1, y1)) {
            m_splines->append(new VLinearSpline(MPoint(x0, y0, 0), MPoint(x1, y1, 0)));
            x0 = x1;
            y0 = y1;
        }
    }
}

// Copies share the segment lists, so a segment appended through one is in the other's list too.
// The cached path is not copied; the copy builds its own.
SplineData::SplineData(const SplineData& o)
    : m_splines(o.m_splines), m_sourceSplines(o.m_sourceSplines), m_transform(o.m_transform),
      m_centerline(o.m_centerline), m_bit(o.m_bit), m_bendGlyphs(o.m_bendGlyphs)
{
    m_splines->addRef();
    if (m_sourceSplines)
        m_sourceSplines->addRef();
}

SplineData::~SplineData()
{
    SplineList::release(m_splines);
    SplineList::release(m_sourceSplines);
}

// With a null t the points are copied unchanged. The casts rely on order() naming the real type;
// qFatal ends the program on another value, so no return follows the switch.
VSplineBase* SplineData::copySegment(const VSplineBase* s, const Transform3d* t)
{
    auto map = [&](const MPoint& p) { return t ? t->mapped(p) : p; };
    switch (s->order()) {
    case 0:
        return new VSpacerSpline;
    case 1:
        return new VLinearSpline(map(s->start), map(s->end));
    case 2: {
        const auto* q = static_cast<const VQuadraticSpline*>(s);
        return new VQuadraticSpline(map(q->start), map(q->control), map(q->end));
    }
    case 3: {
        const auto* c = static_cast<const VCubicSpline*>(s);
        return new VCubicSpline(map(c->start), map(c->control1), map(c->control2), map(c->end));
    }
    case 4:
        return new VMarkerSpline(map(s->start), map(s->end));
    default:
        qFatal("unknown spline type");
    }
}

// Starts from a shallow copy to take over the settings, then gives back the shared list and fills
// one of its own. The transform is carried along unapplied, and a source list stays shared.
SplineData SplineData::deepCopy() const
{
    SplineData copy(*this);
    SplineList::release(copy.m_splines);
    copy.m_splines = new SplineList;
    for (const VSplineBase* s : *m_splines)
        copy.m_splines->append(copySegment(s, nullptr));
    return copy;
}

SplineData SplineData::deepCopyWithTransform() const
{
    SplineData copy(*this);
    SplineList::release(copy.m_splines);
    copy.m_splines = new SplineList;
    for (const VSplineBase* s : *m_splines)
        copy.m_splines->append(copySegment(s, &m_transform));
    // The points now contain the transform, so it is reset or it would apply twice: a shift by
    // (10,0,0) has already turned (1,2,0) into (11,2,0).
    copy.m_transform = Transform3d();
    return copy;
}

// Shares the segments and replaces the transform by t instead of combining the two; rotated,
// scaled and the like therefore start from m_transform. Centerline, bit and source list are not
// carried over.
SplineData SplineData::withTransform(const Transform3d& t) const
{
    SplineData result(m_splines);
    result.m_transform = t;
    return result;
}

SplineData SplineData::rotated(double angle) const
{
    Transform3d t = m_transform;
    t.rotate(QelMath::Quaternion(MVector(0, 0, 1), angle));
    return withTransform(t);
}

SplineData SplineData::flipped(bool inX, bool inY) const
{
    Transform3d t = m_transform;
    t.scale(MVector(inX ? -1 : 1, inY ? -1 : 1, 1));
    return withTransform(t);
}

SplineData SplineData::scaled(double s) const
{
    return scaled(s, s, s);
}

SplineData SplineData::scaled(double sx, double sy, double sz) const
{
    Transform3d t = m_transform;
    t.scale(MVector(sx, sy, sz));
    return withTransform(t);
}

SplineData SplineData::translated(const MVector& v) const
{
    Transform3d t = m_transform;
    t.translate(v);
    return withTransform(t);
}

// The segment joins the list shared with copies. The cached path is not marked dirty, so append
// before the first draw or getBoundingBox.
void SplineData::append(VSplineBase* segment)
{
    m_splines->append(segment);
    m_splines->addSize(segmentSize);
}

// Lists are compared by address, so a deepCopy differs from its original even with equal segments.
bool SplineData::operator==(const SplineData& o) const
{
    return m_splines == o.m_splines && m_sourceSplines == o.m_sourceSplines &&
           m_transform == o.m_transform && m_pointPath == o.m_pointPath &&
           m_centerline == o.m_centerline && m_bit == o.m_bit && m_bendGlyphs == o.m_bendGlyphs;
}

void SplineData::setTransform(const Transform3d& t)
{
    m_transform = t;
    m_dirty = true;
}

void SplineData::setCenterline(int c)
{
    m_centerline = c;
    m_dirty = true;
}

void SplineData::setBit(Bit* b)
{
    m_bit = b;
    m_dirty = true;
}

// ---- using an outline ----

void SplineData::update() const
{
    // draw and getBoundingBox call this first; it returns at once while nothing has changed.
    // Centerline value 1 builds the path with the bit, other values give the plain outline.
    if (!m_dirty)
        return;
    m_pointPath.reset();
    m_pointPath.reset(m_centerline == 1 ? PointPath::makeCenterline(this, m_bit) : new PointPath(this));
    m_hasMarkers = false;
    m_markerBounds = Rect2d();
    for (const VSplineBase* s : *m_splines) {
        if (s->order() != 4)
            continue;
        // Corner and size, not two corners: a marker from (4,1) to (1,3) gives x 1, y 1, width 3,
        // height 2.
        const Rect2d box(std::min(s->start.x, s->end.x), std::min(s->start.y, s->end.y),
                         std::fabs(s->end.x - s->start.x), std::fabs(s->end.y - s->start.y));
        if (m_hasMarkers)
            m_markerBounds |= box;
        else
            m_markerBounds = box;
        m_hasMarkers = true;
    }
    m_dirty = false;
}

Rect2d SplineData::getBoundingBox() const
{
    update();
    // The path's box has the transform in it already, while the marker bounds are in segment
    // coordinates and are mapped before being joined.
    Rect2d box = m_pointPath->boundingBox();
    if (m_hasMarkers) {
        const MPoint a = m_transform.mapped(MPoint(m_markerBounds.left, m_markerBounds.top, 0));
        const MPoint b = m_transform.mapped(MPoint(m_markerBounds.right, m_markerBounds.bottom, 0));
        box |= Rect2d(Point2d(a.x, a.y), Point2d(b.x, b.y));
    }
    return box;
}

void SplineData::draw(DrawSink& sink) const
{
    update();
    for (const auto& line : m_pointPath->polylines()) {
        // One strip per polyline, so separate contours are not connected.
        sink.beginStrip();
        for (const Point2d& p : line)
            sink.vertex(float(p.x), float(p.y), 0.0);
        sink.endStrip();
    }
}

// ---- bending along a path ----

MPoint SplineData::transformPoint(const QList<Point2d>& P, const Rect2d& B, const MPoint& p, double u)
{
    // Places p on the path P, whose points count as one unit apart. u picks the path point; the
    // rest of p.x runs along the tangent there and p.y along the normal. With 101 points from
    // (0,0) to (100,0) and an outline 200 wide from 0, c is 0.5, and p (50,10) with u 50 takes
    // point 25 and lands on (25,5).
    if (P.isEmpty())
        return p;
    const int n = int(P.size()) - 1;
    const double W = B.width();
    // Shrinks an outline wider than the path; a narrower one keeps its size.
    const double c = W > n ? n / W : 1.0;
    double fi = std::trunc((u - B.left) * c);
    // A parameter left of the outline (or not a number) takes the first point.
    if (!(fi >= 0))
        fi = 0;
    // Clamped as a double, since converting a value beyond int's range would be undefined.
    const int i = int(std::min<double>(fi, n));
    const Point2d& a = P[std::min(i + 1, n)];
    const Point2d& b = P[std::max(i - 1, 0)];
    // The direction is that of the line between the two neighbours, or between a path end and its
    // one neighbour. With a single point both differences are 0 and atan2 gives 0.
    const double theta = (i == 0 && n > 0)   ? std::atan2(P[1].y - P[0].y, P[1].x - P[0].x)
                         : (i == n && n > 0) ? std::atan2(P[n].y - P[n - 1].y, P[n].x - P[n - 1].x)
                                             : std::atan2(a.y - b.y, a.x - b.x);
    const double m = (p.x - u) * c;
    const double ct = std::cos(theta), st = std::sin(theta);
    return MPoint(P[i].x + m * ct - c * p.y * st, P[i].y + m * st + c * p.y * ct, p.z);
}

SplineData SplineData::pathTransformed(const QList<Point2d>& P, int alignment) const
{
    // Bends start from the unbent source when there is one, so repeated bending does not build on
    // an earlier result.
    SplineList* source = m_sourceSplines ? m_sourceSplines : m_splines;
    const Rect2d B = SplineData(source).getBoundingBox();
    const double L = B.left, W = B.width();

    SplineData result(*this);
    SplineList::release(result.m_splines);
    SplineList::release(result.m_sourceSplines);
    result.m_splines = new SplineList;
    result.m_sourceSplines = source;
    source->addRef();

    std::vector<double> means;
    // When glyphs stay rigid, finds a mean x per glyph over end and control points, with spacers
    // dividing the glyphs. Lines from x 0 to 10 and 10 to 10 give 30 / 4 = 7.5, the joint counting
    // twice. A glyph without points gives 0.
    if (!m_bendGlyphs) {
        double sum = 0;
        int count = 0;
        for (const VSplineBase* s : *source) {
            switch (s->order()) {
            case 0:
                means.push_back(count ? sum / count : 0);
                sum = 0;
                count = 0;
                break;
            case 1:
                sum += s->start.x + s->end.x;
                count += 2;
                break;
            case 2:
                sum += s->start.x + s->end.x + static_cast<const VQuadraticSpline*>(s)->control.x;
                count += 3;
                break;
            case 3: {
                const auto* c = static_cast<const VCubicSpline*>(s);
                sum += c->start.x + c->end.x + c->control1.x + c->control2.x;
                count += 4;
                break;
            }
            case 4:
                break;
            default:
                qFatal("Unhandled spline type");
            }
        }
        // The last glyph has no spacer after it. This push also keeps means from being empty, so
        // size() - 1 below cannot wrap.
        means.push_back(count ? sum / count : 0);
    }

    // Moves a shorter outline along the path: 100 points and width 60 leave 40, so alignment 2
    // shifts by 40, 68 by 20 and others by 0.
    double shift = 0;
    const double points = double(P.size());
    if (points > W) {
        const double surplus = points - W;
        shift = alignment == 2 ? surplus : alignment == 68 ? surplus / 2 : 0;
    }

    size_t glyph = 0;
    auto bend = [&](const MPoint& p) {
        // When glyphs bend, a point's own x is the parameter. Otherwise a whole glyph shares one
        // parameter and hence one angle, and so keeps its shape. means is empty in the first case
        // and is not read.
        const double u = m_bendGlyphs ? p.x + shift : means[std::min(glyph, means.size() - 1)] + L + shift;
        return transformPoint(P, B, MPoint(p.x + shift, p.y, p.z), u);
    };
    for (const VSplineBase* s : *source) {
        switch (s->order()) {
        case 0:
            result.m_splines->append(new VSpacerSpline);
            // Counts spacers as the first pass did, so glyph stays in step with means.
            ++glyph;
            break;
        case 1:
            result.m_splines->append(new VLinearSpline(bend(s->start), bend(s->end)));
            break;
        case 2: {
            const auto* q = static_cast<const VQuadraticSpline*>(s);
            result.m_splines->append(new VQuadraticSpline(bend(q->start), bend(q->control), bend(q->end)));
            break;
        }
        case 3: {
            const auto* c = static_cast<const VCubicSpline*>(s);
            result.m_splines->append(
                new VCubicSpline(bend(c->start), bend(c->control1), bend(c->control2), bend(c->end)));
            break;
        }
        case 4:
            result.m_splines->append(new VMarkerSpline(bend(s->start), bend(s->end)));
            break;
        default:
            qFatal("Unhandled spline type: %d", s->order());
        }
    }
    return result;
}

// ---- records ----

bool SplineData::save(Fio* f) const
{
    bool written = false;
    if (!f->writeMagic(Magic::SplineData, MagicVersion::SplineData) ||
        !f->writeTag(Magic::SplineData, this, written))
        return false;
    if (written)
        return true;
    if (!f->writeInt(m_centerline) || !f->writeInt(m_bit ? 1 : 0))
        return false;
    if (m_bit && !m_bit->save(f))
        return false;
    if (!f->writeInt(m_bendGlyphs ? 1 : 0))
        return false;
    // Sixteen reals in the order load expects: the matrix by rows, the quaternion from w, then the
    // translation.
    const auto& m = m_transform.matrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!f->writeFloat(m.at(r, c)))
                return false;
    const auto& q = m_transform.rotation();
    const auto& t = m_transform.translation();
    if (!f->writeFloat(q.w) || !f->writeFloat(q.x) || !f->writeFloat(q.y) || !f->writeFloat(q.z) ||
        !f->writeFloat(t.x) || !f->writeFloat(t.y) || !f->writeFloat(t.z))
        return false;
    if (!m_splines->save(f) || !f->writeInt(m_sourceSplines ? 1 : 0))
        return false;
    return !m_sourceSplines || m_sourceSplines->save(f);
}

// wasKnown tells the caller that the object returned was loaded earlier under the same tag, so
// there is no new object to own.
SplineData* SplineData::load(Fio* f, bool* wasKnown)
{
    if (wasKnown)
        *wasKnown = false;
    const unsigned short version = f->readVerifyMagic(Magic::SplineData, MagicVersion::SplineData);
    if (!version)
        return nullptr;
    void* known = nullptr;
    if (!f->readTag(Magic::SplineData, known))
        return nullptr;
    if (known) {
        if (wasKnown)
            *wasKnown = true;
        return static_cast<SplineData*>(known);
    }

    std::unique_ptr<SplineData> sd(new SplineData);
    int id;
    if (!f->setTag(Magic::SplineData, sd.get(), id))
        return nullptr;
    int hasBit;
    if (!f->readInt(sd->m_centerline) || !f->readInt(hasBit))
        return nullptr;
    if (hasBit) {
        sd->m_bit = Bit::load(f);
        if (!sd->m_bit)
            return nullptr;
    }
    if (version >= 2) {
        int bend;
        if (!f->readInt(bend))
            return nullptr;
        sd->m_bendGlyphs = bend != 0;
    } else {
        // Version 1 records hold no such flag and count as bending the glyphs.
        sd->m_bendGlyphs = true;
    }
    double v[16];
    for (double& d : v)
        if (!f->readFloat(d))
            return nullptr;
    Transform3d t;
    t.setMatrix(QelMath::Transform3dMatrix(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
    t.setRotation(QelMath::Quaternion(v[9], v[10], v[11], v[12]));
    t.setTranslation(v[13], v[14], v[15]);
    sd->m_transform = t;

    SplineList* list = SplineList::load(f);
    if (!list)
        return nullptr;
    // The default constructor made an empty list, which must be given back before it is replaced.
    SplineList::release(sd->m_splines);
    sd->m_splines = list;
    if (version >= 2) {
        int hasSource;
        if (!f->readInt(hasSource))
            return nullptr;
        if (hasSource) {
            sd->m_sourceSplines = SplineList::load(f);
            if (!sd->m_sourceSplines)
                return nullptr;
        }
    }
    return sd.release();
}

// ---- kinds ----

VLinearSpline* SplineData::asLinearSpline(VSplineBase* s)
{
    // Null or a segment of another order gives null, so a caller can test and cast in one step.
    // The static cast rests on order() naming the real type, as do the four methods below.
    return s && s->order() == 1 ? static_cast<VLinearSpline*>(s) : nullptr;
}

VQuadraticSpline* SplineData::asQuadraticSpline(VSplineBase* s)
{
    return s && s->order() == 2 ? static_cast<VQuadraticSpline*>(s) : nullptr;
}

VCubicSpline* SplineData::asCubicSpline(VSplineBase* s)
{
    return s && s->order() == 3 ? static_cast<VCubicSpline*>(s) : nullptr;
}

VMarkerSpline* SplineData::asMarkerSpline(VSplineBase* s)
{
    return s && s->order() == 4 ? static_cast<VMarkerSpline*>(s) : nullptr;
}

VSpacerSpline* SplineData::asSpacerSpline(VSplineBase* s)
{
    return s && s->order() == 0 ? static_cast<VSpacerSpline*>(s) : nullptr;
}
