#pragma once
// Cubic Bezier segments as four DoublePoints: evaluation, splits, axis
// crossings and boxes (the foundation's cubic helpers), plus sampling of
// lines, arcs, Beziers and ellipses into point lists and fitting such lists
// back into Bezier control points.
#include "foundation/math/DoublePoint.h"
#include "foundation/math/DoubleRect.h"
#include "foundation/math/Point3d.h"
#include "curves/SplineFitTarget.h"

#include <QVector>
#include <complex>

class SplineUtil
{
public:
    // 0: the vertical line x = v; 1: the horizontal line y = v.
    enum Axis { X = 0, Y = 1 };

    static DoublePoint eval(const DoublePoint* bez, double t);
    static std::complex<double> cubeRoot(std::complex<double> z);
    // Crossings with the axis line in the open range (1e-6, 0.999999); out
    // holds three slots, 0 where there is no crossing.
    static bool findIntersection(Axis axis, double v, const DoublePoint* bez, double out[3]);
    // b keeps [0, t], second receives [t, 1].
    static void splitBezier(DoublePoint* b, DoublePoint* second, double t);
    // Splits b where it passes within tolerance of p at one of its axis
    // crossings; false leaves both untouched.
    static bool splitBezier(DoublePoint p, DoublePoint* b, DoublePoint* second, double tolerance);
    static DoubleRect bezierBoundingBox(const DoublePoint* bez);

    static void plotLine(QVector<Point3d<double>>& samples, DoublePoint a, DoublePoint b, double step,
                         bool addEnd);
    static void plotArc(QVector<Point3d<double>>& samples, DoublePoint centre, double radius, double a0,
                        double a1, double step, bool reverse, bool addEnd);
    static void plotBez(QVector<Point3d<double>>& samples, const DoublePoint* bez, double scale, double step,
                        bool addEnd);
    static void plotEllipse(QVector<Point3d<double>>& samples, DoublePoint centre, DoublePoint majorEnd,
                            double ratio, double step);

    // Appends four control points per fitted piece (a straight piece as its
    // start twice and its end twice). The samples are consumed.
    static void splineFit(QVector<Point3d<double>>& samples, QVector<DoublePoint>* out, double tolerance);
    // Adds the fitted pieces to the carving's outline as Bezier vertices,
    // continuing from its last outline vertex when append is set. Pieces
    // that meet within 2 degrees join smoothly. The samples are consumed.
    static void splineFit(QVector<Point3d<double>>& samples, SplineFitTarget* carving, bool append);
};
