/*
 * Finds one crossing point of two segments. findIntersection() reads kind on both arguments and
 * picks the overload; pairs of lines and arcs are solved directly, while pairs that involve a
 * cubic go to clipCubics(), which narrows two curves against each other's fat lines until both are
 * short. For this, lines become degenerate cubics and arcs become runs of Beziers. The point is
 * written to out only on success, and out may be null. A hit on a PolyBezier is also recorded in
 * its hitIndex, which a miss leaves as it was.
 */
#include "foundation/math/SegmentIntersection.h"

#include "foundation/math/BezierUtil.h"

#include <algorithm>
#include <cmath>

namespace QelMath {

namespace {

// Crossing of the segments a0-a1 and b0-b1, ends included.
bool segmentCross(const Point2d& a0, const Point2d& a1, const Point2d& b0, const Point2d& b1, Point2d* out)
{
    const Vector2d d1 = a1 - a0, d2 = b1 - b0, w = b0 - a0;
    const double den = d1.cross(d2);
    if (den == 0.0)
        return false;
    const double t = w.cross(d2) / den;
    const double u = w.cross(d1) / den;
    if (!(t >= 0 && t <= 1 && u >= 0 && u <= 1))
        return false;
    if (out)
        *out = a0 + d1 * t;
    return true;
}

// The chord's unit normal and offset, oriented as the clipping expects.
void chordLine(const Point2d& start, const Point2d& end, double* a, double* b, double* c)
{
    const double len = start.distanceTo(end);
    if (len == 0.0) {
        // A chord of no length has no direction; it clips nothing.
        *a = *b = *c = 0.0;
        return;
    }
    *a = std::fabs(end.y - start.y) / len;
    *b = std::fabs(end.x - start.x) / len;
    // The signs make (a, b) perpendicular to the chord in each quadrant: for (0, 0) to (3, 4), a =
    // 0.8 and b = -0.6, and 0.8 * 3 - 0.6 * 4 = 0.
    const double theta = std::atan2(end.y - start.y, end.x - start.x);
    if (std::fabs(theta) > M_PI / 2)
        *a = -*a;
    if (theta > 0)
        *b = -*b;
    *c = -(*a * start.x + *b * start.y);
}

double alpha(const Point2d& p, const Point2d& centre)
{
    // The negated atan2 is folded to 0 to 2 * pi, so this angle falls where atan2 rises: a point
    // straight towards +y gives 3 * pi / 2.
    double a = -std::atan2(p.y - centre.y, p.x - centre.x);
    if (a < 0)
        a += 2 * M_PI;
    return a;
}

// Tests the angle alone, not the distance from the centre, so p must already lie on the arc's
// circle, as the points computed by the callers do.
bool onArc(const Arc* arc, const Point2d& p)
{
    double B, E;
    arcAngles(arc, &B, &E);
    const double D = alpha(p, arc->center);
    return (B - E <= D && D <= B) || (B <= D && D <= B + E);
}

Point2d clipRangeOf(const Point2d* clipper, const Point2d* curve)
{
    // The distances of the four control points to the clipper's chord are the coefficients of a
    // cubic in t, so the part near the clipper can be read off their hull. The returned point is a
    // range: x is tmin, y is tmax.
    const FatLine fat(clipper);
    BoundingHull hull;
    hull.d0 = fat.distance(curve[0]);
    hull.d1 = fat.distance(curve[1]);
    hull.d2 = fat.distance(curve[2]);
    hull.d3 = fat.distance(curve[3]);
    return hull.trimRange(fat.dmin, fat.dmax);
}

// Cuts the curve down to its part [tmin, tmax].
void cutTo(Point2d* c, double tmin, double tmax)
{
    Point2d scratch[4];
    if (tmin > 0) {
        // c is both source and target, so cubicSplit() must cope with that. tmax is then restated
        // for the remaining part: cutting to 0.2 to 0.6 leaves (0.6 - 0.2) / 0.8 = 0.5.
        cubicSplit(c, tmin, scratch, c);
        tmax = (tmax - tmin) / (1 - tmin);
    }
    if (tmax < 1)
        cubicSplit(c, tmax, c, scratch);
}

// Bezier clipping of two cubics, on copies.
bool clipCubics(const Point2d* pIn, const Point2d* qIn, Point2d* out)
{
    Point2d P[4] = {pIn[0], pIn[1], pIn[2], pIn[3]};
    Point2d Q[4] = {qIn[0], qIn[1], qIn[2], qIn[3]};
    double lenP = P[0].distanceTo(P[3]);
    double lenQ = Q[0].distanceTo(Q[3]);
    // Each round trims Q against P, then P against the shortened Q. The limits 0.5 and 1 are
    // lengths in coordinate units, so the precision of the answer depends on the scale of the
    // input.
    for (int round = 0; round < 100; ++round) {
        if (lenQ > 0.5) {
            const Point2d r = clipRangeOf(P, Q);
            cutTo(Q, r.x, r.y);
        }
        const double lenQ2 = Q[0].distanceTo(Q[3]);
        if (lenP > 0.5) {
            const Point2d r = clipRangeOf(Q, P);
            cutTo(P, r.x, r.y);
        }
        const double lenP2 = P[0].distanceTo(P[3]);
        if (lenQ2 <= 1 && lenP2 <= 1) {
            const Point2d mP = midPoint(P[0], P[3]), mQ = midPoint(Q[0], Q[3]);
            // trimRange() has no result for an empty overlap, so curves that miss each other can
            // also shrink to short pieces; this distance tells them from a crossing.
            if (mP.distanceTo(mQ) < 1) {
                if (out)
                    *out = midPoint(mP, mQ);
                return true;
            }
        }
        // Unchanged chords are taken to mean that another round would do the same again, so the
        // search ends as a miss.
        if (lenQ2 == lenQ && lenP2 == lenP)
            return false;
        lenP = lenP2;
        lenQ = lenQ2;
    }
    return false;
}

void lineCubic(const Line* l, Point2d* c)
{
    // Doubled end points give a cubic that follows the straight line. Its parameter runs slower
    // near the ends, which does not matter because only the point is reported.
    c[0] = c[1] = l->startPt();
    c[2] = c[3] = l->endPt();
}

void bezierCubic(const Bezier* b, Point2d* c) { BezierUtil::controlPoints(b, c); }

template <typename First>
bool againstPieces(const First* a, const PolyBezier* p, Point2d* out)
{
    for (int i = 0; i < p->count(); ++i) {
        if (intersection(a, p->piece(i), out)) {
            p->hitIndex = i;
            return true;
        }
    }
    return false;
}

} // namespace

FatLine::FatLine(const Point2d* c) : start(c[0]), end(c[3])
{
    chordLine(start, end, &a, &b, &this->c);
    const double d1 = distance(c[1]), d2 = distance(c[2]);
    // The factor is 3/4 when both control points lie on one side of the chord, else 4/9. The 0.25
    // keeps the band open for a straight clipper: d1 = d2 = 0 gives about -0.11 to 0.11, while d1
    // = 2, d2 = 1 gives -0.1875 to 1.5.
    const double r = d1 * d2 > 0 ? 3.0 / 4.0 : 4.0 / 9.0;
    dmin = r * std::min({d1, d2, -0.25});
    dmax = r * std::max({d1, d2, 0.25});
}

FatLine::FatLine(const Bezier& clipper)
{
    Point2d ctrl[4];
    BezierUtil::controlPoints(&clipper, ctrl);
    *this = FatLine(ctrl);
}

FatLine::FatLine(const Line& line) : start(line.startPt()), end(line.endPt())
{
    chordLine(start, end, &a, &b, &c);
}

Point2d BoundingHull::trimRange(double dmin, double dmax) const
{
    const Point2d lo0(0, dmin), lo1(1, dmin), hi0(0, dmax), hi1(1, dmax);
    Point2d x1, x2;
    double tmin, tmax;

    const Point2d e1a(0, d0), e1b(1.0 / 3, d1);
    // An end point inside the band must stay. Otherwise the cut goes to where the first hull edge
    // enters the band: d0 = 4, d1 = 1 and a band from -1 to 2 give tmin = 2/9. An edge that misses
    // the band allows a cut of a whole third.
    if (dmin <= d0 && d0 <= dmax) {
        tmin = 0;
    } else if (segmentCross(e1a, e1b, lo0, lo1, &x1)) {
        tmin = x1.x;
        if (segmentCross(e1a, e1b, hi0, hi1, &x2))
            tmin = std::min(x1.x, x2.x);
    } else if (segmentCross(e1a, e1b, hi0, hi1, &x2)) {
        tmin = x2.x;
    } else {
        tmin = 1.0 / 3;
    }

    const Point2d e2a(2.0 / 3, d2), e2b(1, d3);
    if (dmin <= d3 && d3 <= dmax) {
        tmax = 1;
    } else if (segmentCross(e2a, e2b, lo0, lo1, &x1)) {
        tmax = x1.x;
        if (segmentCross(e2a, e2b, hi0, hi1, &x2))
            tmax = std::max(x1.x, x2.x);
    } else if (segmentCross(e2a, e2b, hi0, hi1, &x2)) {
        tmax = x2.x;
    } else {
        tmax = 2.0 / 3;
    }

    // The rules above look only at the two end edges of the hull; when both
    // points of an end edge lie outside the band on one side they cut away a
    // third even where the hull reaches into the band, and a crossing there
    // is lost (a line taken as a cubic always has such flat end edges). Never
    // cut deeper than the hull itself allows: its extent within the band is
    // bounded by the band crossings of the segments between its points and by
    // the points inside the band.
    const Point2d pts[4] = {{0, d0}, {1.0 / 3, d1}, {2.0 / 3, d2}, {1, d3}};
    // These start values mean that nothing was found; then the range above stands. For distances
    // 5, 5, -5, -5 and a band from -1 to 1 the end edges give 1/3 to 2/3, and the hull widens that
    // to about 0.27 to 0.73.
    double hmin = 2, hmax = -1;
    auto take = [&](double t) {
        hmin = std::min(hmin, t);
        hmax = std::max(hmax, t);
    };
    for (int i = 0; i < 4; ++i) {
        if (dmin <= pts[i].y && pts[i].y <= dmax)
            take(pts[i].x);
        for (int j = i + 1; j < 4; ++j) {
            if (segmentCross(pts[i], pts[j], lo0, lo1, &x1))
                take(x1.x);
            if (segmentCross(pts[i], pts[j], hi0, hi1, &x1))
                take(x1.x);
        }
    }
    if (hmin <= hmax) {
        tmin = std::min(tmin, hmin);
        tmax = std::max(tmax, hmax);
    }
    return Point2d(tmin, tmax);
}

Point2d clipRange(const Bezier* clipper, const Bezier* curve)
{
    Point2d a[4], b[4];
    bezierCubic(clipper, a);
    bezierCubic(curve, b);
    return clipRangeOf(a, b);
}

void arcAngles(const Arc* arc, double* B, double* E)
{
    *B = alpha(arc->startPt(), arc->center);
    // The difference is folded to 0 to 2 * pi, and reversed takes the rest of the circle. Equal
    // start and end points therefore give a sweep of 0, or a full circle when reversed.
    double e = alpha(arc->endPt(), arc->center) - *B;
    if (e < 0)
        e += 2 * M_PI;
    if (arc->reversed)
        e = 2 * M_PI - e;
    *E = e;
}

void arcToBeziers(const Arc* arc, PolyBezier* pieces)
{
    double B, E;
    arcAngles(arc, &B, &E);
    // No sweep, or none at all (coordinates that are not numbers): no pieces,
    // and no undefined conversion of a NaN count.
    if (!(E > 0))
        return;
    // A piece spans at most pi / 16, so a sweep of pi / 2 takes 8 pieces; E > 0 makes n at least
    // 1.
    const int n = int(std::ceil(E / (M_PI / 16)));
    const double step = E / n;
    const Point2d C = arc->center;
    const double R = arc->startPt().distanceTo(C);
    const double phi = step / 2, c = std::cos(phi), s = std::sin(phi);
    // These place the control points for a piece of the unit circle centred on angle 0: on the
    // tangents at its ends, and so that its middle falls on (1, 0), as (2 * c + 6 * cx) / 8 = 1.
    const double k = (1 - c) * (3 - c) / (3 * s);
    const double cx = (4 - c) / 3;
    for (int i = 0; i < n; ++i) {
        // The middle angle of piece i, which runs from theta + phi to theta - phi, where the next
        // one begins. map() subtracts in y to match the negated angle of alpha().
        const double theta = B - phi - i * step;
        const double ct = std::cos(theta), st = std::sin(theta);
        auto map = [&](double u, double v) {
            return Point2d(C.x + R * (u * ct - v * st), C.y - R * (u * st + v * ct));
        };
        pieces->append(new Bezier(map(c, s), map(cx, k), map(cx, -k), map(c, -s)));
    }
}

bool intersection(const Line* l1, const Line* l2, Point2d* out)
{
    return segmentCross(l1->startPt(), l1->endPt(), l2->startPt(), l2->endPt(), out);
}

bool intersection(const Line* l, const Arc* a, Point2d* out)
{
    const Point2d C = a->center;
    const Vector2d m = l->startPt() - C;
    const Vector2d d = l->endPt() - l->startPt();
    const Vector2d r = a->startPt() - C;
    const double md = m.dot(d), dd = d.dot(d);
    // A quarter of the discriminant of |m + t * d|^2 = |r|^2. For the line (-2, 0) to (2, 0) and
    // radius 1 about the origin, q = 16, t1 = 0.75 and t2 = 0.25; the crossing further along the
    // line is tried first. A line of no length gives NaN for both, which the range test skips.
    const double q = md * md - (m.dot(m) - r.dot(r)) * dd;
    if (!(q >= 0))
        return false;
    const double t1 = (std::sqrt(q) - md) / dd;
    const double t2 = (-md - std::sqrt(q)) / dd;
    for (double t : {t1, t2}) {
        if (!(t >= 0 && t <= 1))
            continue;
        const Point2d p = l->startPt() + d * t;
        if (onArc(a, p)) {
            if (out)
                *out = p;
            return true;
        }
    }
    return false;
}

bool intersection(const Arc* a1, const Arc* a2, Point2d* out)
{
    const double r1 = a1->startPt().distanceTo(a1->center);
    const double r2 = a2->startPt().distanceTo(a2->center);
    const Vector2d dC = a2->center - a1->center;
    const double dist = dC.magnitude();
    if (!(dist <= r1 + r2 && dist >= std::fabs(r1 - r2)))
        return false;
    // The distance from the first centre to the common chord, with h as half that chord: radii 5
    // and 5 at distance 6 give 3 and 4. Identical circles divide by dist = 0, and the NaN points
    // fail onArc(), so they count as a miss.
    const double a = (r1 * r1 - r2 * r2 + dist * dist) / (2 * dist);
    // Rounding must not turn touching circles into missing ones.
    const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    const Point2d M = a1->center + dC * (a / dist);
    const Point2d cands[2] = {Point2d(M.x + h * dC.y / dist, M.y - h * dC.x / dist),
                              Point2d(M.x - h * dC.y / dist, M.y + h * dC.x / dist)};
    for (const Point2d& p : cands) {
        if (onArc(a1, p) && onArc(a2, p)) {
            if (out)
                *out = p;
            return true;
        }
    }
    return false;
}

bool intersection(const Line* l, const Bezier* b, Point2d* out)
{
    Point2d P[4], Q[4];
    lineCubic(l, P);
    bezierCubic(b, Q);
    return clipCubics(P, Q, out);
}

bool intersection(const Bezier* a, const Bezier* b, Point2d* out)
{
    Point2d P[4], Q[4];
    bezierCubic(a, P);
    bezierCubic(b, Q);
    return clipCubics(P, Q, out);
}

bool intersection(const Arc* a, const Bezier* b, Point2d* out)
{
    PolyBezier pieces;
    // The pieces live only for this call, so the hitIndex set on them does not reach the caller.
    arcToBeziers(a, &pieces);
    return intersection(b, &pieces, out);
}

bool intersection(const Line* l, const PolyBezier* p, Point2d* out) { return againstPieces(l, p, out); }
bool intersection(const Bezier* b, const PolyBezier* p, Point2d* out) { return againstPieces(b, p, out); }
bool intersection(const Arc* a, const PolyBezier* p, Point2d* out) { return againstPieces(a, p, out); }

bool intersection(const PolyBezier* p, const PolyBezier* q, Point2d* out)
{
    // p is searched from its last piece and q from its first, so swapping the arguments can give
    // another point when there are several crossings.
    for (int i = p->count() - 1; i >= 0; --i) {
        for (int j = 0; j < q->count(); ++j) {
            if (intersection(p->piece(i), q->piece(j), out)) {
                p->hitIndex = i;
                q->hitIndex = j;
                return true;
            }
        }
    }
    return false;
}

bool intersection(const Arc* a, const Line* l, Point2d* out) { return intersection(l, a, out); }
bool intersection(const Bezier* b, const Line* l, Point2d* out) { return intersection(l, b, out); }
bool intersection(const Bezier* b, const Arc* a, Point2d* out) { return intersection(a, b, out); }
bool intersection(const PolyBezier* p, const Line* l, Point2d* out) { return intersection(l, p, out); }
bool intersection(const PolyBezier* p, const Arc* a, Point2d* out) { return intersection(a, p, out); }
bool intersection(const PolyBezier* p, const Bezier* b, Point2d* out) { return intersection(b, p, out); }

namespace {

template <typename First>
bool dispatchSecond(const First* a, const Segment* b, Point2d* out)
{
    // The casts are unchecked and rely on kind matching the real class; NoKind ends in false.
    switch (b->kind) {
    case Segment::LineKind:
        return intersection(a, static_cast<const Line*>(b), out);
    case Segment::ArcKind:
        return intersection(a, static_cast<const Arc*>(b), out);
    case Segment::BezierKind:
        return intersection(a, static_cast<const Bezier*>(b), out);
    case Segment::PolyBezierKind:
        return intersection(a, static_cast<const PolyBezier*>(b), out);
    default:
        return false;
    }
}

} // namespace

bool findIntersection(const Segment* a, const Segment* b, Point2d* out)
{
    // The type of a is fixed here and that of b in dispatchSecond(), so a new kind needs a case in
    // both and an overload for each pairing.
    switch (a->kind) {
    case Segment::LineKind:
        return dispatchSecond(static_cast<const Line*>(a), b, out);
    case Segment::ArcKind:
        return dispatchSecond(static_cast<const Arc*>(a), b, out);
    case Segment::BezierKind:
        return dispatchSecond(static_cast<const Bezier*>(a), b, out);
    case Segment::PolyBezierKind:
        return dispatchSecond(static_cast<const PolyBezier*>(a), b, out);
    default:
        return false;
    }
}

} // namespace QelMath
