// The pattern editor's pictures: its brush and fill tools, the dropper,
// the level and rotate tweaks, the whole-pattern filters, the selection
// tools and kinds, and its view options, drawn as the program's other
// tools are.
#include "IconPrimitives.h"

namespace iconpaint {

namespace {

// This repeats the RGB of kGreen, and kSelection that of kInk, as separate constants, so a change
// to the shared colours does not reach the paint or the selection outlines.
const QColor kPaint(63, 155, 79);      // the green of the editor's false colours
const QColor kSelection(43, 58, 74);   // the marching ants' dashes
const QColor kRubber(235, 120, 140);

// Qt measures dash lengths in pen widths, so a wider pen also gives longer dashes and gaps. The
// brush is cleared so that selection shapes stay hollow.
void dashed(QPainter& p, double width = 1.6)
{
    QPen dash = pen(kSelection, width);
    dash.setStyle(Qt::DashLine);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
}

// A brush lying from the top right to a tip at the bottom left.
void brush(QPainter& p, const QColor& paint)
{
    // Handle, metal collar and bristles share their corner points, (15, 15) and (17, 17), then
    // (11, 19) and (13, 21). Moving one part means moving the matching points of its neighbour, or
    // a gap opens.
    fill(p, kWood, kWoodDark, 1.2);
    p.drawPolygon(QPolygonF({QPointF(28, 2), QPointF(30, 4), QPointF(17, 17), QPointF(15, 15)}));
    fill(p, QColor(190, 196, 204), kInk, 1.2);
    p.drawPolygon(QPolygonF({QPointF(15, 15), QPointF(17, 17), QPointF(13, 21), QPointF(11, 19)}));
    fill(p, paint, kInk, 1.2);
    QPainterPath tip(QPointF(11, 19));
    tip.quadTo(QPointF(4, 20), QPointF(3, 29));
    tip.quadTo(QPointF(12, 28), QPointF(13, 21));
    tip.closeSubpath();
    p.drawPath(tip);
}

void sparkle(QPainter& p, QPointF at, double r, const QColor& c = kGold)
{
    fill(p, c, QColor(200, 140, 0), 1.0);
    QPolygonF star;
    // Eight corners at 45 degree steps alternate between the full radius and 0.38 of it, which
    // gives a four-pointed star with its points on the axes. For r = 6 the inner corners lie 2.28
    // from the centre.
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4, len = i % 2 ? r * 0.38 : r;
        star << at + QPointF(std::cos(a) * len, std::sin(a) * len);
    }
    p.drawPolygon(star);
}

// A wand from the bottom left to a star at the top right.
void wand(QPainter& p)
{
    stroke(p, kInk, 3.2);
    p.drawLine(QPointF(4, 28), QPointF(19, 13));
    stroke(p, Qt::white, 1.4);
    p.drawLine(QPointF(6, 26), QPointF(9, 23));
    // The star comes last to cover the end of the stick, which stops about 4.2 from the star's
    // centre and reaches 1.6 further with its round cap, just past the inner corner at 3.04.
    sparkle(p, QPointF(22, 10), 8);
}

// A relief seen from the side: a profile over a base line.
QPainterPath profile()
{
    // The path is left open: filling it closes it along y = 26, but the outline gets no base line.
    // The curve only approaches its control points, so the top of the hill is at y = 12.5, not 8.
    QPainterPath hill(QPointF(3, 26));
    hill.lineTo(QPointF(6, 26));
    hill.cubicTo(QPointF(9, 8), QPointF(23, 8), QPointF(26, 26));
    hill.lineTo(QPointF(29, 26));
    return hill;
}

// Zero draws the plain selection, a positive kind adds a plus badge and a negative one a minus
// badge. The badge is drawn second because it overlaps the rectangle's lower right corner.
void selectionKind(QPainter& p, int kind)
{
    dashed(p);
    p.drawRect(QRectF(3, 5, 20, 17));
    if (kind != 0)
        plusMinus(p, kind > 0, QPointF(24, 24));
}

} // namespace

