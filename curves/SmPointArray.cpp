/*
 * Stores growing lists of 3D points and of knot values for the curve code. Point storage is
 * allocated by the first add, so an untouched array counts zero points and has nothing to index.
 * The adding methods differ in what they refuse: near points, equal points or nothing. Copies are
 * deep and include the read position, which getPointsToNextCorner moves forward so that repeated
 * calls deliver one run after another.
 */
#include "curves/SmPointArray.h"

#include "curves/kernel/IwThreadedContext.h"

#include <cstdio>

SmPointArray::SmPointArray() = default;

SmPointArray::SmPointArray(const SmPointArray& other)
    : m_points(other.m_points ? std::make_unique<IwTA<IwVector3d>>(*other.m_points) : nullptr),
      m_readPosition(other.m_readPosition)
{
}

SmPointArray& SmPointArray::operator=(const SmPointArray& other)
{
    if (this != &other) {
        m_points = other.m_points ? std::make_unique<IwTA<IwVector3d>>(*other.m_points) : nullptr;
        m_readPosition = other.m_readPosition;
    }
    return *this;
}

SmPointArray::~SmPointArray()
{
    if (m_points)
        m_points->RemoveAll();
}

IwTA<IwVector3d>& SmPointArray::storage()
{
    if (!m_points) {
        IwThreadedContext::getContext()->NoteObjectCreated();
        m_points = std::make_unique<IwTA<IwVector3d>>();
    }
    return *m_points;
}

// Compares with the kernel's relative equality and not bit by bit, and scans the whole list, so
// filling an array through the checking methods takes quadratic time.
bool SmPointArray::holdsEqual(const IwVector3d& p) const
{
    if (!m_points)
        return false;
    for (const IwVector3d& q : *m_points)
        if (q.IsEqualRelative(p))
            return true;
    return false;
}

void SmPointArray::addPoint(double x, double y, double z)
{
    IwTA<IwVector3d>& a = storage();
    const IwVector3d p(x, y, z);
    if (a.GetSize() >= 2) {
        // With (0, 0) and (10, 0) held, (10.3, 0) is dropped for being 0.3 from the last point.
        // While fewer than two points are held this test is skipped, and only an equal point is
        // refused.
        double d = p.DistanceBetween(a.GetLast());
        if (d < 0.5)
            return;
        // Must come before holdsEqual, which would refuse the closing point as a repeat of the
        // first.
        if (p.DistanceBetween(a[0]) == 0.0) {
            a.Add(p);
            return;
        }
    }
    if (!holdsEqual(p))
        a.Add(p);
}

bool SmPointArray::addPointNoDistanceCheck(double x, double y, double z)
{
    IwTA<IwVector3d>& a = storage();
    const IwVector3d p(x, y, z);
    if (holdsEqual(p))
        return false;
    a.Add(p);
    return true;
}

// Takes the point as it is, for callers that need repeats and positions preserved.
void SmPointArray::appendPoint(double x, double y, double z)
{
    storage().Add(IwVector3d(x, y, z));
}

// This and the other indexed getters test neither index nor storage; the caller must stay below
// getNumberOfPoints().
void SmPointArray::getPoint(long i, IwVector3d& p) const
{
    p = (*m_points)[size_t(i)];
}

void SmPointArray::getPoint(long i, double& x, double& y, double& z) const
{
    const IwVector3d& p = (*m_points)[size_t(i)];
    x = p.x;
    y = p.y;
    z = p.z;
}

void SmPointArray::getPoint(long i, double& x, double& y) const
{
    const IwVector3d& p = (*m_points)[size_t(i)];
    x = p.x;
    y = p.y;
}

double SmPointArray::x(int i) const { return (*m_points)[size_t(i)].x; }
double SmPointArray::y(int i) const { return (*m_points)[size_t(i)].y; }
double SmPointArray::z(int i) const { return (*m_points)[size_t(i)].z; }

unsigned SmPointArray::getNumberOfPoints() const
{
    return m_points ? unsigned(m_points->GetSize()) : 0u;
}

// At least one point must be held.
void SmPointArray::delLast()
{
    m_points->RemoveLast();
}

void SmPointArray::reset()
{
    if (m_points)
        m_points->RemoveAll();
}

// Follows the points while each turn stays under 90 degrees. Output goes through addPoint, so its
// distance rule applies to the run as well.
bool SmPointArray::getPointsToNextCorner(SmPointArray*& out)
{
    const int n = int(getNumberOfPoints());
    int& r = m_readPosition;
    // A turn needs three points. The read position stays put here, so further calls also return
    // false.
    if (r > n - 3)
        return false;
    IwVector3d p0 = (*m_points)[size_t(r)], p1 = (*m_points)[size_t(r + 1)];
    out->addPoint(p0.x, p0.y, p0.z);
    out->addPoint(p1.x, p1.y, p1.z);
    r += 2;
    for (;;) {
        IwVector3d p2 = (*m_points)[size_t(r)];
        ++r;
        IwVector3d d1 = (p1 - p0).Unit(), d2 = (p2 - p1).Unit();
        // A positive dot product of the unit directions means a turn under 90 degrees; an exact
        // right angle gives 0 and counts as a corner.
        if (d1.Dot(d2) > 0.0) {
            out->addPoint(p2.x, p2.y, p2.z);
            p0 = p1;
            p1 = p2;
            if (r < n)
                continue;
            return true;
        }
        if (n - 3 < r && r < n) {
            const IwVector3d& first = (*m_points)[0];
            if (first.IsEqualRelative((*m_points)[size_t(n - 1)]))
                out->addPoint(first.x, first.y, first.z);
            ++r;
            return true;
        }
        // Steps back to the corner point, so that it ends this run and starts the next. In a
        // longer list beginning (0,0), (1,0), (2,0), (2,1), the corner is found with r = 4, and r
        // = 2 is the index of (2,0).
        r -= 2;
        return true;
    }
}

void SmPointArray::writeToFile(const char* path) const
{
    if (!m_points)
        return;
    FILE* f = std::fopen(path, "w");
    if (!f)
        return;
    std::fprintf(f, "%ld\n", long(m_points->GetSize()));
    for (const IwVector3d& p : *m_points)
        std::fprintf(f, "%f %f 0.0\n", p.x, p.y);
    std::fclose(f);
}

// Not virtual, so the static type decides: called through a SmPointArray pointer, the base version
// with its distance rule runs instead.
void SmControlPointArray::addPoint(double x, double y, double z)
{
    appendPoint(x, y, z);
}

// Storage exists from construction on, which is why the other methods use it without a null test.
SmKnotArray::SmKnotArray() : m_knots(std::make_unique<IwTA<double>>())
{
    IwThreadedContext::getContext()->NoteObjectCreated();
}

SmKnotArray::SmKnotArray(const SmKnotArray& other) : m_knots(std::make_unique<IwTA<double>>(*other.m_knots)) {}

SmKnotArray& SmKnotArray::operator=(const SmKnotArray& other)
{
    if (this != &other)
        *m_knots = *other.m_knots;
    return *this;
}

SmKnotArray::~SmKnotArray()
{
    m_knots->RemoveAll();
}

// Repeats are kept, since SmCurve::createCurve counts them as multiplicities.
void SmKnotArray::addKnot(double k)
{
    m_knots->Add(k);
}

bool SmKnotArray::getKnot(unsigned long i, double* out) const
{
    if (i < m_knots->GetSize()) {
        *out = (*m_knots)[i];
        return true;
    }
    *out = 0.0;
    return false;
}

int SmKnotArray::getNumberOfKnots() const
{
    return int(m_knots->GetSize());
}
