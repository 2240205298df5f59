#pragma once
// Fits a run of points (a traced outline, a tool path, machine moves) with a
// chain of lines and cubic Beziers, one piece per call: the piece covers a
// prefix of the run, and the caller drops the points before its end and
// calls again, passing the end tangent on. x and y are fitted; z (depth)
// is carried linearly between the piece's ends.
#include "foundation/math/Point3d.h"

#include <QVector>

struct ErrorStruct
{
    double maxError = 0.0;
    double meanError = 0.0;
    double rmsError = 0.0;
    // The point with the largest deviation (the later one on ties).
    int maxIndex = 0;
};

// Fits one piece to run[0..k] with k <= last (last >= 1) and returns k.
// tangent is in and out: the direction to leave run[0] (a zero vector
// estimates it), then the forward tangent at run[k] for the next call.
// degree receives 1 (line: ctrl[0], ctrl[1]) or 3 (cubic: ctrl[0..3]).
int fitSpline(const QVector<Point3d<double>>& run, int last, Point3d<double>* tangent, double errorLimit,
              double lineTolerance, ErrorStruct* err, int* degree, Point3d<double>* ctrl);

// The estimated direction of the run at run[i]: x and y form a unit vector,
// z is the weighted depth change.
Point3d<double> calcTangent(const QVector<Point3d<double>>& run, int i);

// The point at t of the Bezier with degree + 1 control points (degree <= 3).
Point3d<double> calcBezier(int degree, const Point3d<double>* ctrl, double t);

// Plane helpers: z ignored (normalize2 keeps it).
double distance2(const Point3d<double>& p, const Point3d<double>& q);
Point3d<double> normalize2(const Point3d<double>& p);
double magnitude2(const Point3d<double>& p);
