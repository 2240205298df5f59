/*
 * Rasterises a curve into a map by sampling it and writing the cells the samples fall in. The
 * marking variant adapts its parameter step to the curve; the other two first make the parameter
 * equal to arc length and then step evenly, by 0.1 for a given value and by 1.0 for the curve's z.
 * Those two change the curve they are given.
 */
#include "curves/path/SmMap.h"

#include <QtDebug>
#include <cmath>
#include <cstdlib>

void SmMap::mapCurve(const IwCurve* curve, unsigned short* map, int x0, int y0, int width, int height)
{
    if (!curve || !map || width <= 0 || height <= 0)
        return;
    const IwBSplineCurve* b = curve->AsBSpline();
    const IwExtent1d iv = curve->GetNaturalInterval();
    const double tMin = iv.min, tMax = iv.max;
    const double L = b ? b->Length(iv) : iv.GetLength();
    auto mark = [&](int cx, int cy) {
        const int mx = cx - x0, my = cy - y0;
        if (mx >= 0 && mx < width && my >= 0 && my < height)
            map[size_t(my) * size_t(width) + size_t(mx)] = 1;
    };
    auto cellAt = [&](double t, int& cx, int& cy) {
        const IwVector3d p = curve->PointAt(std::min(t, tMax));
        cx = roundCell(p.x);
        cy = roundCell(p.y);
    };
    int px, py;
    cellAt(tMin, px, py);
    mark(px, py);
    if (!(L > 0) || !std::isfinite(L) || !(tMax > tMin))
        return;
    // For a parameter range of 0 to 1 this is one unit of length; for other ranges the loop below
    // grows or shrinks it by 1.5 until samples land in adjacent cells.
    double step = 1.0 / L;
    double tLast = tMin;
    bool sameCell = false, farJump = false;
    while (tLast <= tMax) {
        const double t = tLast + step;
        int nx, ny;
        cellAt(t, nx, ny);
        bool accept = false;
        // From tMax on cellAt holds the point at the end, so the same cell must be accepted there
        // for tLast to pass tMax and end the loop.
        if (nx == px && ny == py && t < tMax) {
            step *= 1.5;
            sameCell = true;
        } else if (std::abs(nx - px) <= 1 && std::abs(ny - py) <= 1) {
            accept = true;
        } else if (sameCell && farJump) {
            // The step has both grown and shrunk since the last accepted sample, so no fitting
            // size was found; the jump is accepted, or the step could swing back and forth
            // forever.
            accept = true;
        } else {
            step /= 1.5;
            farJump = true;
        }
        if (accept) {
            mark(nx, ny);
            px = nx;
            py = ny;
            tLast = t;
            sameCell = farJump = false;
        }
        if (!(step > 0))
            break;
    }
}

void SmMap::mapCurve(IwBSplineCurve* curve, double value, double*& map, int x0, int y0, int width, int height)
{
    if (!curve || !map)
        return;
    if (curve->ReparametrizeWithArcLength() != IW_SUCCESS) {
        qWarning("Error in SmMap::mapCurve(), ReparametrizeWithArcLength() failed.");
        return;
    }
    const IwExtent1d iv = curve->GetNaturalInterval();
    int lastX = -1, lastY = -1;
    // The small addend keeps a range such as 0.3 from losing its last step, since 0.3 / 0.1 falls
    // just below 3 in floating point.
    const long steps = long(std::floor((iv.max - iv.min) / 0.1 + 1e-9));
    for (long k = 0; k <= steps; ++k) {
        const IwVector3d p = curve->PointAt(iv.min + 0.1 * double(k));
        const int cx = roundCell(p.x - x0), cy = roundCell(p.y - y0);
        if (cx == lastX && cy == lastY)
            continue;
        lastX = cx;
        lastY = cy;
        if (cx < 0 || cx >= width || cy < 0 || cy >= height)
            continue;
        double& cell = map[size_t(cy) * size_t(width) + size_t(cx)];
        if (cell == -1.0 || value > cell)
            cell = value;
    }
}

void SmMap::mapCurve(IwBSplineCurve* curve, double*& map, int x0, int y0, int width, int height)
{
    if (!curve || !map)
        return;
    if (curve->ReparametrizeWithArcLength() != IW_SUCCESS) {
        qWarning("Error in SmMap::mapCurve(), ReparametrizeWithArcLength() failed.");
        return;
    }
    const IwExtent1d iv = curve->GetNaturalInterval();
    int lastX = -1, lastY = -1;
    for (double t = iv.min; t <= iv.max; t += 1.0) {
        const IwVector3d p = curve->PointAt(t);
        const int cx = roundCell(p.x) - x0, cy = roundCell(p.y) - y0;
        if (cx == lastX && cy == lastY)
            continue;
        lastX = cx;
        lastY = cy;
        if (cx < 0 || cx >= width || cy < 0 || cy >= height)
            continue;
        double& cell = map[size_t(cy) * size_t(width) + size_t(cx)];
        if (p.z > cell)
            cell = double(roundCell(p.z));
    }
}
