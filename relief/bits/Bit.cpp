/*
 * Turns cutting bits into footprints: grids of shorts, or single rows for edge bits, that give the
 * height of the cutter's surface above its tip in cells, where 1 is the tip level and 0 lies
 * outside the cutter. getData builds these on demand, and the width, depth and drawing methods
 * read their answers from them. Every Bit joins a process-wide list when constructed and leaves it
 * when destroyed. Loading searches that list, so equal bits from different records end up as one
 * shared object. The list has one mutex, and each bit has another for its footprints and
 * thumbnail.
 */
#include "relief/bits/Bit.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/runtime/Notice.h"
#include "foundation/runtime/VectorState.h"
#include "relief/bits/StandardBits.h"

#include <QColor>
#include <QPainter>
#include <QThread>
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>

Prefs prefs;

namespace {

// The list of every bit; a loading thread may add to it while the GUI thread
// reads it, so it is only touched under this lock.
QMutex& listMutex()
{
    static QMutex m;
    return m;
}

std::vector<Bit*>& bitList()
{
    // Never destroyed: bits live until the process ends, and a list torn
    // down by static destruction would leave them unreachable.
    static auto* list = new std::vector<Bit*>;
    return *list;
}

void joinList(Bit* b)
{
    QMutexLocker lock(&listMutex());
    bitList().push_back(b);
}

// The bits whose records this thread is reading, outermost first. Until its
// record ends a bit may still be discarded (a match replaces it), so none of
// them may become the target of another record's tag.
std::vector<const Bit*>& underLoad()
{
    // One list per thread, so nested loads on one thread see each other while a load on another
    // thread keeps its own stack.
    thread_local std::vector<const Bit*> list;
    return list;
}

// Pushes and pops in strict pairs, which keeps the list a stack through the recursive loading of
// composite members, on every early return too.
struct LoadScope
{
    explicit LoadScope(const Bit* b) { underLoad().push_back(b); }
    ~LoadScope() { underLoad().pop_back(); }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;
};

bool isUnderLoad(const Bit* b)
{
    const auto& l = underLoad();
    return std::find(l.begin(), l.end(), b) != l.end();
}

void leaveList(Bit* b)
{
    QMutexLocker lock(&listMutex());
    auto& l = bitList();
    l.erase(std::remove(l.begin(), l.end(), b), l.end());
}

// v as a footprint value: out-of-range heights (a near-flat cone, a huge
// factor) stop at the largest value instead of wrapping.
inline short clampShort(double v)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up at
    // the largest value instead of reaching the cast.
    if (!(v < 32767.0))
        return 32767;
    if (!(v > -32768.0))
        return -32768;
    return short(v);
}

// 1 + the tip height h (cells) times the height factor, rounded.
inline short q(double h, float f)
{
    // The added 1 keeps the tip itself, height 0, apart from the 0 that marks a cell outside the
    // bit. A height of 3.2 with factor 1 gives trunc(3.7) + 1 = 4.
    return clampShort(std::trunc(h * f + 0.5) + 1);
}

// Footprints kept per bit: the most recently used ones, and as many retired
// ones that a reader on another thread may still be walking.
constexpr size_t maxLiveFootprints = 8;
constexpr size_t maxRetiredFootprints = 8;

// Loaded bits may sit inside composites (and those inside outlines and
// patterns); real composites hold plain bits, so a deep chain is damage.
constexpr int maxBitNesting = 8;

// Sizes and angles a loaded bit may have: within these every footprint and
// depth computation stays finite.
constexpr float maxLoadedSize = 64.0f;

inline double sqPos(double v)
{
    // Rounded radii can make an arc's radicand slightly negative. In a classical edge with r = 1,
    // u rounds to 0 and u * u - 1 is -1; this yields 0 where sqrt would yield NaN.
    return std::sqrt(std::max(0.0, v));
}

const double pi = 3.14159265358979323846;

} // namespace

// The bit is in the list from here on, before its fields are filled, which is why load has to skip
// bits whose records are still being read.
Bit::Bit() : name(QStringLiteral("Unnamed"))
{
    joinList(this);
}

