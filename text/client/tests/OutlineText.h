#pragma once
// Outlines written as short texts for comparing against hand-made tables:
// "M x,y" a marker, "S" a spacer, "L x,y x,y" a line, "Q ..." a quadratic
// and "C ..." a cubic segment.
#include "relief/vector/SplineData.h"

#include <QString>
#include <QStringList>

namespace outlinetext {

inline QString point(const QelMath::Point3d& p)
{
    return QStringLiteral("%1,%2").arg(p.x).arg(p.y);
}

inline QStringList describe(const SplineData& s)
{
    QStringList out;
    for (VSplineBase* seg : *s.splines()) {
        if (auto* m = SplineData::asMarkerSpline(seg))
            out << QStringLiteral("M ") + point(m->start);
        else if (SplineData::asSpacerSpline(seg))
            out << QStringLiteral("S");
        else if (auto* l = SplineData::asLinearSpline(seg))
            out << QStringLiteral("L %1 %2").arg(point(l->start), point(l->end));
        else if (auto* q = SplineData::asQuadraticSpline(seg))
            out << QStringLiteral("Q %1 %2 %3").arg(point(q->start), point(q->control), point(q->end));
        else if (auto* c = SplineData::asCubicSpline(seg))
            out << QStringLiteral("C %1 %2 %3 %4")
                       .arg(point(c->start), point(c->control1), point(c->control2), point(c->end));
    }
    return out;
}

inline int count(const SplineData& s, const QString& kind)
{
    int n = 0;
    for (const QString& d : describe(s))
        n += d.startsWith(kind);
    return n;
}

} // namespace outlinetext
