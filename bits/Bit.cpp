/*
 * Turns a bit's kind, size and angle into footprints, grids of shorts that give the tip's height
 * cell by cell at a given scale, and answers widths, depths and thumbnails from them. Requests go
 * through getData, which looks in the bit's own cache and otherwise has build fill a new grid
 * through the entry bitKind returns. Thumbnails reach the same cache through apply. One lock
 * guards the list of bits, and another in each bit guards its footprints and thumbnail. A
 * Composite has no footprint of its own, so its members are drawn one by one.
 */
#include "bits/Bit.h"

#include "bits/BitKinds.h"
#include "foundation/runtime/VectorState.h"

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
    // Made on first use, so a Bit constructed during static initialisation already finds a working
    // lock.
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

void leaveList(Bit* b)
{
    QMutexLocker lock(&listMutex());
    auto& l = bitList();
    l.erase(std::remove(l.begin(), l.end(), b), l.end());
}

// Footprints kept per bit: the most recently used ones, and as many retired
// ones that a reader on another thread may still be walking.
constexpr size_t maxLiveFootprints = 8;
// Equal to the live limit, so that setData can retire a full cache of eight at once without
// freeing any of those eight.
constexpr size_t maxRetiredFootprints = 8;

const double pi = 3.14159265358979323846;

static_assert(Bit::KeyholeNeck + 1 == bitKindCount, "one kind entry per kind of bit");

BitMeasures measuresOf(const Bit& b)
{
    return {b.name, b.size, b.angle, b.kernelScale, b.kernelRadius};
}

} // namespace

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

// Returns a copy, so the caller walks it without the lock; bits that join or leave later do not
// show in it.
std::vector<Bit*> Bit::bits()
{
    QMutexLocker lock(&listMutex());
    return bitList();
}

bool Bit::isEdgeType(int t)
{
    return bitKind(t).edge;
}

// ---- footprints ----