Bit::Bit(const QString& n, BitType t, float s, int a, float o)
    : name(n.simplified()), type(t), size(s), angle(a), offset(o)
{
    joinList(this);
}

Bit::~Bit()
{
    leaveList(this);
}

// Returns a copy taken under the lock, so callers can walk it, and even create bits meanwhile,
// without holding the lock. The pointers do not own their bits.
std::vector<Bit*> Bit::bits()
{
    QMutexLocker lock(&listMutex());
    return bitList();
}

bool Bit::isEdgeType(int t)
{
    return t == OgeeEdge || t == RoundoverEdge || t == ClassicalEdge || t == CoveEdge;
}

// ---- footprints ----

const short* Bit::getData(float scale, int* radius, float factor)
{
    // A composite has no footprint of its own; callers must handle null and go through its members
    // instead.
    if (type == Composite)
        return nullptr;
    // Whatever ran before on this thread (an image call, say) must not slow
    // the footprint's arithmetic.
    QelCpu::settleVectorState();
    // Held during the build as well, so two threads asking for the same footprint do not both
    // compute it. The returned pointer outlives the lock, and the retired list is what keeps it
    // valid for a while.
    QMutexLocker lock(&m_mutex);
    for (auto it = m_footprints.begin(); it != m_footprints.end(); ++it) {
        const Footprint& fp = **it;
        // Exact float comparison: a scale that differs in its last bit counts as another
        // footprint.
        if (fp.scale == scale && fp.factor == factor) {
            if (radius)
                *radius = fp.radius;
            // Taken before the rotation, after which the iterator refers to another entry. Only
            // the owning pointers move, so the footprint and its values stay where they are.
            const short* p = fp.data.data();
            // Most recently used last.
            std::rotate(it, it + 1, m_footprints.end());
            return p;
        }
    }
    int r = 0;
    std::vector<short> data = build(scale, factor, r);
    // An empty result means that the radius was not finite or was too large. Nothing is cached
    // then, and the caller's radius is left unset.
    if (data.empty())
        return nullptr;
    // The front entry is the least recently used one. It is retired rather than freed, because a
    // reader may have fetched its pointer earlier and still be using it.
    if (m_footprints.size() >= maxLiveFootprints) {
        retire(std::move(m_footprints.front()));
        m_footprints.erase(m_footprints.begin());
    }
    auto fp = std::make_unique<Footprint>(Footprint{scale, factor, r, std::move(data)});
    const short* p = fp->data.data();
    m_footprints.push_back(std::move(fp));
    if (radius)
        *radius = r;
    return p;
}

// The caller must hold m_mutex. The oldest retired footprint is freed once there are more than
// eight, so a retired one survives eight later retirements.
void Bit::retire(std::unique_ptr<Footprint> fp)
{
    m_retired.push_back(std::move(fp));
    if (m_retired.size() > maxRetiredFootprints)
        m_retired.erase(m_retired.begin());
}

size_t Bit::footprintsHeld() const
{
    QMutexLocker lock(&m_mutex);
    return m_footprints.size() + m_retired.size();
}