// Stores one callback per key, replacing an entry that already has that key; nothing is painted
// until a callback is run. The lambdas capture nothing, so they do not depend on this call's
// lifetime. Each sets its own pen and brush before drawing, and those that move or rotate the
// painter restore it, so the pictures can be drawn in any order.
void addPatternEditorDrawings(QMap<QString, Draw>& d)
{
    d["crop"] = [](QPainter& p) {
        stroke(p, kInk, 2.6);
        p.drawPolyline(QPolygonF({QPointF(8, 2), QPointF(8, 24), QPointF(30, 24)}));
        p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(24, 8), QPointF(24, 30)}));
        // The transparent pen keeps the area free of an outline. The bars run along 8 and 24 and
        // are 2.6 wide, so their inner edges are at 9.3 and 22.7, and the square from 9.5 to 22.5
        // just fits between them.
        fill(p, QColor(180, 205, 240), Qt::transparent, 0);
        p.drawRect(QRectF(9.5, 9.5, 13, 13));
    };
    d["paintBrush"] = [](QPainter& p) { brush(p, kPaint); };
    d["magicPaintBrush"] = [](QPainter& p) {
        brush(p, kBlue);
        sparkle(p, QPointF(8, 8), 6);
    };
    d["carvingTool"] = [](QPainter& p) {
        // A gouge: a wooden handle and a blade cutting a groove.
        fill(p, kWood, kWoodDark, 1.2);
        p.drawRoundedRect(QRectF(18, 2, 7, 14), 2, 2);
        fill(p, QColor(190, 196, 204), kInk, 1.2);
        // The blade's upper edge at y = 16 is the lower edge of the handle, and the groove ends at
        // the height of the blade's tip, y = 28.
        p.drawPolygon(QPolygonF({QPointF(19, 16), QPointF(24, 16), QPointF(23, 25), QPointF(21.5, 28), QPointF(20, 25)}));
        stroke(p, kWoodDark, 2.2);
        QPainterPath groove(QPointF(3, 26));
        groove.quadTo(QPointF(12, 30), QPointF(19, 28));
        p.drawPath(groove);
    };
    d["eraser"] = [](QPainter& p) {
        p.save();
        // Translating before rotating makes (16, 16) the pivot, and the two halves meet at local x
        // = -4. The corner at local (-13, 6), before rounding, lands near (9.9, 29), on the line
        // drawn below. That line comes after restore() so that it stays level.
        p.translate(16, 16);
        p.rotate(-40);
        fill(p, kRubber, kInk, 1.4);
        p.drawRoundedRect(QRectF(-4, -6, 16, 12), 2, 2);
        fill(p, Qt::white, kInk, 1.4);
        p.drawRoundedRect(QRectF(-13, -6, 9, 12), 2, 2);
        p.restore();
        stroke(p, kInk, 1.4);
        p.drawLine(QPointF(3, 29), QPointF(20, 29));
    };
    d["blurTool"] = [](QPainter& p) {
        // A drop of water, softening what it falls on.
        QRadialGradient g(QPointF(14, 19), 12);
        g.setColorAt(0, QColor(220, 235, 250));
        g.setColorAt(1, kBlue);
        p.setPen(pen(kInk, 1.4));
        p.setBrush(g);
        // The right half is mirrored about x = 16 to make the left one, and the last curve ends on
        // the starting point, so the outline closes by itself.
        QPainterPath drop(QPointF(16, 3));
        drop.cubicTo(QPointF(20, 12), QPointF(26, 16), QPointF(26, 21));
        drop.cubicTo(QPointF(26, 27), QPointF(21, 30), QPointF(16, 30));
        drop.cubicTo(QPointF(11, 30), QPointF(6, 27), QPointF(6, 21));
        drop.cubicTo(QPointF(6, 16), QPointF(12, 12), QPointF(16, 3));
        p.drawPath(drop);
    };
    d["paintBucket"] = [](QPainter& p) {
        p.save();
        p.translate(14, 16);
        p.rotate(-30);
        fill(p, QColor(190, 196, 204), kInk, 1.4);
        p.drawPolygon(QPolygonF({QPointF(-8, -7), QPointF(8, -7), QPointF(6, 10), QPointF(-6, 10)}));
        stroke(p, kInk, 1.4);
        // The upper half of this ellipse starts and ends at (8, -7) and (-8, -7), the rim's
        // corners, so the handle has to change along with the bucket's polygon.
        p.drawArc(QRectF(-8, -14, 16, 14), 0, 180 * 16);
        p.restore();
        fill(p, kPaint, kPaint, 1.0);
        QPainterPath spill(QPointF(21, 9));
        spill.quadTo(QPointF(29, 14), QPointF(28, 24));
        spill.quadTo(QPointF(25, 27), QPointF(24, 22));
        spill.quadTo(QPointF(24, 15), QPointF(21, 9));
        p.drawPath(spill);
    };
    d["eyedropper"] = [](QPainter& p) {
        fill(p, kInk, kInk, 1.0);
        p.drawRoundedRect(QRectF(20, 2, 9, 7), 3, 3);
        p.save();
        p.translate(16, 16);
        p.rotate(-45);
        fill(p, QColor(220, 235, 250), kInk, 1.4);
        p.drawRect(QRectF(-3, -4, 6, 14));
        p.restore();
        stroke(p, kInk, 1.6);
        p.drawLine(QPointF(8, 24), QPointF(4, 28));
        fill(p, kPaint, kPaint, 1.0);
        p.drawEllipse(QPointF(4, 29), 2, 2);
    };
    d["rotateCenter"] = [](QPainter& p) {
        stroke(p, kInk, 1.4);
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
        stroke(p, kRed, 2.0);
        p.drawLine(QPointF(7, 22), QPointF(25, 10));
        // The arc ends at 30 + 70 = 100 degrees, which puts the tip near (13.7, 3.2) with the head
        // pointing left and slightly down.
        curvedArrow(p, QRectF(3, 3, 26, 26), 30, 70, kBlue);
    };
    d["level"] = [](QPainter& p) {
        // A spirit level with its bubble in the middle.
        fill(p, kGold, QColor(170, 120, 10), 1.4);
        p.drawRoundedRect(QRectF(2, 11, 28, 10), 2, 2);
        fill(p, QColor(210, 245, 200), kInk, 1.2);
        p.drawRoundedRect(QRectF(10, 13, 12, 6), 3, 3);
        fill(p, Qt::white, kInk, 0.8);
        p.drawEllipse(QPointF(16, 16), 2, 2);
        // The marks at 12.5 and 19.5 are equally far from the centre at 16 and leave the bubble,
        // 14 to 18, clear between them.
        stroke(p, kInk, 1.0);
        p.drawLine(QPointF(12.5, 13), QPointF(12.5, 19));
        p.drawLine(QPointF(19.5, 13), QPointF(19.5, 19));
    };
    d["updown"] = [](QPainter& p) {
        // The order of the end points sets the direction: y falls from 28 to 4, so this arrow
        // points up, and the next one down.
        arrow(p, QPointF(10, 28), QPointF(10, 4), kGreen);
        arrow(p, QPointF(22, 4), QPointF(22, 28), kRed);
    };
    d["roundEdges"] = [](QPainter& p) {
        fill(p, kWood, kWoodDark, 1.4);
        QPainterPath block(QPointF(3, 28));
        block.lineTo(QPointF(3, 16));
        // The control point is the square corner the block would have had, so the curve meets both
        // straight sides smoothly.
        block.quadTo(QPointF(3, 6), QPointF(13, 6));
        block.lineTo(QPointF(19, 6));
        block.quadTo(QPointF(29, 6), QPointF(29, 16));
        block.lineTo(QPointF(29, 28));
        block.closeSubpath();
        p.drawPath(block);
    };
    d["trimEdges"] = [](QPainter& p) {
        fill(p, kWood, kWoodDark, 1.4);
        p.drawPath(profile());
        // dashed() draws only in the selection colour, so the red cut builds its own pen. Both
        // cuts are 5 units in from the ends of profile(), at 3 and 29.
        QPen cut = pen(kRed, 1.8);
        cut.setStyle(Qt::DashLine);
        p.setPen(cut);
        p.drawLine(QPointF(8, 3), QPointF(8, 29));
        p.drawLine(QPointF(24, 3), QPointF(24, 29));
    };
    d["blurFilter"] = [](QPainter& p) {
        QRadialGradient g(QPointF(16, 16), 14);
        g.setColorAt(0, kBlue);
        g.setColorAt(0.55, QColor(120, 170, 230, 200));
        // The colour reaches zero alpha at radius 14, exactly the circle's edge, so with no pen
        // the blot fades out without a visible rim.
        g.setColorAt(1, QColor(220, 235, 250, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(2, 2, 28, 28));
    };
    d["denoiseFilter"] = [](QPainter& p) {
        stroke(p, kRed, 1.6);
        p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(6, 6), QPointF(9, 13), QPointF(12, 5), QPointF(15, 12),
                                  QPointF(18, 7), QPointF(21, 12), QPointF(24, 5), QPointF(29, 10)}));
        stroke(p, kGreen, 2.4);
        QPainterPath smooth(QPointF(3, 24));
        smooth.cubicTo(QPointF(12, 18), QPointF(20, 30), QPointF(29, 22));
        p.drawPath(smooth);
    };
    d["quantize"] = [](QPainter& p) {
        fill(p, kWood, kWoodDark, 1.4);
        // Each pair of points is one tread, at heights 22, 15, 9 and 3; drawPolygon() adds the
        // closing base edge.
        p.drawPolygon(QPolygonF({QPointF(3, 28), QPointF(3, 22), QPointF(10, 22), QPointF(10, 15), QPointF(17, 15),
                                 QPointF(17, 9), QPointF(24, 9), QPointF(24, 3), QPointF(29, 3), QPointF(29, 28)}));
    };
    d["rectSelect"] = [](QPainter& p) { selectionKind(p, 0); };
    d["rectSelectAdd"] = [](QPainter& p) { selectionKind(p, 1); };
    d["rectSelectMinus"] = [](QPainter& p) { selectionKind(p, -1); };
    d["circleSelect"] = [](QPainter& p) {
        dashed(p);
        p.drawEllipse(QRectF(4, 4, 24, 24));
    };
    d["freehandSelect"] = [](QPainter& p) {
        dashed(p);
        QPainterPath lasso(QPointF(6, 20));
        lasso.cubicTo(QPointF(0, 6), QPointF(22, 0), QPointF(28, 10));
        lasso.cubicTo(QPointF(31, 20), QPointF(18, 24), QPointF(11, 21));
        // The tail runs on from the end of the loop, which is left open on purpose of shape: with
        // no brush set, nothing fills it.
        lasso.quadTo(QPointF(8, 26), QPointF(12, 30));
        p.drawPath(lasso);
    };
    d["magicWand"] = [](QPainter& p) { wand(p); };
    d["magicWandUpr"] = [](QPainter& p) {
        wand(p);
        // The arrow stays below the star, whose lowest point is at y = 18. The lower variant swaps
        // the end points and the colour.
        arrow(p, QPointF(27, 30), QPointF(27, 19), kGreen);
    };
    d["magicWandLwr"] = [](QPainter& p) {
        wand(p);
        arrow(p, QPointF(27, 19), QPointF(27, 30), kRed);
    };
    d["boardtexture"] = [](QPainter& p) {
        // On this board the grain lines start at y = 9, 14, 19 and 24; the knot's ring is drawn
        // over the second one.
        board(p, QRectF(3, 5, 26, 22));
        stroke(p, QColor(120, 75, 35), 1.2);
        p.drawEllipse(QRectF(17, 11, 6, 4));
    };
    d["colorize"] = [](QPainter& p) {
        // The editor's false colours: heights from green to blue.
        QLinearGradient g(3, 28, 29, 4);
        g.setColorAt(0, QColor(0, 255, 128));
        g.setColorAt(0.5, QColor(0, 200, 220));
        g.setColorAt(1, QColor(0, 60, 220));
        p.setPen(pen(kInk, 1.4));
        p.setBrush(g);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        fill(p, Qt::white, kInk, 1.0);
        p.drawEllipse(QRectF(12, 12, 8, 8));
    };
    d["highlight"] = [](QPainter& p) {
        // The empty canvas tinted red around a relief.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                p.setPen(Qt::NoPen);
                p.setBrush((x + y) % 2 ? QColor(180, 200, 230) : QColor(150, 180, 220));
                p.drawRect(QRectF(4 + x * 6, 4 + y * 6, 6, 6));
            }
        // The tint covers the same 24-unit square as the four by four cells of 6. An alpha of 100
        // out of 255 lets the checks show through, and the loop's missing pen still applies, so it
        // has no outline. The white disc follows the tint to stay untinted.
        p.setBrush(QColor(255, 0, 0, 100));
        p.drawRect(QRectF(4, 4, 24, 24));
        fill(p, Qt::white, kInk, 1.2);
        p.drawEllipse(QRectF(10, 10, 12, 12));
    };
}

} // namespace iconpaint
