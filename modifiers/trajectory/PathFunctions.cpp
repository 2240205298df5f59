/*
 * Measures and walks along the samples of a path, adding up the straight distances between
 * neighbouring samples. The helpers in the unnamed namespace take care of a null path, a path
 * without samples and an index out of range, and the functions after them build on these. Nothing
 * is kept between calls: the samples are read from the path each time.
 */
#include "modifiers/trajectory/PathFunctions.h"

#include "curves/path/SmPath.h"

#include <algorithm>
#include <cmath>

namespace TrajectoryPath {

namespace {

long sampleCount(const SmPath* path)
{
    return path ? path->sampleCount() : 0;
}

long clampIndex(const SmPath* path, long i)
{
    // The zero case must come first, since std::clamp needs its lower bound not above its upper
    // one, and n - 1 would be -1.
    const long n = sampleCount(path);
    return n == 0 ? 0 : std::clamp(i, 0L, n - 1);
}

QelMath::Point2d point(const SmPath* path, long i)
{
    double x = 0, y = 0;
    if (sampleCount(path) > 0)
        path->getPoint(clampIndex(path, i), x, y);
    return QelMath::Point2d(x, y);
}

double between(const SmPath* path, long i, long j)
{
    const QelMath::Point2d a = point(path, i), b = point(path, j);
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

long closestIndex(const SmPath* path, double x, double y)
{
    long best = 0;
    double bestD = 0;
    for (long i = 0, n = sampleCount(path); i < n; ++i) {
        const QelMath::Point2d p = point(path, i);
        // Squared distances order the samples just as real ones do, without a root.
        const double d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
        if (i == 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

long indexAtDistance(const SmPath* path, long start, double distance)
{
    const long last = sampleCount(path) - 1;
    long i = clampIndex(path, start);
    const long step = distance >= 0 ? 1 : -1;
    const double target = std::fabs(distance);
    double walked = 0, before = 0;
    bool stepped = false;
    while (walked < target) {
        const long j = i + step;
        if (j < 0 || j > last)
            break;
        before = walked;
        walked += between(path, i, j);
        i = j;
        stepped = true;
    }
    // Steps back when the sample before the last step was nearer. With samples one cell apart, a
    // distance of 2.4 walks to 3 and returns to 2, while 2.5 is a tie and stays at 3.
    if (stepped && walked >= target && std::fabs(walked - target) > std::fabs(before - target))
        i -= step;
    return clampIndex(path, i);
}

QelMath::Vector2d tangent(const SmPath* path, long i)
{
    const long last = sampleCount(path) - 1;
    if (last < 0)
        return QelMath::Vector2d(0, 0);
    i = clampIndex(path, i);
    // At either end the missing neighbour is replaced by the sample itself, so the direction comes
    // from one side.
    const QelMath::Point2d a = point(path, std::max(i - 1, 0L)), b = point(path, std::min(i + 1, last));
    QelMath::Vector2d t(b.x - a.x, b.y - a.y);
    const double len = std::hypot(t.x, t.y);
    if (len > 0)
        t = QelMath::Vector2d(t.x / len, t.y / len);
    return t;
}

QelMath::Vector2d normal(const SmPath* path, long i)
{
    const QelMath::Vector2d t = tangent(path, i);
    return QelMath::Vector2d(t.y, -t.x);
}

double arcLengthBetween(const SmPath* path, long a, long b)
{
    const long lo = std::max(std::min(a, b), 0L), hi = std::min(std::max(a, b), sampleCount(path) - 1);
    double sum = 0;
    for (long i = lo; i < hi; ++i)
        sum += between(path, i, i + 1);
    return sum;
}

bool isClosed(const SmPath* path)
{
    const long n = sampleCount(path);
    // A single sample is at distance 0 from itself and so counts as closed.
    return n > 0 && between(path, 0, n - 1) < 2.0;
}

} // namespace TrajectoryPath