// Computes a footprint for s cells per unit of size and height factor f, and sets r to its radius
// in cells. Edge bits give r + 1 values, all others a square of 2r + 1 by 2r + 1 stored row by
// row.
std::vector<short> Bit::build(float s, float f, int& r) const
{
    const bool edge = isEdge();
    // The product is taken in single precision, as the sizes are stored.
    const float ss = size * s;
    // An edge profile spans the full size from one side, while other bits are centred and reach
    // half the size each way.
    const double e = edge ? double(ss) : double(ss) * 0.5;
    if (!std::isfinite(e) || e - 0.01 >= double(maxFootprintRadius))
        return {};
    // The 0.01 keeps a whole radius from adding a ring of cells that lie outside. Size 0.5 at
    // scale 200 gives e = 50 and r = 49, since a cell at distance 50 is no longer inside.
    r = int(std::trunc(e - 0.01));
    if (r < 0)
        r = 0;
    const float L = float(r);

    if (edge) {
        std::vector<short> p(size_t(r) + 1, 0);
        switch (type) {
        case OgeeEdge: {
            const double e2 = e / 2;
            const int h = r / 2;
            for (int i = 0; i <= h; ++i)
                p[i] = q(e2 - sqPos(e2 * e2 - double(i) * i), f);
            // The upper half of the ogee is the lower half turned upside down, pairing i with n so
            // that i + n = r. For r = 4 that is 3 with 1 and 4 with 0; for r = 5 it is 3 with 2, 4
            // with 1 and 5 with 0.
            int n = (r % 2 == 0) ? h - 1 : h;
            for (int i = h + 1; i <= r; ++i, --n)
                p[i] = clampShort(std::trunc(2 * e2 * f - p[std::max(n, 0)] + 0.5));
            break;
        }
        case RoundoverEdge:
            for (int i = 0; i <= r; ++i)
                p[i] = q(sqPos(e * e - double(r - i) * (r - i)), f);
            break;
        case ClassicalEdge: {
            // Splits the profile into a lower arc, a flat step and an upper arc. With r = 20 these
            // are 9, 3 and 8 cells wide. The limits to r keep the indices inside the row when the
            // rounded parts add up to more.
            const int m = std::min(r, int(std::trunc(L * 0.45 + 0.5)));
            const int w = int(std::trunc(L * 0.15 + 0.5));
            const int u = int(std::trunc(L * 0.4 + 0.5));
            for (int i = 0; i <= m; ++i)
                p[i] = q(m - sqPos(double(m) * m - double(i) * i), f);
            const int mw = std::min(r, m + w);
            for (int i = m; i <= mw; ++i)
                p[i] = p[m];
            // Starts again at mw, overwriting the last cell of the step, so the upper arc includes
            // its own starting point.
            for (int i = mw; i <= r; ++i)
                p[i] = q(m + sqPos(double(u) * u - double(r - i) * (r - i)), f);
            break;
        }
        case CoveEdge:
            for (int i = 0; i <= r; ++i)
                p[i] = q(e - sqPos(e * e - double(i) * i), f);
            break;
        }
        return p;
    }

    const int n = 2 * r + 1;
    std::vector<short> p(size_t(n) * n, 0);
    // Fills the square by distance from its centre. The callback gets the exact distance and its
    // whole part; the tips made of rings compare the whole part, so their boundaries fall on whole
    // cells.
    auto each = [&](auto value) {
        for (int j = -r; j <= r; ++j)
            for (int k = -r; k <= r; ++k) {
                const double d = std::sqrt(double(k) * k + double(j) * j);
                p[size_t(j + r) * n + (k + r)] = value(d, int(std::trunc(d)));
            }
    };

    switch (type) {
    case Ballnose:
        // The sine of the arc cosine gives the height of a circle at d. With e = 50 and d = 30
        // that is 0.8, so the surface lies 50 - 40 = 10 cells above the tip and the value is 11.
        each([&](double d, int) -> short { return d >= e ? 0 : q(e - e * std::sin(std::acos(d / e)), f); });
        break;
    case VGroove: {
        // The angle is that of the whole cone, so each side rises by the tangent of 90 degrees
        // less half of it. At 90 degrees the slope is 1 and the height equals the distance.
        const double t = std::tan((90 - angle / 2.0) * pi / 180);
        each([&](double d, int) -> short { return d >= e ? 0 : q(d * t, f); });
        break;
    }
    case OgeeTip: {
        const int m = int(std::trunc(L * 0.38271606 + 0.5));
        double step;
        int t;
        // Since e is half of size times s, this holds for sizes below 1.8. The step depends on the
        // scale alone, so the curved part keeps its real width whatever the bit's size.
        if (0.9 * s > e) {
            step = s * 0.125;
            t = int(std::trunc(L * 0.27160493 + 0.5));
        } else {
            step = s * 0.1875;
            t = int(std::trunc(L * 0.086419754 + 0.5));
        }
        const int o = int(std::trunc(m + step));
        const int u = int(std::trunc(o + step));
        // B is the height where the two arcs meet. Size 1 at scale 200 gives m = 38, t = 27, o =
        // 63 and u = 88, so B is 52: the values jump from 1 to 28 at D = 38, reach 53 at D = 63
        // and end at 78.
        const double B = t + o - m;
        const double v = double(o - m) * (o - m);
        each([&](double, int D) -> short {
            if (D < m)
                return 1;
            if (D < o)
                return q(B - sqPos(v - double(D - m) * (D - m)), f);
            if (D < u)
                return q(B + sqPos(v - double(D - u) * (D - u)), f);
            return 0;
        });
        break;
    }
    case RoundoverTip: {
        int o, m;
        // True for sizes below 1. The two pairs of fractions trade flat centre against arc: small
        // bits have a wider flat in proportion.
        if (0.5 * s > e) {
            o = int(std::trunc(L * 0.33 + 0.5));
            m = int(std::trunc(L * 0.67 + 0.5));
        } else {
            o = int(std::trunc(L * 0.28 + 0.5));
            m = int(std::trunc(L * 0.72 + 0.5));
        }
        each([&](double, int D) -> short {
            if (D < o)
                return 1;
            if (D < o + m)
                return q(o + sqPos(double(m) * m - double(o + m - D) * (o + m - D)), f);
            return 0;
        });
        break;
    }
    case ClassicalTip: {
        const int m = int(std::trunc(L * 0.45 + 0.5));
        const int u = int(std::trunc(L * 0.4 + 0.5));
        const int w = int(std::trunc(L * 0.15 + 0.5));
        const int A = int(std::trunc(L + 0.5));
        // The ring between the two arcs is flat at height m, so its value is computed once.
        const short t = short(std::trunc(m * f + 0.5) + 1);
        each([&](double, int D) -> short {
            if (D < m)
                return q(m - sqPos(double(m) * m - double(D) * D), f);
            if (D < m + w)
                return t;
            if (D < A)
                return q(m + sqPos(double(u) * u - double(A - D) * (A - D)), f);
            return 0;
        });
        break;
    }
    case CoveTip:
        break;
    default: // Straight, Custom, Keyhole, KeyholeNeck and unknown kinds
        each([&](double d, int) -> short { return d < e ? 1 : 0; });
        break;
    }
    return p;
}

