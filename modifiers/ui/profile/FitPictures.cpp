/*
 * Draws the pictures of the fit buttons at run time. fitPicture finds the name in a table, scales
 * the painter, draws two guides or a board frame, and has the profile curve and its span arrow
 * laid over them. Coordinates are on a grid of 32 units, so one set of numbers serves any picture
 * size.
 */
#include "modifiers/ui/profile/FitPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The guides' colours, as the editing canvas draws them.
const QColor kLeft(215, 40, 40);
const QColor kCentre(225, 185, 0);
const QColor kRight(30, 160, 60);
const QColor kBoard(150, 96, 45);
const QColor kProfile(35, 95, 190);
const QColor kInk(43, 58, 74);

void guide(QPainter& p, double x, const QColor& colour)
{
    QPen pen(colour, 2.0, Qt::DotLine, Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPointF(x, 3), QPointF(x, 29));
}

// A profile from x0 to x1 over the base line, and the span arrow below it.
void profile(QPainter& p, double x0, double x1)
{
    QPainterPath bump;
    bump.moveTo(x0, 20);
    // Both control points lie at y 6, yet the curve peaks halfway at (20 + 6 * 3 + 6 * 3 + 20) / 8
    // = 9.5.
    bump.cubicTo(x0 + (x1 - x0) * 0.25, 6, x0 + (x1 - x0) * 0.75, 6, x1, 20);
    p.setPen(QPen(kProfile, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bump);

    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
    // The shaft stops one unit short at each end, so its round caps of radius 0.8 stay within the
    // arrow's span.
    p.drawLine(QPointF(x0 + 1, 25), QPointF(x1 - 1, 25));
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF{QPointF(x0, 25), QPointF(x0 + 4, 22.5), QPointF(x0 + 4, 27.5)});
    p.drawPolygon(QPolygonF{QPointF(x1, 25), QPointF(x1 - 4, 22.5), QPointF(x1 - 4, 27.5)});
}

} // namespace

QPixmap fitPicture(const QString& name, int side)
{
    // Each picture: the span the profile is fitted to, between two guides
    // (no guide colour: the board's edges).
    static const struct
    {
        const char* name;
        double from, to;
        // The two colours of a row are both set or both null: only the first is tested before both
        // are used.
        const QColor* fromGuide;
        const QColor* toGuide;
    } pictures[] = {{"AdjustToBoard_22.png", 3, 29, nullptr, nullptr},
                    {"AdjustVisible_22.png", 5, 27, &kLeft, &kRight},
                    {"AdjustLeft_22.png", 5, 17, &kLeft, &kCentre},
                    {"AdjustRight_22.png", 15, 27, &kCentre, &kRight}};
    for (const auto& d : pictures) {
        if (name != QLatin1String(d.name))
            continue;
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // At 22 pixels a unit is 22 / 32 = 0.6875 pixels, so the span from 5 to 27 is about 15
        // pixels wide.
        p.scale(side / 32.0, side / 32.0);
        if (d.fromGuide) {
            guide(p, d.from, *d.fromGuide);
            guide(p, d.to, *d.toGuide);
        } else {
            p.setPen(QPen(kBoard, 2.0));
            p.setBrush(Qt::NoBrush);
            // The frame lies one unit outside the span: 3 to 29 gives a rectangle from 2 to 30.
            p.drawRect(QRectF(d.from - 1, 3, d.to - d.from + 2, 26));
        }
        profile(p, d.from, d.to);
        return picture;
    }
    return {};
}
