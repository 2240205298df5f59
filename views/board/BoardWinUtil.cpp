/*
 * Turns board measurements into label text and handle colours, works out where a dimension span's
 * arrowheads and label go, and finds constraints and face reference lines for given points.
 * Nothing is remembered between calls; results come from the arguments and the model objects they
 * point to. Numbers in labels go through fmtFloat, while the span layout first cuts its ends to
 * whole face units and takes length and angle from those. The constraint searches stop at the
 * first match in list order, whereas the reference line search compares distances; a failed search
 * answers null or false.
 */
#include "views/board/BoardWinUtil.h"

#include "foundation/math/Plane.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace BoardWinUtil {

QString fmtFloat(double value, int precision)
{
    // The C library's printing (its rounding of exact halves included).
    char buffer[400];
    // The clamp guards the buffer: the largest double has 309 digits before the point, which with
    // sign, point, 30 decimals and terminator makes 342 of the 400 characters.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(precision, 0, 30), value);
    QString s = QString::fromLatin1(buffer);
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    if (point < 0)
        return s;
    qsizetype end = s.size();
    // Stopping at point + 2 keeps one decimal: in 0.000 the point is at 1, so end falls from 5 to
    // 3.
    while (end > point + 2 && s[end - 1] == QLatin1Char('0'))
        --end;
    s.truncate(end);
    return s;
}

QString fmtLabel(const QString& name, double number, int precision)
{
    if (!name.isEmpty() && name.size() <= 55)
        return name + QLatin1Char('=') + fmtFloat(number, precision);
    return fmtFloat(number, precision);
}

QString fmtLabel(const ConsValue* value, double number, int precision)
{
    return fmtLabel(value ? value->name : QString(), number, precision);
}

GLDrawing::Color vertexColor(Vertex::Type type, Vertex::Intersect join)
{
    switch (type) {
    case Vertex::Outline:
        return join == Vertex::Tangent ? GLDrawing::Magenta : GLDrawing::Red;
    case Vertex::Handle:
    case Vertex::Placed:
        return GLDrawing::Green;
    case Vertex::Midpoint:
    case Vertex::Reference:
        return GLDrawing::Yellow;
    default:
        return GLDrawing::Red;
    }
}

GLDrawing::Color vertexColor(const Vertex* v)
{
    return v ? vertexColor(v->type(), v->intersect()) : GLDrawing::Red;
}

