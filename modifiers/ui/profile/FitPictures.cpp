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
    bump.cubicTo(x0 + (x1 - x0) * 0.25, 6, x0 + (x1 - x0) * 0.75, 6, x1, 20);
    p.setPen(QPen(kProfile, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bump);

    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x0 + 1, 25), QPointF(x1 - 1, 25));
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF{QPointF(x0, 25), QPointF(x0 + 4, 22.5), QPointF(x0 + 4, 27.5)});
    p.drawPolygon(QPolygonF{QPointF(x1, 25), QPointF(x1 - 4, 22.5), QPointF(x1 - 4, 27.5)});
}

} // namespace

QPixmap fitPicture(const QString& name, int side)
{
    enum { Board, Visible, Left, Right } which;
    if (name == QLatin1String("AdjustToBoard_22.png"))
        which = Board;
    else if (name == QLatin1String("AdjustVisible_22.png"))
        which = Visible;
    else if (name == QLatin1String("AdjustLeft_22.png"))
        which = Left;
    else if (name == QLatin1String("AdjustRight_22.png"))
        which = Right;
    else
        return {};
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 32.0, side / 32.0);
    switch (which) {
    case Board:
        p.setPen(QPen(kBoard, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 3, 28, 26));
        profile(p, 3, 29);
        break;
    case Visible:
        guide(p, 5, kLeft);
        guide(p, 27, kRight);
        profile(p, 5, 27);
        break;
    case Left:
        guide(p, 5, kLeft);
        guide(p, 17, kCentre);
        profile(p, 5, 17);
        break;
    case Right:
        guide(p, 15, kCentre);
        guide(p, 27, kRight);
        profile(p, 15, 27);
        break;
    }
    return picture;
}
