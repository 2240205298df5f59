#pragma once
// Small geometric queries of the older global math: a plane from three
// points, where a segment meets a plane, the nearest point of a segment,
// the shortest connection of two segments, a direction's angle, the centre
// of the circle through three points and the crossing of two lines.
#include "foundation/math/Point3d.h"

// The plane a.x + b.y + c.z + d = 0, (a, b, c) of unit length when it
// could be normalised.
struct Plane3d
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    // The points the plane was built from (three-point form only).
    Point3d<double> p1;
    Point3d<double> p2;
    Point3d<double> p3;

    Plane3d() = default;
    Plane3d(const Point3d<double>& p1, const Point3d<double>& p2, const Point3d<double>& p3);
    Plane3d(double a, double b, double c, double d);

    // Collinear points give a zero normal and d = 0.
    void set(const Point3d<double>& p1, const Point3d<double>& p2, const Point3d<double>& p3);
    void set(double a, double b, double c, double d);
};

// Whether the segment reaches the plane (an end on it counts); out, when
// given, receives the crossing (the start for a segment in the plane).
bool planeIntersect(const Vector3d<double>& s, const Plane3d& pl, Point3d<double>* out);
// The point of the segment nearest to p (its start for a segment of no
// length).
Point3d<double> closestPoint(const Vector3d<double>& s, const Point3d<double>& p);
// A short connection from a point of s1 to a point of s2.
Vector3d<double> shortestSpan(const Vector3d<double>& s1, const Vector3d<double>& s2);
// The direction from point 1 to point 2 in [0, 2pi), growing clockwise when
// y grows upward; 0 for equal points.
double calcAngle(double x1, double y1, double x2, double y2);
// The centre of the circle through three points; false for collinear or
// coinciding points (nothing written). Null outputs are skipped.
bool findCenter(double x1, double y1, double x2, double y2, double x3, double y3, double* cx, double* cy);
// The crossing of the infinite lines through (x1, y1)-(x2, y2) and
// (x3, y3)-(x4, y4); false when parallel or a line has no direction.
bool findIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                      double* ix, double* iy);