const short* Bit::getData(float scale, int* radius, float factor)
{
    // A null result leaves *radius unwritten, so callers must test the pointer before using
    // either.
    if (type == Composite)
        return nullptr;
    // Whatever ran before on this thread (an image call, say) must not slow
    // the footprint's arithmetic.
    QelCpu::settleVectorState();
    QMutexLocker lock(&m_mutex);
    for (auto it = m_footprints.begin(); it != m_footprints.end(); ++it) {
        const Footprint& fp = **it;
        // Exact float comparison: scales that differ in the last digit get separate footprints,
        // which is why apply rounds its scale first.
        if (fp.scale == scale && fp.factor == factor) {
            if (radius)
                *radius = fp.radius;
            // Each footprint sits on the heap behind a unique_ptr, so reordering or growing the
            // list does not move the data this points to.
            const short* p = fp.data.data();
            // Most recently used last.
            std::rotate(it, it + 1, m_footprints.end());
            return p;
        }
    }
    int r = 0;
    std::vector<short> data = build(scale, factor, r);
    if (data.empty())
        return nullptr;
    if (m_footprints.size() >= maxLiveFootprints) {
        // Hits move to the back, so the front is the least recently used. It is retired, not
        // freed, because a caller may still hold its pointer.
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

// Callers hold m_mutex. A retired footprint is freed once eight more have been retired after it,
// and that bounds how long an old getData pointer stays valid.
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

std::vector<short> Bit::build(float s, float f, int& r) const
{
    const BitKind& kind = bitKind(type);
    // The product is taken in single precision, as the sizes are stored.
    const float ss = size * s;
    const double e = kind.edge ? double(ss) : double(ss) * 0.5;
    // Must come before the cast below, since converting a NaN, an infinity or an oversized value
    // to int is undefined.
    if (!std::isfinite(e) || e - 0.01 >= double(maxFootprintRadius))
        return {};
    // With size 0.25 at scale 200, e is 25 and r becomes 24, giving 49 x 49 cells. An edge bit of
    // that size has e = 50, r = 49 and a single row of 50 cells.
    r = int(std::trunc(e - 0.01));
    if (r < 0)
        r = 0;
    const size_t n = kind.edge ? size_t(r) + 1 : size_t(2 * r + 1) * size_t(2 * r + 1);
    std::vector<short> p(n, 0);
    kind.shape(TipGrid{p, r, e, s, f, angle});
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
    // Heights in the grid start at 1, as 0 marks an empty cell, hence the added 1: a depth of 0.1
    // gives b = 21.
    const int b = int(std::trunc(depth * 200 + 0.5)) + 1;
    const short* row = p + size_t(r) * (2 * r + 1);
    if (row[0] < b)
        return size;
    // Walks the middle row from the rim inwards and stops at the first filled cell no higher than
    // b. A stop at n = 10 spans 21 cells, or 0.105.
    for (int n = r; n >= 0; --n) {
        const short v = row[r - n];
        if (v != 0 && v <= b)
            return float(2 * n + 1) / 200;
    }
    return 0;
}

float Bit::findDepth(double distance)
{
    if (type == Composite || isEdge())
        return -1;
    // Inside the groove the depth is exact and needs no grid: a 60 degree bit at distance 0.1
    // gives 0.1 x tan 60, about 0.173. Greater distances fall through to the footprint.
    if (type == VGroove && distance <= size / 2.0)
        return float(distance * std::tan((90 - angle / 2.0) * pi / 180));
    int r = 0;
    const short* p = getData(200, &r, 1);
    if (!p)
        return -1;
    // Cells left of the centre: a distance of 0.1 gives b = 19 and reads column r - 19. Results of
    // -1 mean no depth is available.
    const int b = int(std::trunc(distance * 200 + 0.5)) - 1;
    if (b < 0 || b > r)
        return -1;
    return float(p[size_t(r) * (2 * r + 1) + (r - b)]) / 200;
}

float Bit::defaultDepth() const
{
    return bitKind(type).defaultDepth(measuresOf(*this));
}

float Bit::maxDepth() const
{
    return bitKind(type).maxDepth(measuresOf(*this));
}

// ---- members and custom kernels ----

void Bit::addMember(Bit* bit, float x, float z)
{
    if (type != Composite)
        return;
    // The bit together with its exact x identifies a member, so adding the same pair again only
    // changes its z.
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

// Makes the bit Custom whatever it was before. The values are copied and must number (2 * radius +
// 1) squared; cached footprints are dropped because they were built from the old shape.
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
    // Drawn with the lock released, because makeThumb reaches getData, which takes m_mutex itself.
    // If two threads draw at once, the first image stored is the one both return.
    QImage img = makeThumb();
    QMutexLocker lock(&m_mutex);
    if (m_thumbnail.isNull())
        m_thumbnail = img;
    return m_thumbnail;
}

QPixmap Bit::thumb()
{
    // QPixmap belongs to the GUI thread; other threads can use thumbImage instead.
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
    if (type == Ballnose && (size == 0.0625f || size == 0.0312f)) {
        QImage named(size == 0.0625f ? QStringLiteral(":/images/1_16in_ballnose.png")
                                     : QStringLiteral(":/images/1_32in_ballnose.png"));
        if (!named.isNull())
            return named;
    }
    QImage img(w, h, QImage::Format_ARGB32);
    const QImage wood(QStringLiteral(":/images/exotic2.jpg"));
    // The wood must be strictly larger than the thumbnail, or the remainders below would divide by
    // zero or a negative number.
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

void Bit::apply(QPainter* painter, int w, int h, float inches, float x, float z)
{
    const float p = w / inches;
    int r = 0;
    // w / inches may miss the whole number slightly, so it is rounded to hit the same cache entry
    // each time.
    const short* fp = getData(float(std::trunc(p + 0.5)), &r, 1);
    if (!fp)
        return;
    if (isEdge()) {
        painter->setPen(Qt::white);
        const int bottom = int(std::trunc(maxDepth() * p + 0.5));
        // An edge profile is drawn from the right border inwards, cell 0 outermost.
        for (int i = 0; i <= r; ++i) {
            const int v = fp[i];
            if (v != 0 && bottom - v + 1 > 0)
                painter->drawLine(w - i, 0, w - i, bottom - v + 1);
        }
    } else {
        painter->setPen(Qt::black);
        // The tip rests at four fifths of the height and a positive z lifts it: with h = 49 and p
        // = 66, z = 0 gives row 39 and z = 0.1 gives row 33.
        const int bottom = int(std::trunc(h * 0.8 - p * z + 0.5));
        const int centre = int(std::trunc(0.5 + p * (inches / 2 + x)));
        const short* row = fp + size_t(r) * (2 * r + 1);
        for (int k = -r; k <= r; ++k) {
            const int v = row[k + r];
            if (v != 0 && bottom - v + 1 > 0)
                painter->drawLine(centre + k, 0, centre + k, bottom - v + 1);
        }
    }
}