float Bit::width() const
{
    return type == Composite ? 1.0f : size;
}

int Bit::unitWidth(float scale) const
{
    return int(std::trunc(width() * scale + 0.5));
}

// Width of the cut at a given depth, read from the middle row of a footprint at 200 cells per
// unit. Composites and edge bits answer 1 without looking, and a depth of 0 or less cuts nothing.
float Bit::width(float depth)
{
    if (type == Composite)
        return 1;
    if (depth <= 0)
        return 0;
    if (isEdge())
        return 1;
    int r = 0;
    const short* p = getData(200, &r, 1);
    if (!p)
        return 0;
    // Turned into a footprint value, hence the added 1. A 90 degree V-groove of size 0.5 at depth
    // 0.1 gives 21.
    const int b = int(std::trunc(depth * 200 + 0.5)) + 1;
    const short* row = p + size_t(r) * (2 * r + 1);
    // The row's first cell is the outermost one. If even that lies below the depth, the bit is
    // sunk to its full size.
    if (row[0] < b)
        return size;
    // Walks inwards from the rim to the first cell at or below the depth. In the V-groove example
    // that is n = 20, giving 41 cells or 0.205.
    for (int n = r; n >= 0; --n) {
        const short v = row[r - n];
        if (v != 0 && v <= b)
            return float(2 * n + 1) / 200;
    }
    return 0;
}

// The reverse of width: the height of the surface at a distance from the centre, or -1 when there
// is no answer. V-grooves use the exact slope within their radius, free of the grid's rounding.
float Bit::findDepth(double distance)
{
    if (type == Composite || isEdge())
        return -1;
    if (type == VGroove && distance <= size / 2.0)
        return float(distance * std::tan((90 - angle / 2.0) * pi / 180));
    int r = 0;
    const short* p = getData(200, &r, 1);
    if (!p)
        return -1;
    // Rounds to cells and steps one inwards. A ballnose of size 0.5 at distance 0.15 reads cell
    // 29, whose value 10 gives 0.05. A result below 0 or beyond the radius has no cell to read.
    const int b = int(std::trunc(distance * 200 + 0.5)) - 1;
    if (b < 0 || b > r)
        return -1;
    return float(p[size_t(r) * (2 * r + 1) + (r - b)]) / 200;
}

