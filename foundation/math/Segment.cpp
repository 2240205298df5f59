/*
 * Gives each kind of segment the rays that leave its two ends, and uses them to join neighbouring
 * segments. makeFillet() takes the end ray of the first segment and the start ray of the second;
 * findIntersection() on those rays, or on their normals, yields the corner point or the arc
 * centre. When the rays or normals do not meet, the list stays empty.
 */
#include "foundation/math/Segment.h"

namespace QelMath {

Ray Line::getStartTangent() const { return Ray(start, start - end); }
Ray Line::getEndTangent() const { return Ray(end, end - start); }

Ray Arc::getStartTangent() const
{
    // For an arc that is not reversed, with center (0, 0) and start (1, 0), the ray is (0, -1):
    // travel goes towards +y, and the ray points backwards.
    const double s = reversed ? -1.0 : 1.0;
    const Vector2d rs = start - center;
    return Ray(start, Vector2d(rs.y, -rs.x) * s);
}

Ray Arc::getEndTangent() const
{
    const double s = reversed ? -1.0 : 1.0;
    const Vector2d re = end - center;
    return Ray(end, Vector2d(-re.y, re.x) * s);
}

Ray Bezier::getStartTangent() const { return Ray(start, start - control1); }
Ray Bezier::getEndTangent() const { return Ray(end, end - control2); }

Point2d PolyBezier::startPt() const { return pieces.empty() ? Point2d() : pieces.front()->startPt(); }
Point2d PolyBezier::endPt() const { return pieces.empty() ? Point2d() : pieces.back()->endPt(); }

void PolyBezier::setStartPt(const Point2d& p)
{
    if (!pieces.empty())
        pieces.front()->setStartPt(p);
}

void PolyBezier::setEndPt(const Point2d& p)
{
    if (!pieces.empty())
        pieces.back()->setEndPt(p);
}

Ray PolyBezier::getStartTangent() const { return pieces.empty() ? Ray() : pieces.front()->getStartTangent(); }
Ray PolyBezier::getEndTangent() const { return pieces.empty() ? Ray() : pieces.back()->getEndTangent(); }

bool connected(const Segment* a, const Segment* b, double tolerance)
{
    return a->endPt().distanceTo(b->startPt()) <= tolerance;
}

bool findIntersection(const Ray& a, const Ray& b, Point2d* out)
{
    const Vector2d w = b.origin - a.origin;
    const double den = a.direction.cross(b.direction);
    if (den == 0.0)
        return false;
    // Both solve a.origin + t * a.direction = b.origin + u * b.direction, crossed with one
    // direction to remove the other unknown. They count in lengths of the unnormalised directions,
    // so only their sign is tested.
    const double t = w.cross(b.direction) / den;
    const double u = w.cross(a.direction) / den;
    if (!(t >= 0 && u >= 0))
        return false;
    *out = a.origin + a.direction * t;
    return true;
}

QList<Segment*> makeFillet(const Segment* first, const Segment* second, FilletType type)
{
    QList<Segment*> list;
    const Point2d e = first->endPt();
    const Point2d s = second->startPt();
    const Ray r1 = first->getEndTangent();
    const Ray r2 = second->getStartTangent();
    switch (type) {
    case Corner: {
        Point2d x;
        if (findIntersection(r1, r2, &x)) {
            list.append(new Line(e, x));
            list.append(new Line(x, s));
        }
        break;
    }
    case Bevel:
        list.append(new Line(e, s));
        break;
    case Radius: {
        const Vector2d d1 = r1.direction, d2 = r2.direction;
        const bool reversed = d1.cross(d2) > 0;
        Point2d c;
        // The centre lies on the normals at both ends, tried on one side and then on the other.
        // With e = (0, 0), d1 = (1, 0), s = (1, 1) and d2 = (0, -1), the normals (0, 1) and (-1,
        // 0) meet at (0, 1).
        bool found = findIntersection(Ray(r1.origin, Vector2d(-d1.y, d1.x)), Ray(r2.origin, Vector2d(d2.y, -d2.x)), &c);
        if (!found)
            found = findIntersection(Ray(r1.origin, Vector2d(d1.y, -d1.x)), Ray(r2.origin, Vector2d(-d2.y, d2.x)), &c);
        if (found) {
            Arc* arc = new Arc(e, c, s);
            arc->reversed = reversed;
            list.append(arc);
        }
        break;
    }
    }
    return list;
}

} // namespace QelMath
