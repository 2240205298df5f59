/*
 * Draws tool paths over their outline, scaled to fit a square of maxSide pixels. The paths are
 * first flattened into lists of points that know whether they belong to a retrace. One pass over
 * outline and points finds the bounds and the range of carved depths, which fix the scale and the
 * colours. The outline is then drawn in black and the routes on top, blue where shallow, red where
 * deep, grey on retraces.
 */
#include "modifiers/centerline/VCarvePicture.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace VCarvePicture {

namespace {

const int margin = 10;

struct Point
{
    double x, y, z;
    bool hover; // on a retrace: between a pair of marks
};

std::vector<std::vector<Point>> pointsOf(const PathList& paths)
{
    std::vector<std::vector<Point>> out;
    for (int i = 0; i < paths.count(); ++i) {
        const Path* path = paths.at(i);
        std::vector<Point> pts;
        PathIterator it(path);
        double x, y, z;
        int step = 0;
        for (bool ok = it.first(x, y, z); ok; ok = it.next(x, y, z), ++step) {
            bool hover = false;
            const auto& marks = path->marks();
            // Marks count in pairs, and an unpaired last one is ignored. The first is exclusive
            // and the second inclusive: marks at 4 and 9 make points 5 to 9 hover.
            for (size_t m = 0; m + 1 < marks.size(); m += 2)
                hover = hover || (step > marks[m].first && step <= marks[m + 1].first);
            pts.push_back({x, y, z, hover});
        }
        out.push_back(std::move(pts));
    }
    return out;
}

} // namespace

QImage draw(const PointPath::Polylines& outline, const PathList& paths, int maxSide)
{
    const auto routes = pointsOf(paths);
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    double shallow = INFINITY, deep = -INFINITY;
    auto extend = [&](double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    for (const auto& line : outline)
        for (const QelMath::Point2d& p : line)
            extend(p.x, p.y);
    for (const auto& route : routes)
        for (const Point& p : route) {
            extend(p.x, p.y);
            // Retraces count for the bounds but not for the depth range, so the hover depth does
            // not stretch the colour scale.
            if (!p.hover) {
                shallow = std::min(shallow, p.z);
                deep = std::max(deep, p.z);
            }
        }
    // Leaves at least one pixel between the margins, which keeps the scale above zero.
    maxSide = std::max(maxSide, 2 * margin + 1);
    // With no points the bounds are still inverted infinities, and the picture is a small white
    // square.
    if (!(left <= right) || !(top <= bottom)) {
        QImage blank(2 * margin + 1, 2 * margin + 1, QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }
    // The floor avoids a division by zero when all points coincide.
    const double span = std::max({right - left, bottom - top, 1e-9});
    // One scale serves both axes. An outline of 200 by 100 with maxSide 420 gets scale 2 and an
    // image of 420 by 220.
    const double scale = (maxSide - 2 * margin) / span;
    const int w = std::max(1, int(std::ceil((right - left) * scale))) + 2 * margin;
    const int h = std::max(1, int(std::ceil((bottom - top) * scale))) + 2 * margin;
    // Rounding up can add a pixel beyond maxSide, so the size is capped.
    QImage image(std::min(w, maxSide), std::min(h, maxSide), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    auto at = [&](double x, double y) { return QPointF(margin + (x - left) * scale, margin + (y - top) * scale); };

    painter.setPen(QPen(Qt::black, 1));
    for (const auto& line : outline) {
        if (line.isEmpty())
            continue;
        QPolygonF poly;
        for (const QelMath::Point2d& p : line)
            poly << at(p.x, p.y);
        if (poly.size() == 1)
            painter.drawPoint(poly[0]);
        else
            painter.drawPolygon(poly);
    }

    auto colour = [&](const Point& p) {
        if (p.hover)
            return QColor(190, 190, 190);
        const double z = p.z;
        // With depths from 1 to 5, z = 2 gives t = 0.25 and the colour (64, 0, 191). If all depths
        // are equal, t is 1 and everything is red.
        const double t = deep > shallow ? (z - shallow) / (deep - shallow) : 1.0;
        return QColor(int(std::lround(255 * t)), 0, int(std::lround(255 * (1 - t))));
    };
    for (const auto& route : routes) {
        for (size_t i = 0; i < route.size(); ++i) {
            const Point& p = route[i];
            // A stretch takes the colour of the point it leads to. Routes are drawn separately, so
            // no line joins the end of one to the start of the next.
            painter.setPen(QPen(colour(p), 2, Qt::SolidLine, Qt::RoundCap));
            if (i == 0)
                painter.drawPoint(at(p.x, p.y));
            else
                painter.drawLine(at(route[i - 1].x, route[i - 1].y), at(p.x, p.y));
        }
    }
    return image;
}

} // namespace VCarvePicture