float Bit::defaultDepth() const
{
    switch (type) {
    case Straight:
    case Ballnose:
    case VGroove:
    case ClassicalTip:
    case CoveTip:
    case CoveEdge:
        return size / 2;
    case Custom:
        return kernelRadius * kernelScale;
    case Composite:
    case ClassicalEdge:
        return size;
    case OgeeTip:
        return size < 0.9f ? 0.35f : 0.45f;
    case OgeeEdge:
        return size < 0.3f ? 0.35f : 0.45f;
    case RoundoverTip:
        return 0.4f * size;
    case RoundoverEdge:
        return 0.9f * size;
    case Keyhole:
        return size == 0.5f ? 0.25f : 0.325f;
    default:
        return 0;
    }
}

float Bit::maxDepth() const
{
    switch (type) {
    case Straight:
        return size < 0.125f ? 0.26f : 1.0f;
    case Ballnose:
        return name.contains(QLatin1String("Long")) ? 2.125f : 1.0f;
    case VGroove: {
        // Angle times pi over 360 is half the cone angle in radians, so the limit is the depth at
        // which the cone reaches its full size: 0.5 for size 1 at 90 degrees.
        const double t = std::tan(angle * pi / 360);
        // A flat "cone" would cut without end; treat it as the ordinary limit.
        return t > 0 ? float((size / 2) / t) : 1.0f;
    }
    case OgeeTip:
    case OgeeEdge:
        return 1.125f * size;
    case RoundoverTip:
    case RoundoverEdge:
        return 1.25f * size;
    case ClassicalTip:
    case ClassicalEdge:
    case CoveEdge:
        return size;
    case Keyhole:
        return 0.45f;
    default:
        return 1;
    }
}

// ---- members and custom kernels ----

void Bit::addMember(Bit* bit, float x, float z)
{
    if (type != Composite)
        return;
    // A bit can occur several times in a composite as long as x differs. Adding the same bit at
    // the same x only changes its z.
    Member* m = findMember(bit, x);
    if (!m) {
        members.push_back(Member{bit, x, 0});
        m = &members.back();
    }
    m->z = z;
}

Bit::Member* Bit::findMember(const Bit* bit, float x)
{
    for (Member& m : members)
        if (m.bit == bit && m.x == x)
            return &m;
    return nullptr;
}

bool Bit::delMember(const Bit* bit, float x)
{
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it->bit == bit && it->x == x) {
            members.erase(it);
            return true;
        }
    }
    return false;
}

// Makes this a custom bit. The values must hold (2 * radius + 1) squared shorts, which are copied.
void Bit::setData(float scale, int radius, const short* values)
{
    type = Custom;
    kernelScale = scale;
    kernelRadius = radius;
    const size_t n = size_t(2 * radius + 1) * size_t(2 * radius + 1);
    kernel.assign(values, values + n);
    QMutexLocker lock(&m_mutex);
    // A reader on another thread may still hold an old footprint: keep it.
    for (auto& fp : m_footprints)
        retire(std::move(fp));
    // Retiring has left null pointers behind, and getData dereferences each entry, so they must go
    // before the lock is released.
    m_footprints.clear();
}

// ---- thumbnails ----

QImage Bit::thumbImage()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_thumbnail.isNull())
            return m_thumbnail;
    }
    // Drawn with the mutex released, because drawing goes through getData, which locks it too.
    QImage img = makeThumb();
    QMutexLocker lock(&m_mutex);
    // Two threads may both have drawn one, and their wood backgrounds differ at random. The first
    // one stored wins, so both callers get the same picture.
    if (m_thumbnail.isNull())
        m_thumbnail = img;
    return m_thumbnail;
}

QPixmap Bit::thumb()
{
    // A QPixmap may only be made on the GUI thread; other threads can use thumbImage.
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    return QPixmap::fromImage(thumbImage());
}