int roundAway(double v)
{
    // 2.5 becomes floor(3.0) = 3 and -2.5 becomes ceil(-3.0) = -3. The result must fit an int.
    return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

SpanLayout spanLayout(double fx1, double fy1, double fx2, double fy2, double scale, int textWidth, int textHeight,
                      TextAlign align)
{
    SpanLayout l;
    l.x1 = int(fx1);
    l.y1 = int(fy1);
    l.x2 = int(fx2);
    l.y2 = int(fy2);
    // A scale of zero or less counts as 1, because the sizes below are divided by it.
    const double s = scale > 0 ? scale : 1.0;
    const double dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    const int length = roundAway(std::sqrt(dx * dx + dy * dy));
    const int m = roundAway(5 / s);
    // At scale 1, m is 5 and a span shorter than 15 gets -5. The sign passes through a into p and
    // q and so turns both arrowheads round.
    l.arrowSize = length < 3 * m ? -m : m;
    const double theta = ::calcAngle(l.x1, l.y1, l.x2, l.y2);
    const double a = l.arrowSize;
    // Angle 0 and size 5 give p = (4, -4) and q = (4, 4), since 5 times cos 45 degrees is 3.54.
    // The minus makes positive angles turn toward smaller y.
    l.p = QPoint(roundAway(a * std::cos(theta + M_PI / 4)), roundAway(-a * std::sin(theta + M_PI / 4)));
    l.q = QPoint(roundAway(a * std::cos(theta - M_PI / 4)), roundAway(-a * std::sin(theta - M_PI / 4)));
    l.angleDegrees = roundAway(theta * 180 / M_PI);
    if (textWidth <= 0 && textHeight <= 0)
        return l;
    const int w = roundAway(textWidth / s), h = roundAway(textHeight / s), g = roundAway(5 / s);
    const int A = l.angleDegrees;
    if (align == AlignMiddle) {
        const int xm = (l.x1 + l.x2) / 2, ym = (l.y1 + l.y2) / 2;
        // The remainder keeps its sign in C++, so 180 is added before the second one: -30 gives
        // 150. A line and its reverse share one S and thus one label side.
        const int S = ((A % 180) + 180) % 180;
        if (S >= 45 && S <= 135) {
            l.labelX = S <= 90 ? xm + g : xm - w - g;
            l.labelY = ym + h / 2;
        } else {
            l.labelX = xm - w / 2;
            l.labelY = ym + h + g;
        }
        return l;
    }
    const bool start = align == AlignStart;
    const int ax = start ? l.x1 : l.x2, ay = start ? l.y1 : l.y2;
    // Points outward from the chosen end, so the label lies beyond the line: at the start, A = 270
    // gives 450 % 360 = 90.
    const int dir = start ? (A + 180) % 360 : A;
    // The order of the tests matters: past this sector and the one up to 135, above 225 means 226
    // to 315 and the rest is 136 to 225.
    if (dir < 46 || dir > 315) {
        l.labelX = ax + g;
        l.labelY = ay + h / 2;
    } else if (dir <= 135) {
        l.labelX = ax - w / 2;
        l.labelY = ay - g;
    } else if (dir > 225) {
        l.labelX = ax - w / 2;
        l.labelY = ay + h + g;
    } else {
        l.labelX = ax - w - g;
        l.labelY = ay + h / 2;
    }
    return l;
}

DistanceCons* distConstraint(const ConsPoint* a, const ConsPoint* b, VCType kind)
{
    if (!a || !b)
        return nullptr;
    for (int i = 0; i < a->constraints.count(); ++i) {
        Constraint* c = a->constraints.at(i);
        if (!c || !c->active || c->kind != Constraint::Distance)
            continue;
        // Valid only because the kind was tested above.
        auto* d = static_cast<DistanceCons*>(c);
        if (d->point(0) != b && d->point(1) != b)
            continue;
        const bool zero = d->val(2)->value.isEqual(Dim(0.0));
        bool match = false;
        switch (kind) {
        case HeldHorizontal:
            match = d->axis == Constraint::Y && zero;
            break;
        case HeldVertical:
            match = d->axis == Constraint::X && zero;
            break;
        case HeldLevel:
            match = d->axis != Constraint::Both && zero;
            break;
        case LengthCons:
            match = d->axis == Constraint::Both;
            break;
        }
        if (match)
            return d;
    }
    return nullptr;
}

AngleCons* angleConstraint(const ConsPoint* a, const ConsPoint* b, const ConsPoint* c)
{
    if (!a || !b || !c)
        return nullptr;
    for (int i = 0; i < b->constraints.count(); ++i) {
        Constraint* k = b->constraints.at(i);
        // The corner is point 1; a constraint that has b merely at the end of an arm is passed
        // over.
        if (!k || !k->active || k->kind != Constraint::Angle || k->point(1) != b)
            continue;
        if ((k->point(0) == a && k->point(2) == c) || (k->point(0) == c && k->point(2) == a))
            return static_cast<AngleCons*>(k);
    }
    return nullptr;
}

double attachDist(const ConsPoint* a, const ConsPoint* b, int axis, double unitsPerMeasure)
{
    const float d = axis == 1 ? float(b->x.value() - a->x.value()) : float(b->y.value() - a->y.value());
    return double(d / float(unitsPerMeasure > 0 ? unitsPerMeasure : 1));
}

bool closestEdge(Board* board, int face, Dim x, Dim y, int axis, ConsPoint** point, Dim* distance)
{
    if (!board || face < 0 || face >= faceCount)
        return false;
    ConsPoint* const o = board->anchor(Face(face), Board::Origin);
    ConsPoint* const f = board->anchor(Face(face), Board::FarCorner);
    ConsPoint* const c = board->anchor(Face(face), Board::Centre);
    struct Line
    {
        ConsPoint* point;
        bool xLine;
    };
    const Line lines[] = {{o, true}, {o, false}, {f, true}, {f, false}, {c, true}, {c, false}};
    bool found = false;
    double best = 0;
    for (const Line& l : lines) {
        if ((axis == 1 && !l.xLine) || (axis == 2 && l.xLine))
            continue;
        const double d = l.xLine ? std::fabs(l.point->x.value() - x.value()) : std::fabs(l.point->y.value() - y.value());
        // The strict comparison lets the earlier line win a tie.
        if (!found || d < best) {
            found = true;
            best = d;
            *point = l.point;
        }
    }
    *distance = best;
    return found;
}

} // namespace BoardWinUtil
