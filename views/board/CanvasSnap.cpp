#include "views/board/CanvasSnap.h"

#include <cmath>

namespace {

// One axis on the grid: the remainder is taken from the line at or below
// the point (a floor, not a truncation), so that points left of or above
// the origin go to their nearest line as the others do.
double onGrid(double v, double origin, double a, bool edges, double faceSize)
{
    const double d = v - origin;
    const double r = d - std::floor(d / a) * a;
    if (edges && std::fabs(faceSize - v) < r)
        return faceSize;
    return r >= a / 2 ? v + (a - r) : v - r;
}

double onEdges(double v, double t, double faceSize)
{
    if (v > -t && v < t)
        return 0;
    if (v > faceSize - t && v < faceSize + t)
        return faceSize;
    return v;
}

} // namespace

void CanvasSnap::map(Dim& x, Dim& y, bool relative) const
{
    const bool edges = snapEdge && !control;
    double nx = x.value(), ny = y.value();
    if (snapGrid && interval != 0 && unitsPerMeasure > 0) {
        const double a = interval * unitsPerMeasure;
        nx = onGrid(nx, originX, a, edges, faceWidth);
        ny = onGrid(ny, originY, a, edges, faceHeight);
    } else if (edges && unitsPerMeasure > 0) {
        const double t = std::lround(5 / (viewScale > 0 ? viewScale : 1));
        nx = onEdges(nx, t, faceWidth);
        ny = onEdges(ny, t, faceHeight);
    }
    if (relative) {
        x = Dim(nx - x.value());
        y = Dim(ny - y.value());
    } else {
        x = Dim(nx);
        y = Dim(ny);
    }
}

void CanvasSnap::distToGrid(const std::vector<Dim>& xs, const std::vector<Dim>& ys, Dim& dx, Dim& dy,
                            double* best) const
{
    double shortest = 2147483647.0;
    double cx = 0, cy = 0;
    if (snapGrid)
        for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
            Dim x = xs[i].value() + dx.value(), y = ys[i].value() + dy.value();
            map(x, y, true);
            const double len = std::hypot(x.value(), y.value());
            if (len < shortest) {
                shortest = len;
                cx = x.value();
                cy = y.value();
            }
        }
    dx = Dim(dx.value() + cx);
    dy = Dim(dy.value() + cy);
    if (best)
        *best = shortest;
}