QImage Bit::makeThumb()
{
    int w, h, ppi;
    if (type == Composite) {
        w = 200;
        h = 33;
        ppi = 66;
    } else if (isEdge()) {
        w = 63;
        h = 50;
        ppi = 50;
    } else {
        w = 100;
        h = 49;
        ppi = 66;
    }
    // These two sizes have ready-made pictures. If the resource does not load, the bit is drawn
    // like the others.
    if (type == Ballnose && (size == 0.0625f || size == 0.0312f)) {
        QImage named(size == 0.0625f ? QStringLiteral(":/images/1_16in_ballnose.png")
                                     : QStringLiteral(":/images/1_32in_ballnose.png"));
        if (!named.isNull())
            return named;
    }
    QImage img(w, h, QImage::Format_ARGB32);
    const QImage wood(QStringLiteral(":/images/exotic2.jpg"));
    // The wood must be strictly larger than the picture, otherwise the remainders below would
    // divide by zero.
    if (!wood.isNull() && wood.width() > w && wood.height() > h) {
        const int x = (std::rand() >> 2) % (wood.width() - w);
        const int y = (std::rand() >> 2) % (wood.height() - h);
        img = wood.copy(x, y, w, h).convertToFormat(QImage::Format_ARGB32);
    } else {
        img.fill(QColor(Qt::darkYellow));
    }
    QPainter painter(&img);
    const float inches = float(w) / ppi;
    if (type == Composite) {
        for (const Member& m : members)
            if (m.bit)
                m.bit->apply(&painter, w, h, inches, m.x, m.z);
    } else {
        apply(&painter, w, h, inches, 0, 0);
    }
    return img;
}

// Draws the cut as vertical lines from the top of the picture, one per footprint column. A higher
// surface gives a shorter line. A composite passed here draws nothing, since getData returns null.
void Bit::apply(QPainter* painter, int w, int h, float inches, float x, float z)
{
    const float p = w / inches;
    int r = 0;
    const short* fp = getData(float(std::trunc(p + 0.5)), &r, 1);
    if (!fp)
        return;
    if (isEdge()) {
        painter->setPen(Qt::white);
        const int bottom = int(std::trunc(maxDepth() * p + 0.5));
        for (int i = 0; i <= r; ++i) {
            const int v = fp[i];
            if (v != 0 && bottom - v + 1 > 0)
                painter->drawLine(w - i, 0, w - i, bottom - v + 1);
        }
    } else {
        painter->setPen(Qt::black);
        // The tip sits at four fifths of the picture height, moved up by z. In a picture 49 high
        // with z = 0 that is 39, and a value of 1 draws down to exactly that row.
        const int bottom = int(std::trunc(h * 0.8 - p * z + 0.5));
        const int centre = int(std::trunc(0.5 + p * (inches / 2 + x)));
        const short* row = fp + size_t(r) * (2 * r + 1);
        for (int k = -r; k <= r; ++k) {
            const int v = row[k + r];
            // Skips columns outside the bit and those whose surface lies above the picture's top.
            if (v != 0 && bottom - v + 1 > 0)
                painter->drawLine(centre + k, 0, centre + k, bottom - v + 1);
        }
    }
}

// ---- matching and records ----

bool Bit::sameAs(const Bit& o) const
{
    if (o.type != type)
        return false;
    switch (type) {
    case Custom:
        return o.kernelScale == kernelScale && o.kernelRadius == kernelRadius && o.kernel == kernel;
    case Composite:
        if (o.members.size() != members.size())
            return false;
        for (const Member& m : members) {
            // Members are compared by address and in any order. That works because load returns
            // the shared object for equal bits, so equal members are already the same pointer.
            const bool found = std::any_of(o.members.begin(), o.members.end(), [&](const Member& n) {
                return n.bit == m.bit && n.x == m.x && n.z == m.z;
            });
            if (!found)
                return false;
        }
        return true;
    default:
        if (o.size != size || o.angle != angle)
            return false;
        // Long matters because maxDepth reads it from the name. The test runs one way: a long bit
        // needs a long partner, but a bit without the word also accepts a long one.
        if (name.contains(QLatin1String("Long")) && !o.name.contains(QLatin1String("Long")))
            return false;
        return true;
    }
}

