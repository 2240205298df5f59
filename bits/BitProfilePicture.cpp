/*
 * Maps the profile's cubic into a window with a 20-unit margin and strokes it once per side,
 * halving x about 50 and flipping y.
 */
#include "bits/BitProfilePicture.h"

#include <QPainter>
#include <QPainterPath>

void drawBitProfile(QPainter& painter, const QPolygon& profile, int side)
{
    // Points 0 to 3 are read below; further ones are ignored.
    if (profile.size() < 4)
        return;
    painter.setWindow(-20, -20, 140, 140);
    painter.setViewport(0, 0, side, side);
    for (int sign : {-1, 1}) {
        auto at = [&profile, sign](int i) { return QPointF(50 + sign * profile[i].x() / 2.0, 100 - profile[i].y()); };
        QPainterPath path(at(0));
        path.cubicTo(at(1), at(2), at(3));
        painter.drawPath(path);
    }
}
