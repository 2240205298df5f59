/*
 * Sets up a QPainter's pen and brush and draws simple shapes with them. stroke() selects an
 * outline with no filling, fill() a filled shape with an outline, and larger shapes such as the
 * board and the badge build on both. The chosen pen, brush and font stay on the painter after a
 * helper returns, so whatever draws next has to set its own. Finished pictures are kept as Draw
 * callbacks in a map, by string key.
 */
#pragma once
// The strokes, fills and small shapes every icon of the painter is drawn
// with, in a 32-unit square, so that the pictures stay one consistent set.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cmath>
#include <functional>

namespace iconpaint {

inline const QColor kInk(43, 58, 74);
inline const QColor kBlue(47, 126, 216);
inline const QColor kWood(200, 137, 74);
inline const QColor kWoodDark(150, 96, 45);
inline const QColor kRed(217, 68, 58);
inline const QColor kGreen(63, 155, 79);
inline const QColor kGold(236, 180, 40);
inline const QColor kPaper(250, 250, 246);

using Draw = std::function<void(QPainter&)>;

inline QPen pen(const QColor& c, double w = 2.2)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

inline void stroke(QPainter& p, const QColor& c, double w = 2.2)
{
    p.setPen(pen(c, w));
    p.setBrush(Qt::NoBrush);
}

inline void fill(QPainter& p, const QColor& fillColour, const QColor& line = kInk, double w = 1.6)
{
    p.setPen(pen(line, w));
    p.setBrush(fillColour);
}

// The angle is the direction of travel in painter coordinates, where y grows downwards, so 90
// points down. The two rear corners lie 0.5 radians either side of the shaft: at angle 0 and size
// 6 they are about 5.3 behind the tip and 2.9 above and below it.
inline void arrowHead(QPainter& p, QPointF tip, double angleDeg, const QColor& c, double size = 6)
{
    const double a = angleDeg * M_PI / 180;
    QPolygonF head;
    head << tip << tip - QPointF(std::cos(a - 0.5) * size, std::sin(a - 0.5) * size)
         << tip - QPointF(std::cos(a + 0.5) * size, std::sin(a + 0.5) * size);
    p.setPen(pen(c, 1.2));
    p.setBrush(c);
    p.drawPolygon(head);
}

inline void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c = kBlue)
{
    stroke(p, c);
    p.drawLine(from, to);
    const QPointF d = to - from;
    arrowHead(p, to, std::atan2(d.y(), d.x()) * 180 / M_PI, c);
}

inline void curvedArrow(QPainter& p, QRectF box, double start, double span, const QColor& c = kBlue)
{
    stroke(p, c);
    // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock.
    p.drawArc(box, int(start * 16), int(span * 16));
    const double end = (start + span) * M_PI / 180;
    const QPointF centre = box.center();
    // The sine is subtracted because arc angles turn with y upwards while the painter's y runs
    // down. The tangent below gets the same flip before it becomes an arrowHead() angle.
    const QPointF tip(centre.x() + box.width() / 2 * std::cos(end), centre.y() - box.height() / 2 * std::sin(end));
    const double tangent = (start + span + (span > 0 ? 90 : -90)) * M_PI / 180;
    arrowHead(p, tip, std::atan2(-std::sin(tangent), std::cos(tangent)) * 180 / M_PI, c);
}

inline void page(QPainter& p, QRectF r, const QColor& colour = kPaper)
{
    fill(p, colour);
    QPolygonF shape;
    shape << r.topLeft() << QPointF(r.right() - 6, r.top()) << QPointF(r.right(), r.top() + 6) << r.bottomRight()
          << r.bottomLeft();
    p.drawPolygon(shape);
    p.drawLine(QPointF(r.right() - 6, r.top()), QPointF(r.right() - 6, r.top() + 6));
    p.drawLine(QPointF(r.right() - 6, r.top() + 6), QPointF(r.right(), r.top() + 6));
}

inline void board(QPainter& p, QRectF r)
{
    fill(p, kWood, kWoodDark);
    p.drawRoundedRect(r, 2, 2);
    stroke(p, kWoodDark, 1.2);
    // The grain lines are 5 apart, drop 1 unit to the right, and stop short of the bottom edge.
    for (double y = r.top() + 4; y < r.bottom() - 2; y += 5)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y + 1));
}

inline void letters(QPainter& p, const QString& text, const QColor& c, double size = 14, QRectF box = QRectF(0, 0, 32, 32))
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // A pixel size follows the painter's scaling like the shapes do; the fraction is cut off, so a
    // size below 1 becomes an invalid 0.
    f.setPixelSize(int(size));
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(box, Qt::AlignCenter, text);
}

inline void plusMinus(QPainter& p, bool plus, QPointF at)
{
    fill(p, plus ? kGreen : kRed, Qt::white, 1.0);
    p.drawEllipse(at, 6, 6);
    stroke(p, Qt::white, 2);
    p.drawLine(at + QPointF(-3.5, 0), at + QPointF(3.5, 0));
    if (plus)
        p.drawLine(at + QPointF(0, -3.5), at + QPointF(0, 3.5));
}

// The pattern editor's tool, filter and selection pictures.
void addPatternEditorDrawings(QMap<QString, Draw>& d);

} // namespace iconpaint
