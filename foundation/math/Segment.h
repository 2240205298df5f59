#pragma once
// 2D paths as chains of polymorphic segments (lines, circular arcs, cubic
// Beziers and runs of cubic Beziers), their end tangents and the fillets
// that close the gap between two neighbouring segments.
#include "foundation/math/QelMath.h"

#include <QList>
#include <memory>
#include <vector>

namespace QelMath {

class Segment
{
public:
    enum Kind { NoKind = 0, LineKind = 1, ArcKind = 2, BezierKind = 3, PolyBezierKind = 4 };

    Point2d start;
    Point2d end;
    // Free for the caller; copied with the segment.
    int tag = 0;
    // One of Kind, set by each subclass.
    int kind = NoKind;

    Segment() = default;
    Segment(const Point2d& s, const Point2d& e) : start(s), end(e) {}
    Segment(const Segment&) = default;
    Segment& operator=(const Segment&) = default;
    virtual ~Segment() = default;

    virtual Point2d startPt() const { return start; }
    virtual Point2d endPt() const { return end; }
    virtual void setStartPt(const Point2d& p) { start = p; }
    virtual void setEndPt(const Point2d& p) { end = p; }
    // Rays that leave the segment: backwards from the start, forwards from
    // the end. Their directions are not normalised.
    virtual Ray getStartTangent() const = 0;
    virtual Ray getEndTangent() const = 0;
};

class Line : public Segment
{
public:
    Line(const Point2d& s, const Point2d& e) : Segment(s, e) { kind = LineKind; }
    Ray getStartTangent() const override;
    Ray getEndTangent() const override;
};

// The circle through start about center, from start to end: with reversed
// false in the direction of increasing atan2 angle (+x towards +y). The
// radius is taken from the start point.
class Arc : public Segment
{
public:
    Point2d center;
    bool reversed = false;

    Arc(const Point2d& s, const Point2d& c, const Point2d& e) : Segment(s, e), center(c) { kind = ArcKind; }
    Ray getStartTangent() const override;
    Ray getEndTangent() const override;
};

class Bezier : public Segment
{
public:
    Point2d control1;
    Point2d control2;

    Bezier() { kind = BezierKind; }
    // Both control points at the origin.
    Bezier(const Point2d& s, const Point2d& e) : Segment(s, e) { kind = BezierKind; }
    Bezier(const Point2d& s, const Point2d& c1, const Point2d& c2, const Point2d& e)
        : Segment(s, e), control1(c1), control2(c2)
    {
        kind = BezierKind;
    }
    Bezier(const Bezier&) = default;
    Bezier& operator=(const Bezier&) = default;

    Ray getStartTangent() const override;
    Ray getEndTangent() const override;
};

// A run of Bezier pieces, which it owns. Its own start and end fields are
// not used: the ends are those of the first and the last piece.
class PolyBezier : public Segment
{
public:
    std::vector<std::unique_ptr<Bezier>> pieces;
    // The piece in which the last intersection was found; -1 for none.
    mutable int hitIndex = -1;

    PolyBezier() { kind = PolyBezierKind; }
    PolyBezier(const Point2d& s, const Point2d& e) : Segment(s, e) { kind = PolyBezierKind; }
    PolyBezier(const PolyBezier&) = delete;
    PolyBezier& operator=(const PolyBezier&) = delete;

    // Takes ownership of the piece.
    void append(Bezier* piece) { pieces.emplace_back(piece); }
    int count() const { return int(pieces.size()); }
    Bezier* piece(int i) const { return pieces[size_t(i)].get(); }

    Point2d startPt() const override;
    Point2d endPt() const override;
    void setStartPt(const Point2d& p) override;
    void setEndPt(const Point2d& p) override;
    Ray getStartTangent() const override;
    Ray getEndTangent() const override;
};

enum FilletType { Corner = 0, Bevel = 1, Radius = 2 };

// a's end lies within tolerance of b's start.
bool connected(const Segment* a, const Segment* b, double tolerance);
// Where two rays meet (at or ahead of both origins); false when parallel.
bool findIntersection(const Ray& a, const Ray& b, Point2d* out);
// The segments that join the end of first to the start of second. The list
// does not own them: they are new and belong to the caller.
QList<Segment*> makeFillet(const Segment* first, const Segment* second, FilletType type);

} // namespace QelMath