Bit* Bit::match() const
{
    for (Bit* b : bits())
        if (b != this && sameAs(*b))
            return b;
    return nullptr;
}

// Writes the header, the tag and, for a bit not yet in the stream, the body in the order load
// reads it: an int, the name, the type byte and the fields of that type.
bool Bit::save(Fio* f) const
{
    bool written = false;
    if (!f->writeMagic(Magic::Bit, MagicVersion::Bit) || !f->writeTag(Magic::Bit, this, written))
        return false;
    // The tag alone stands for a bit whose body is already in the stream.
    if (written)
        return true;
    if (!f->writeInt(0) || !f->writeString(name) || !f->writeByte((unsigned char)type))
        return false;
    switch (type) {
    case Custom: {
        if (!f->writeFloat(kernelScale) || !f->writeShort(short(kernelRadius)))
            return false;
        // Each value least significant byte first, whatever machine writes it.
        std::vector<unsigned char> raw(kernel.size() * 2);
        for (size_t i = 0; i < kernel.size(); ++i) {
            raw[2 * i] = (unsigned char)(uint16_t(kernel[i]) & 0xFF);
            raw[2 * i + 1] = (unsigned char)(uint16_t(kernel[i]) >> 8);
        }
        return f->writeData(raw.data(), qint64(raw.size()));
    }
    case Composite: {
        if (!f->writeShort(short(members.size())))
            return false;
        size_t n = 0;
        for (const Member& m : members) {
            // A member is a full record or a tag, followed by its x and z. The count is already
            // written, so a missing or failed member must fail the whole save.
            if (!m.bit || !m.bit->save(f) || !f->writeFloat(m.x) || !f->writeFloat(m.z))
                break;
            ++n;
        }
        return n == members.size();
    }
    default:
        return f->writeFloat(size) && f->writeShort(short(angle));
    }
}

Notice Bit::unknownBitQuestion(const QString& name, const QString& candidate)
{
    Notice n;
    n.kind = MessageService::Warning;
    n.title = QStringLiteral("Unknown Bit");
    n.text = QStringLiteral("The project data you are loading contains a '%1' bit\n"
                            "that this version of the designer software does not recognize.\n"
                            "Uploading a project with this bit to the machine may produce errors\n"
                            "or undesired operation.  You can either continue with this unknown\n"
                            "bit or convert it to a %2.")
                 .arg(name, candidate);
    // The position in this list is the answer: 0 keeps the bit, 1 converts it, and load tests for
    // 1. Enter and Escape both convert.
    n.buttons = QStringList{QStringLiteral("Continue"), QStringLiteral("Convert")};
    n.defaultButton = 1;
    n.escapeButton = 1;
    return n;
}

Bit* Bit::load(Fio* f)
{
    return load(f, 0);
}

Bit* Bit::load(Fio* f, int depth)
{
    // The outermost bit has depth 0, so nine levels pass. The limit also stops a damaged stream
    // from exhausting the stack.
    if (depth > maxBitNesting) {
        f->setError(QString::fromLatin1(badMagic));
        return nullptr;
    }
    if (!f->readVerifyMagic(Magic::Bit, MagicVersion::Bit))
        return nullptr;
    void* known = nullptr;
    if (!f->readTag(Magic::Bit, known))
        return nullptr;
    if (known)
        return static_cast<Bit*>(known);

    // Owns the bit until it is accepted, so any failed read deletes it and its destructor takes it
    // out of the list.
    std::unique_ptr<Bit> bit(new Bit());
    // Declared after the owner, so it is destroyed first and the bit is off the stack before it
    // can be deleted.
    const LoadScope scope(bit.get());
    int id = 0;
    if (!f->setTag(Magic::Bit, bit.get(), id))
        return nullptr;
    int ignored;
    unsigned char t;
    if (!f->readInt(ignored) || !f->readString(bit->name) || !f->readByte(t))
        return nullptr;
    bit->name = bit->name.simplified();
    bit->type = t;
    switch (bit->type) {
    case Custom: {
        short r;
        if (!f->readFloat(bit->kernelScale) || !f->readShort(r))
            return nullptr;
        // Computed in 64 bits, as a radius of 32767 gives over four thousand million values. The
        // sign needs its own test below: a radius of -1 squares to a count of 1.
        const qint64 n = (2 * qint64(r) + 1) * (2 * qint64(r) + 1);
        if (r < 0 || !f->checkCount(n, 2)) {
            f->setError(QString::fromLatin1(badMagic));
            return nullptr;
        }
        bit->kernelRadius = r;
        std::vector<unsigned char> raw(size_t(n) * 2);
        if (!f->readData(raw.data(), qint64(raw.size())))
            return nullptr;
        bit->kernel.resize(size_t(n));
        // The low byte comes first, as save wrote it: bytes 0x34 and 0x12 give 0x1234.
        for (size_t i = 0; i < size_t(n); ++i)
            bit->kernel[i] = short(uint16_t(raw[2 * i]) | uint16_t(raw[2 * i + 1]) << 8);
        break;
    }
    case Composite: {
        short count;
        if (!f->readShort(count))
            return nullptr;
        if (count < 0) {
            f->setError(QString::fromLatin1(badMagic));
            return nullptr;
        }
        for (int i = 0; i < count; ++i) {
            // Returns a bit that belongs to the list, possibly an existing one, so the composite
            // only points to it.
            Bit* member = load(f, depth + 1);
            float x, z;
            if (!member || !f->readFloat(x) || !f->readFloat(z))
                return nullptr;
            bit->members.push_back(Member{member, x, z});
        }
        break;
    }
    default: {
        short a;
        if (!f->readFloat(bit->size) || !f->readShort(a))
            return nullptr;
        // A V-groove's angle is that of its cone: 0 or 180 and beyond make
        // no cone (and no finite footprint).
        const bool badAngle = bit->type == VGroove && (a <= 0 || a >= 180);
        // The test for a finite size is needed because NaN would pass both range comparisons.
        if (!std::isfinite(bit->size) || bit->size < 0 || bit->size > maxLoadedSize || badAngle) {
            f->setError(QString::fromLatin1(badMagic));
            return nullptr;
        }
        bit->angle = a;
        break;
    }
    }

    // A composite still being read is neither a match nor a candidate.
    Bit* target = nullptr;
    // The new bit is in the list itself and would match itself, hence the first test.
    for (Bit* b : bits()) {
        if (b != bit.get() && !isUnderLoad(b) && bit->sameAs(*b)) {
            target = b;
            break;
        }
    }
    if (!target) {
        // Offer the nearest bit of the same kind for conversion.
        Bit* candidate = nullptr;
        for (Bit* b : bits()) {
            if (b == bit.get() || b->type != bit->type || isUnderLoad(b))
                continue;
            // The strict comparison keeps the earlier bit on a tie. For a size of 0.5, a bit of
            // 0.625 is preferred to one of 0.25.
            if (!candidate || std::fabs(b->size - bit->size) < std::fabs(candidate->size - bit->size))
                candidate = b;
        }
        // Without another bit of the same kind the standard vg90 is offered; if that is null too,
        // the bit is kept without a question.
        if (!candidate)
            candidate = vg90;
        if (candidate) {
            // The reader asks nobody: it takes the answer its caller gave
            // (converting unless told to keep the bit) and hands the question
            // back with the stream, so that the caller may ask the user and
            // read again with another answer.
            Notice question = unknownBitQuestion(bit->name, candidate->name);
            question.answer = f->answers().answer(question);
            f->addNotice(question);
            if (question.answer == 1)
                target = candidate;
        }
    }
    if (!target) {
        bit->hidden = false;
        // Gives up ownership: the bit now lives on through the list and the pointer returned.
        return bit.release();
    }
    // Points the record's tag at the replacement, because later records that refer to this id
    // would otherwise get the bit deleted on return.
    if (!f->setTag(id, Magic::Bit, target))
        return nullptr;
    target->hidden = false;
    return target;
}
