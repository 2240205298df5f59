// Draws the program's own toolbar and menu icons into PNG files at build
// time: for each icon word the 22 and 32 pixel pictures, normal and
// disabled ("BW"), and a resource list naming them. Every picture is drawn
// in a 32-unit square with a small set of strokes and fills, so the set
// stays consistent and legible at 22 pixels.
#include "IconPrimitives.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

namespace iconpaint {

namespace {

// Draws a disc of radius 4.5 round the given centre and eight separate rays, each from 6.5 to 9
// units out. The gap of 2 units between disc and rays keeps them apart once the picture is scaled
// down.
void sun(QPainter& p, QPointF at)
{
    fill(p, kGold, QColor(200, 140, 0), 1.2);
    p.drawEllipse(at, 4.5, 4.5);
    stroke(p, QColor(200, 140, 0), 1.6);
    for (int i = 0; i < 8; ++i) {
        // Steps of 45 degrees. As y grows downwards, i = 2 (90 degrees) gives the ray that points
        // down, from 6.5 to 9 units below the centre.
        const double a = i * M_PI / 4;
        p.drawLine(at + QPointF(std::cos(a) * 6.5, std::sin(a) * 6.5), at + QPointF(std::cos(a) * 9, std::sin(a) * 9));
    }
}

// A carving region: a wooden square with a recessed shape.
void carving(QPainter& p)
{
    // The board spans (3, 6) to (29, 26) and the recess is a circle of diameter 12 round (16, 16).
    // Several icons start with this picture and draw their own mark over it; one placed at (25,
    // 25) has its centre well outside the recess, on the lower right corner.
    board(p, QRectF(3, 6, 26, 20));
    fill(p, QColor(120, 75, 35), kWoodDark, 1.2);
    p.drawEllipse(QRectF(10, 10, 12, 12));
}

// The point passed in lies near the tip, not in the middle: the body starts 14 units above it and
// the tip ends 2 units below, both times the scale. With (16, 28) and scale 1.8, as the "bit" icon
// has it, the shape runs from y = 2.8 to 31.6 and just fits the square.
void bitShape(QPainter& p, QPointF at, double scale = 1)
{
    fill(p, QColor(190, 196, 204));
    QPolygonF bit;
    bit << at + QPointF(-3, -14) * scale << at + QPointF(3, -14) * scale << at + QPointF(3, -4) * scale
        << at + QPointF(0, 2) * scale << at + QPointF(-3, -4) * scale;
    p.drawPolygon(bit);
}

// Draws four columns whatever the count: the first "count" of them in the given colour, the rest
// in pale grey. A count of 0 or less leaves the four grey, and 4 or more colours them all.
void bars(QPainter& p, int count, const QColor& c)
{
    for (int i = 0; i < 4; ++i) {
        fill(p, i < count ? c : QColor(220, 224, 230), kInk, 1.0);
        // The columns stand on y = 26 and grow by 5 units each. The last one, i = 3, covers x 28
        // to 31 and y 6 to 26, so the group takes the right half of the square and the caller's
        // own picture has to stay left of x = 16.
        p.drawRect(QRectF(16 + i * 4, 26 - (i + 1) * 5, 3, (i + 1) * 5));
    }
}

// "vertical" speaks of the direction in which the boxes are lined up, not of the guide: when it is
// true, the boxes stand upright and the guide is a level line, as for top and bottom alignment.
void alignBars(QPainter& p, bool vertical, int edge)
{
    // Two boxes aligned against a guide: edge 0 start, 1 end, 2 middle.
    fill(p, kBlue, kInk, 1.2);
    // Only the widths and heights of these two are used; place() works out their positions.
    QRectF a(0, 0, 14, 7), b(0, 0, 22, 7);
    const double guide = edge == 0 ? 5 : edge == 1 ? 27 : 16;
    auto place = [&](QRectF r, double across) {
        // The start along the aligned direction. For edge 1 the box of length 14 starts at 27 - 14
        // = 13 and the one of length 22 at 27 - 22 = 5, so both end on the guide at 27. For edge 2
        // they start at 9 and 5, and both have their middle at 16.
        double start = edge == 0 ? guide : edge == 1 ? guide - r.width() : guide - r.width() / 2;
        return vertical ? QRectF(across, start, r.height(), r.width()) : QRectF(start, across, r.width(), r.height());
    };
    // The second argument is the position across the aligned direction: the boxes fill the bands 8
    // to 15 and 18 to 25, which leaves 3 units between them.
    p.drawRect(place(a, 8));
    p.drawRect(place(b, 18));
    stroke(p, kRed, 1.6);
    if (vertical)
        p.drawLine(QPointF(3, guide), QPointF(29, guide));
    else
        p.drawLine(QPointF(guide, 3), QPointF(guide, 29));
}

void mirror(QPainter& p, int axis)
{
    // axis 0: about a vertical line, 1: horizontal, 2: diagonal.
    p.save();
    // The picture below is drawn for a vertical axis only; for the others the painter is turned
    // about the centre of the square first. Qt applies the last transform first, so a point is
    // moved to the origin, rotated and moved back. The rotation by 90 puts the dashed line on y =
    // 16, and by 45 it runs from about (25, 7) to (7, 25).
    if (axis == 1) {
        p.translate(16, 16);
        p.rotate(90);
        p.translate(-16, -16);
    } else if (axis == 2) {
        p.translate(16, 16);
        p.rotate(45);
        p.translate(-16, -16);
    }
    fill(p, kBlue, kInk, 1.2);
    // The two triangles are mirror images about x = 16: each x in one is 32 minus the x in the
    // other, 13 with 19 and 4 with 28. Change them together.
    p.drawPolygon(QPolygonF({QPointF(13, 8), QPointF(13, 24), QPointF(4, 24)}));
    fill(p, QColor(180, 205, 240), kInk, 1.2);
    p.drawPolygon(QPolygonF({QPointF(19, 8), QPointF(19, 24), QPointF(28, 24)}));
    QPen dash = pen(kRed, 1.6);
    dash.setStyle(Qt::DashLine);
    p.setPen(dash);
    p.drawLine(QPointF(16, 3), QPointF(16, 29));
    // Takes back the rotation and the dashed pen, so a caller that goes on drawing has the plain
    // 32-unit square again.
    p.restore();
}

// Shows one shape, a dividing line and an arrow that crosses it. The picture is drawn with the
// line upright; "vertical" turns the whole of it by 90 degrees about the centre, so that the line
// lies level and the arrow runs down the right side.
void flip(QPainter& p, bool vertical)
{
    p.save();
    if (vertical) {
        p.translate(16, 16);
        p.rotate(90);
        p.translate(-16, -16);
    }
    fill(p, kBlue, kInk, 1.2);
    p.drawPolygon(QPolygonF({QPointF(4, 22), QPointF(13, 22), QPointF(13, 12)}));
    stroke(p, kInk, 1.6);
    p.drawLine(QPointF(16, 6), QPointF(16, 26));
    arrow(p, QPointF(8, 8), QPointF(25, 8), kRed);
    p.restore();
}

// Draws the board's face with F for front or R for rear. "turn" picks the arrow round it: 1 and -1
// for a quarter turn either way, 2 for a half turn, and no arrow for other values, of which the
// callers use 0.
void face(QPainter& p, bool rear, int turn)
{
    board(p, QRectF(6, 6, 20, 20));
    letters(p, rear ? QStringLiteral("R") : QStringLiteral("F"), Qt::white, 13);
    if (turn == 1)
        curvedArrow(p, QRectF(2, 2, 28, 28), 120, -100, kBlue);
    else if (turn == -1)
        curvedArrow(p, QRectF(2, 2, 28, 28), 60, 100, kBlue);
    else if (turn == 2)
        curvedArrow(p, QRectF(2, 2, 28, 28), 180, -180, kBlue);
}

// Column and row run from 0 to 2 and put the sun at 5, 16 or 27, which keeps its disc of radius
// 4.5 just inside the square. The callers use the eight outer cells; (1, 1) would put the sun on
// top of the board.
void light(QPainter& p, int col, int row)
{
    board(p, QRectF(9, 9, 14, 14));
    sun(p, QPointF(5 + col * 11, 5 + row * 11));
}

void feather(QPainter& p, const QString& label)
{
    // The gradient uses the same coordinates as the rectangle, x from 4 to 28, so the shading runs
    // exactly from edge to edge. If the rectangle moves, these must move with it.
    QLinearGradient g(4, 0, 28, 0);
    g.setColorAt(0, kWood);
    g.setColorAt(1, QColor(120, 75, 35));
    p.setPen(pen(kWoodDark, 1.2));
    p.setBrush(g);
    p.drawRect(QRectF(4, 5, 24, 12));
    // The label gets the strip below the board, y from 17 to 32. A text of more than two
    // characters, such as "1/8", is drawn at 9 instead of 11 to fit the width.
    letters(p, label, kInk, label.size() > 2 ? 9 : 11, QRectF(0, 17, 32, 15));
}

void draft(QPainter& p, int level)
{
    fill(p, kWood, kWoodDark);
    const double d = level * 3;
    p.drawPolygon(QPolygonF({QPointF(4, 24), QPointF(28, 24), QPointF(22 - d, 8), QPointF(10 + d, 8)}));
    if (level == 0) {
        fill(p, kWood, kWoodDark);
        p.drawRect(QRectF(8, 8, 16, 16));
    }
}

// The second circle is drawn over the first and covers where they overlap, x from 13 to 19. Mode 0
// leaves both plain, mode 1 puts a plus on the second, and mode 2 gives it the paper colour and a
// minus, so that it looks like a bite taken out of the first.
void merge(QPainter& p, int mode)
{
    fill(p, QColor(180, 205, 240), kInk, 1.4);
    p.drawEllipse(QRectF(3, 8, 16, 16));
    fill(p, mode == 2 ? kPaper : kBlue, kInk, 1.4);
    p.drawEllipse(QRectF(13, 8, 16, 16));
    if (mode == 1)
        letters(p, QStringLiteral("+"), Qt::white, 14, QRectF(13, 8, 16, 16));
    if (mode == 2)
        letters(p, QStringLiteral("\u2212"), kRed, 14, QRectF(13, 8, 16, 16));
}

// Modes 0 and 1 differ only in the colour of the circle, pale or strong blue. Any other mode gives
// the paper colour, but the red stroke across it is drawn for 2 alone.
void clip(QPainter& p, int mode)
{
    stroke(p, kInk, 1.6);
    p.drawRect(QRectF(4, 4, 24, 24));
    fill(p, mode == 0 ? QColor(180, 205, 240) : mode == 1 ? kBlue : kPaper, kInk, 1.4);
    p.drawEllipse(QRectF(9, 9, 14, 14));
    if (mode == 2) {
        stroke(p, kRed, 2);
        p.drawLine(QPointF(10, 22), QPointF(22, 10));
    }
}

// A negative level means no optimising and shows a red cross; 0 and up is the number of coloured
// bars. The bit stands left of x = 16, where the bars begin, and its tip at 24 + 2 = 26 is level
// with their foot.
void optimiseBit(QPainter& p, int level)
{
    bitShape(p, QPointF(9, 24));
    if (level < 0) {
        stroke(p, kRed, 2);
        p.drawLine(QPointF(17, 10), QPointF(28, 26));
        p.drawLine(QPointF(28, 10), QPointF(17, 26));
    } else {
        bars(p, level, kGreen);
    }
}

void quality(QPainter& p, int level)
{
    // The board ends at x = 15, one unit before the first bar.
    board(p, QRectF(3, 4, 12, 24));
    bars(p, level, kBlue);
}

// The three kinds share one rectangle, so the icons match when they stand side by side. Kind 0 is
// wood, kind 1 a light to dark grey gradient, and any other value a blank sheet struck through in
// red.
void texture(QPainter& p, int kind)
{
    if (kind == 0) {
        board(p, QRectF(4, 5, 24, 22));
    } else if (kind == 1) {
        QLinearGradient g(4, 0, 28, 0);
        g.setColorAt(0, QColor(250, 250, 245));
        g.setColorAt(1, QColor(150, 150, 140));
        p.setPen(pen(kInk, 1.4));
        p.setBrush(g);
        p.drawRect(QRectF(4, 5, 24, 22));
    } else {
        fill(p, kPaper);
        p.drawRect(QRectF(4, 5, 24, 22));
        stroke(p, kRed, 2);
        p.drawLine(QPointF(6, 25), QPointF(26, 7));
    }
}

// The point is the centre of a 6-unit square, so a mark needs 3 units of room on each side: at
// (28, 6) it covers x from 25 to 31. Call it after drawing the line it belongs to, or the line
// will run over the mark.
void vertexMark(QPainter& p, QPointF at, const QColor& c)
{
    fill(p, c, kInk, 1.2);
    p.drawRect(QRectF(at.x() - 3, at.y() - 3, 6, 6));
}

void lock(QPainter& p, bool closed)
{
    stroke(p, kInk, 2.4);
    // Qt counts arc angles in sixteenths of a degree, from three o'clock and counterclockwise, so
    // 0 and 180 * 16 give the upper half of the ellipse. The open lock has the same arc moved 6
    // units right and 2 up, off the middle of the body.
    if (closed)
        p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
    else
        p.drawArc(QRectF(15, 1, 14, 16), 0, 180 * 16);
    fill(p, kGold, kInk, 1.4);
    p.drawRoundedRect(QRectF(6, 13, 20, 15), 2, 2);
}

// The curve starts at (4, 24), ends at (28, 8) and passes close to the centre of the square, about
// (15, 17) halfway. Several icons set end marks, signs or dots at fixed points to match, so a
// change of the curve means moving those by hand.
void splineCurve(QPainter& p, const QColor& c = kInk)
{
    stroke(p, c);
    QPainterPath path(QPointF(4, 24));
    path.cubicTo(QPointF(10, 2), QPointF(20, 32), QPointF(28, 8));
    p.drawPath(path);
}

} // namespace

// Maps each icon word to the function that draws it. main() fetches the map once, and render()
// calls each function four times, each time on a new painter; a function must therefore draw the
// same picture on every call and can't rely on a pen or brush left by another icon. The word
// becomes the start of the file name, so it is case-sensitive and must be valid there. Assigning a
// word a second time silently replaces the first drawing. A new icon needs nothing more than an
// entry here.
QMap<QString, Draw> drawings()
{
    QMap<QString, Draw> d;
    d["newdoc"] = [](QPainter& p) { page(p, QRectF(7, 3, 18, 26)); plusMinus(p, true, QPointF(23, 23)); };
    d["open"] = [](QPainter& p) {
        fill(p, kGold, QColor(170, 120, 10));
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(12, 8), QPointF(14, 11), QPointF(27, 11), QPointF(27, 26), QPointF(3, 26)}));
        // The front of the folder is drawn after the back and hides its lower part.
        fill(p, QColor(250, 210, 90), QColor(170, 120, 10));
        p.drawPolygon(QPolygonF({QPointF(3, 26), QPointF(8, 15), QPointF(31, 15), QPointF(27, 26)}));
    };
    d["save"] = [](QPainter& p) {
        fill(p, kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        fill(p, kPaper, kInk, 1.2);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.drawRect(QRectF(8, 18, 16, 10));
    };
    d["import"] = [](QPainter& p) {
        stroke(p, kInk, 2);
        p.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(4, 28), QPointF(28, 28), QPointF(28, 18)}));
        arrow(p, QPointF(16, 2), QPointF(16, 22), kGreen);
    };
    d["exporttodisk"] = [](QPainter& p) {
        fill(p, QColor(70, 80, 95));
        p.drawRoundedRect(QRectF(8, 16, 16, 13), 2, 2);
        fill(p, kGold, kInk, 1);
        p.drawRect(QRectF(11, 16, 10, 4));
        arrow(p, QPointF(16, 2), QPointF(16, 14), kGreen);
    };
    d["hack"] = [](QPainter& p) { page(p, QRectF(7, 3, 18, 26)); letters(p, QStringLiteral("?"), kBlue, 14); };
    d["print"] = [](QPainter& p) {
        // The order makes the sheets pass through the printer: the upper page goes first, so that
        // the body covers its lowest 2 units, and the lower page last, lying over the bottom of
        // the body.
        page(p, QRectF(9, 2, 14, 12));
        fill(p, QColor(120, 130, 145));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        page(p, QRectF(9, 20, 14, 10));
    };
    d["undo"] = [](QPainter& p) { curvedArrow(p, QRectF(6, 8, 20, 18), 0, 160, kBlue); };
    // The mirror image of undo: the start angle becomes 180 minus the old one and the sweep
    // changes sign, 0 and 160 turning into 180 and -160. rotateRight and rotateleft below are
    // paired the same way.
    d["redo"] = [](QPainter& p) { curvedArrow(p, QRectF(6, 8, 20, 18), 180, -160, kBlue); };
    d["cut"] = [](QPainter& p) {
        stroke(p, kInk, 2);
        p.drawLine(QPointF(10, 4), QPointF(21, 21));
        p.drawLine(QPointF(22, 4), QPointF(11, 21));
        stroke(p, kRed, 2.2);
        p.drawEllipse(QRectF(5, 20, 8, 8));
        p.drawEllipse(QRectF(19, 20, 8, 8));
    };
    d["copy"] = [](QPainter& p) { page(p, QRectF(4, 3, 15, 20)); page(p, QRectF(13, 9, 15, 20)); };
    d["paste"] = [](QPainter& p) {
        fill(p, kWood, kWoodDark);
        p.drawRoundedRect(QRectF(4, 5, 20, 24), 2, 2);
        fill(p, QColor(190, 196, 204));
        p.drawRect(QRectF(10, 3, 8, 5));
        page(p, QRectF(14, 12, 14, 18));
    };
    d["delete"] = [](QPainter& p) {
        stroke(p, kRed, 4);
        p.drawLine(QPointF(7, 7), QPointF(25, 25));
        p.drawLine(QPointF(25, 7), QPointF(7, 25));
    };
    d["pointer"] = [](QPainter& p) {
        fill(p, Qt::white, kInk, 1.8);
        p.drawPolygon(QPolygonF({QPointF(9, 3), QPointF(9, 25), QPointF(14, 20), QPointF(18, 29), QPointF(22, 27),
                                 QPointF(18, 19), QPointF(25, 19)}));
    };
    d["rotate"] = [](QPainter& p) { curvedArrow(p, QRectF(5, 5, 22, 22), 90, 270, kBlue); };
    d["pan"] = [](QPainter& p) {
        arrow(p, QPointF(16, 16), QPointF(16, 3));
        arrow(p, QPointF(16, 16), QPointF(16, 29));
        arrow(p, QPointF(16, 16), QPointF(3, 16));
        arrow(p, QPointF(16, 16), QPointF(29, 16));
    };
    d["zoom"] = [](QPainter& p) {
        fill(p, QColor(220, 235, 250), kInk, 2.4);
        p.drawEllipse(QRectF(4, 4, 17, 17));
        stroke(p, kInk, 4);
        // The lens has its centre at (12.5, 12.5) and radius 8.5, so its rim crosses the diagonal
        // near 18.5 and the handle starts right there.
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
    };
    d["lookat"] = [](QPainter& p) {
        fill(p, Qt::white, kInk, 1.8);
        QPainterPath eye(QPointF(3, 16));
        // A quadratic curve reaches only halfway to its control point: with the ends at y = 16 and
        // the control point at 3, the top lies at (16 + 2 * 3 + 16) / 4 = 9.5. The lower lid ends
        // at 22.5, which leaves room for the pupil of radius 5.
        eye.quadTo(QPointF(16, 3), QPointF(29, 16));
        eye.quadTo(QPointF(16, 29), QPointF(3, 16));
        p.drawPath(eye);
        fill(p, kBlue, kInk, 1);
        p.drawEllipse(QPointF(16, 16), 5, 5);
    };
    d["line"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawLine(QPointF(5, 26), QPointF(27, 6));
        vertexMark(p, QPointF(5, 26), kBlue);
        vertexMark(p, QPointF(27, 6), kBlue);
    };
    // The word is used as spelled here for the file names and the resource list, so correcting it
    // would rename the pictures for whoever loads them.
    d["coonectline"] = [](QPainter& p) {
        stroke(p, kInk);
        QPolygonF pts({QPointF(4, 26), QPointF(11, 8), QPointF(20, 22), QPointF(28, 6)});
        p.drawPolyline(pts);
        for (const QPointF& pt : pts)
            vertexMark(p, pt, kBlue);
    };
    d["spline"] = [](QPainter& p) { splineCurve(p); vertexMark(p, QPointF(4, 24), kBlue); vertexMark(p, QPointF(28, 8), kBlue); };
    d["SmartDrawingTool"] = [](QPainter& p) {
        splineCurve(p);
        sun(p, QPointF(24, 24));
    };
    d["square"] = [](QPainter& p) { fill(p, QColor(220, 235, 250)); p.drawRect(QRectF(6, 6, 20, 20)); };
    d["rectangle"] = [](QPainter& p) { fill(p, QColor(220, 235, 250)); p.drawRect(QRectF(3, 9, 26, 15)); };
    d["circle"] = [](QPainter& p) { fill(p, QColor(220, 235, 250)); p.drawEllipse(QRectF(5, 5, 22, 22)); };
    d["oval"] = [](QPainter& p) { fill(p, QColor(220, 235, 250)); p.drawEllipse(QRectF(3, 9, 26, 15)); };
    d["curve"] = [](QPainter& p) {
        stroke(p, kInk);
        // From 20 degrees over 140 degrees, in sixteenths. The arc ends near (27.3, 17.2) and
        // (4.7, 17.2), and the marks below, centred at x = 26 and 6, cover both ends.
        p.drawArc(QRectF(4, 8, 24, 28), 20 * 16, 140 * 16);
        vertexMark(p, QPointF(6, 17), kBlue);
        vertexMark(p, QPointF(26, 17), kBlue);
    };
    d["trim"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawLine(QPointF(16, 3), QPointF(16, 29));
        p.drawLine(QPointF(3, 16), QPointF(16, 16));
        // The dotted red part continues the solid line past the crossing: it is the piece that
        // trimming takes away.
        QPen dash = pen(kRed, 2);
        dash.setStyle(Qt::DotLine);
        p.setPen(dash);
        p.drawLine(QPointF(16, 16), QPointF(29, 16));
    };
    d["tiltpan2"] = [](QPainter& p) {
        // Only the board is tilted. It is centred on the origin, so it turns about its own middle
        // at (16, 18), and the restore puts the arrow back into straight coordinates.
        p.save();
        p.translate(16, 18);
        p.rotate(-18);
        board(p, QRectF(-12, -6, 24, 12));
        p.restore();
        curvedArrow(p, QRectF(4, 2, 24, 14), 160, -140, kBlue);
    };
    d["make_vector_group"] = [](QPainter& p) {
        QPen dash = pen(kInk, 1.4);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 26, 26));
        splineCurve(p, kBlue);
    };
    d["edit_envelope"] = [](QPainter& p) {
        fill(p, QColor(220, 235, 250), kBlue, 2);
        QPainterPath path(QPointF(4, 8));
        // The control points lie at y = 0 and 32, but the curves go only halfway to them, so the
        // outline stays between y = 4 and 28.
        path.quadTo(QPointF(16, 0), QPointF(28, 8));
        path.lineTo(28, 24);
        path.quadTo(QPointF(16, 32), QPointF(4, 24));
        path.closeSubpath();
        p.drawPath(path);
        letters(p, QStringLiteral("A"), kInk, 14);
    };
    d["pattern_along_path"] = [](QPainter& p) {
        splineCurve(p, kInk);
        fill(p, kBlue, kInk, 1);
        // Fixed points that lie close to splineCurve's line; they are not computed from it.
        for (QPointF at : {QPointF(7, 17), QPointF(16, 16), QPointF(25, 14)})
            p.drawEllipse(at, 3, 3);
    };
    d["typetool"] = [](QPainter& p) { letters(p, QStringLiteral("T"), kInk, 26); };
    d["route"] = [](QPainter& p) {
        board(p, QRectF(3, 14, 26, 14));
        stroke(p, QColor(90, 55, 25), 3);
        p.drawLine(QPointF(6, 21), QPointF(26, 21));
        bitShape(p, QPointF(24, 18), 0.9);
    };
    d["shell"] = [](QPainter& p) {
        fill(p, QColor(245, 200, 170), QColor(170, 90, 60), 1.6);
        QPainterPath sh(QPointF(16, 28));
        sh.cubicTo(QPointF(2, 22), QPointF(2, 6), QPointF(16, 4));
        sh.cubicTo(QPointF(30, 6), QPointF(30, 22), QPointF(16, 28));
        p.drawPath(sh);
        stroke(p, QColor(170, 90, 60), 1.2);
        // Five ribs fan out from the foot of the shell to x = 6, 11, 16, 21 and 26. The outer ones
        // end lower, at y = 9 against 7 in the middle, to follow the rounded rim.
        for (int i = -2; i <= 2; ++i)
            p.drawLine(QPointF(16, 27), QPointF(16 + i * 5, 7 + std::abs(i)));
    };
    d["patternstore"] = [](QPainter& p) {
        fill(p, kGreen, kInk, 1.4);
        p.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(27, 12), QPointF(24, 28), QPointF(8, 28)}));
        stroke(p, kInk, 2);
        p.drawArc(QRectF(10, 4, 12, 14), 0, 180 * 16);
    };
    d["linktoTSweb"] = [](QPainter& p) {
        fill(p, QColor(210, 230, 250), kBlue, 2);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        stroke(p, kBlue, 1.4);
        p.drawEllipse(QRectF(11, 4, 10, 24));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
    };
    d["drill"] = [](QPainter& p) {
        board(p, QRectF(3, 20, 26, 9));
        bitShape(p, QPointF(16, 19));
        fill(p, QColor(90, 55, 25), QColor(90, 55, 25), 1);
        p.drawEllipse(QPointF(16, 24), 3, 2);
    };
    d["KeyholeTool"] = [](QPainter& p) {
        board(p, QRectF(4, 3, 24, 26));
        fill(p, QColor(60, 35, 15), QColor(60, 35, 15), 1);
        p.drawEllipse(QPointF(16, 11), 5, 5);
        // The slot starts at the centre of the round hole, not at its rim, so the two join without
        // a gap.
        p.drawRect(QRectF(14, 11, 4, 13));
    };
    d["addvertex"] = [](QPainter& p) { splineCurve(p); plusMinus(p, true, QPointF(16, 16)); };
    d["removevertex"] = [](QPainter& p) { splineCurve(p); plusMinus(p, false, QPointF(16, 16)); };
    d["attach"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawLine(QPointF(4, 26), QPointF(16, 16));
        p.drawLine(QPointF(16, 16), QPointF(28, 24));
        fill(p, kGreen, kInk, 1.2);
        p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    };
    d["removeattach"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawLine(QPointF(4, 26), QPointF(13, 18));
        p.drawLine(QPointF(19, 18), QPointF(28, 24));
        fill(p, kRed, kInk, 1.2);
        p.drawEllipse(QPointF(16, 12), 4.5, 4.5);
    };
    d["break"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawLine(QPointF(3, 20), QPointF(13, 16));
        p.drawLine(QPointF(19, 16), QPointF(29, 12));
        stroke(p, kRed, 2);
        p.drawLine(QPointF(14, 6), QPointF(18, 26));
    };
    d["ChangeForm_line"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawLine(QPointF(4, 24), QPointF(28, 8));
        letters(p, QStringLiteral("L"), kBlue, 12, QRectF(14, 16, 18, 16));
    };
    d["ChangeForm_arc"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawArc(QRectF(4, 8, 24, 28), 20 * 16, 140 * 16);
        letters(p, QStringLiteral("A"), kBlue, 12, QRectF(14, 16, 18, 16));
    };
    d["ChangeForm_spline"] = [](QPainter& p) {
        splineCurve(p);
        letters(p, QStringLiteral("S"), kBlue, 12, QRectF(0, 0, 16, 16));
    };
    d["horizontal"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        letters(p, QStringLiteral("H"), kBlue, 12, QRectF(0, 0, 32, 14));
    };
    d["vertical"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        letters(p, QStringLiteral("V"), kBlue, 12, QRectF(17, 0, 15, 32));
    };
    d["maketangent"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawEllipse(QRectF(6, 10, 16, 16));
        stroke(p, kBlue);
        // The line lies on y = 10, the top of the circle's box, so it touches the circle at one
        // point.
        p.drawLine(QPointF(2, 10), QPointF(30, 10));
    };
    d["carveregion"] = [](QPainter& p) { carving(p); };
    d["cutpath"] = [](QPainter& p) {
        board(p, QRectF(3, 5, 26, 22));
        QPen dash = pen(kRed, 2);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        // The board is drawn with a brush; without this the ellipse could be filled with it and
        // hide the board instead of showing only the dashed path.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(8, 9, 16, 14));
    };
    d["outlinepattern"] = [](QPainter& p) {
        carving(p);
        stroke(p, kBlue, 2);
        // The ring lies 2 units outside the recess that carving() draws, 8 to 24 against 10 to 22.
        p.drawEllipse(QRectF(8, 8, 16, 16));
    };
    d["invert"] = [](QPainter& p) {
        board(p, QRectF(3, 6, 26, 20));
        fill(p, QColor(120, 75, 35), kWoodDark, 1.2);
        p.drawRect(QRectF(6, 9, 10, 14));
        fill(p, QColor(235, 190, 130), kWoodDark, 1.2);
        p.drawRect(QRectF(16, 9, 10, 14));
    };
    d["HideCarving"] = [](QPainter& p) {
        carving(p);
        stroke(p, kRed, 2.4);
        p.drawLine(QPointF(4, 28), QPointF(28, 4));
    };
    d["PatternTab"] = [](QPainter& p) {
        stroke(p, kInk, 2);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        fill(p, kWood, kWoodDark, 1.2);
        // The tabs come after the ring and cover it at its four outermost points.
        for (QRectF r : {QRectF(14, 2, 4, 6), QRectF(14, 24, 4, 6), QRectF(2, 14, 6, 4), QRectF(24, 14, 6, 4)})
            p.drawRect(r);
    };
    d["decoratetext"] = [](QPainter& p) { carving(p); letters(p, QStringLiteral("A"), Qt::white, 11); plusMinus(p, true, QPointF(25, 25)); };
    d["undecoratetext"] = [](QPainter& p) { carving(p); letters(p, QStringLiteral("A"), Qt::white, 11); plusMinus(p, false, QPointF(25, 25)); };
    d["EditText"] = [](QPainter& p) {
        letters(p, QStringLiteral("Ab"), kInk, 15, QRectF(0, 2, 26, 24));
        stroke(p, kBlue, 2.4);
        p.drawLine(QPointF(18, 28), QPointF(29, 17));
    };
    d["bit"] = [](QPainter& p) { bitShape(p, QPointF(16, 28), 1.8); };
    d["depthprofile"] = [](QPainter& p) {
        board(p, QRectF(3, 5, 26, 22));
        fill(p, QColor(120, 75, 35), kWoodDark, 1.2);
        QPainterPath v(QPointF(6, 5));
        // With the control point at y = 40 the hollow goes down to (5 + 80 + 5) / 4 = 22.5, inside
        // the board, which ends at 27. The path is left open: the fill closes it along the top
        // edge of the board, but no outline is drawn there.
        v.quadTo(QPointF(16, 40), QPointF(26, 5));
        p.drawPath(v);
    };
    d["PathOffset"] = [](QPainter& p) {
        splineCurve(p);
        QPen dash = pen(kBlue, 1.8);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        // The points of splineCurve, each moved up by 7 units: 24 becomes 17, 2 becomes -5, 32
        // becomes 25 and 8 becomes 1. The curve itself stays inside the square although a control
        // point does not.
        QPainterPath path(QPointF(4, 17));
        path.cubicTo(QPointF(10, -5), QPointF(20, 25), QPointF(28, 1));
        p.drawPath(path);
    };
    d["extrude"] = [](QPainter& p) {
        fill(p, QColor(180, 205, 240), kInk, 1.4);
        // The three faces share their corners. The back edges are the front ones moved by (8, -6),
        // so (4, 12) goes with (12, 6) and (20, 28) with (28, 22).
        p.drawPolygon(QPolygonF({QPointF(4, 12), QPointF(12, 6), QPointF(28, 6), QPointF(20, 12)}));
        fill(p, kBlue, kInk, 1.4);
        p.drawRect(QRectF(4, 12, 16, 16));
        fill(p, QColor(30, 90, 170), kInk, 1.4);
        p.drawPolygon(QPolygonF({QPointF(20, 12), QPointF(28, 6), QPointF(28, 22), QPointF(20, 28)}));
    };
    d["revolve"] = [](QPainter& p) {
        fill(p, QColor(180, 205, 240), kInk, 1.4);
        p.drawEllipse(QRectF(6, 4, 20, 8));
        p.drawRect(QRectF(6, 8, 20, 16));
        p.drawEllipse(QRectF(6, 20, 20, 8));
        curvedArrow(p, QRectF(2, 10, 28, 10), 200, 140, kRed);
    };
    // Makes the drawing for one kind of profile: 0 round, 1 square, otherwise a triangle. The
    // inner function outlives this call because the map keeps it, so it must hold "kind" by value;
    // a reference would dangle.
    auto sweep = [](int kind) {
        return [kind](QPainter& p) {
            stroke(p, kInk, 1.4);
            QPainterPath rail(QPointF(4, 26));
            rail.quadTo(QPointF(6, 6), QPointF(28, 6));
            p.drawPath(rail);
            fill(p, kBlue, kInk, 1.2);
            if (kind == 0)
                p.drawEllipse(QRectF(2, 18, 8, 10));
            else if (kind == 1)
                p.drawRect(QRectF(2, 19, 8, 8));
            else
                p.drawPolygon(QPolygonF({QPointF(1, 28), QPointF(6, 18), QPointF(11, 28)}));
            // For the rail icon the path is drawn again in red, on top of the profile, to bring
            // out the rail itself.
            if (kind == 2) {
                stroke(p, kRed, 2);
                p.drawPath(rail);
            }
        };
    };
    d["sweeprounded"] = sweep(0);
    d["sweepcorner"] = sweep(1);
    d["sweeprail"] = sweep(2);
    d["routedge"] = [](QPainter& p) {
        board(p, QRectF(3, 10, 26, 18));
        stroke(p, QColor(90, 55, 25), 3);
        p.drawLine(QPointF(3, 12), QPointF(29, 12));
        bitShape(p, QPointF(26, 12), 0.8);
    };
    d["front"] = [](QPainter& p) { face(p, false, 0); };
    d["front90CW"] = [](QPainter& p) { face(p, false, 1); };
    d["front90CCW"] = [](QPainter& p) { face(p, false, -1); };
    d["rear"] = [](QPainter& p) { face(p, true, 0); };
    d["reverse90CW"] = [](QPainter& p) { face(p, true, 1); };
    d["reverse90CCW"] = [](QPainter& p) { face(p, true, -1); };
    d["reverse180"] = [](QPainter& p) { face(p, true, 2); };
    d["iso"] = [](QPainter& p) {
        fill(p, kWood, kWoodDark);
        // The three faces meet at (16, 16), and their shades, with the top one as the lit side,
        // make the flat shapes read as a block.
        p.drawPolygon(QPolygonF({QPointF(16, 4), QPointF(28, 10), QPointF(16, 16), QPointF(4, 10)}));
        fill(p, QColor(175, 115, 60), kWoodDark);
        p.drawPolygon(QPolygonF({QPointF(4, 10), QPointF(16, 16), QPointF(16, 28), QPointF(4, 22)}));
        fill(p, QColor(150, 96, 45), kWoodDark);
        p.drawPolygon(QPolygonF({QPointF(16, 16), QPointF(28, 10), QPointF(28, 22), QPointF(16, 28)}));
    };
    d["squareBoard"] = [](QPainter& p) {
        board(p, QRectF(6, 6, 20, 20));
        stroke(p, kBlue, 1.6);
        p.drawRect(QRectF(3, 3, 26, 26));
    };
    d["woodtexture"] = [](QPainter& p) { texture(p, 0); };
    d["lithotexture"] = [](QPainter& p) { texture(p, 1); };
    d["notexture"] = [](QPainter& p) { texture(p, 2); };
    d["perspective"] = [](QPainter& p) {
        fill(p, kWood, kWoodDark);
        p.drawPolygon(QPolygonF({QPointF(10, 6), QPointF(22, 6), QPointF(29, 27), QPointF(3, 27)}));
    };
    d["autorender"] = [](QPainter& p) { quality(p, 2); curvedArrow(p, QRectF(14, 2, 16, 14), 180, -270, kGreen); };
    d["lowquality"] = [](QPainter& p) { quality(p, 1); };
    d["highquality"] = [](QPainter& p) { quality(p, 3); };
    d["bestquality"] = [](QPainter& p) { quality(p, 4); };
    d["viewlines"] = [](QPainter& p) {
        QPen dash = pen(kBlue, 1.6);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        // The guides at y = 10 and x = 10 are the top and left sides of the circle's box, so each
        // one just touches the circle.
        p.drawLine(QPointF(3, 10), QPointF(29, 10));
        p.drawLine(QPointF(10, 3), QPointF(10, 29));
        stroke(p, kInk);
        p.drawEllipse(QRectF(10, 10, 16, 16));
    };
    d["boardguides"] = [](QPainter& p) {
        stroke(p, kBlue, 1.2);
        // Gives lines at 4, 10, 16, 22 and 28, five in each direction.
        for (int i = 4; i <= 28; i += 6) {
            p.drawLine(QPointF(i, 3), QPointF(i, 29));
            p.drawLine(QPointF(3, i), QPointF(29, i));
        }
    };
    d["ToggleControlPoints"] = [](QPainter& p) {
        splineCurve(p);
        stroke(p, kBlue, 1.2);
        // The handles end at (10, 4) and (22, 28), near the curve's control points at (10, 2) and
        // (20, 32) but not on them. Here the 6-unit marks fit inside the square; one centred at y
        // = 32 would be cut in half.
        p.drawLine(QPointF(4, 24), QPointF(10, 4));
        p.drawLine(QPointF(28, 8), QPointF(22, 28));
        vertexMark(p, QPointF(10, 4), Qt::white);
        vertexMark(p, QPointF(22, 28), Qt::white);
    };
    d["ToggleEndPoints"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawPolyline(QPolygonF({QPointF(4, 26), QPointF(11, 8), QPointF(20, 22), QPointF(28, 6)}));
        vertexMark(p, QPointF(4, 26), kBlue);
        vertexMark(p, QPointF(28, 6), kBlue);
    };
    d["snap"] = [](QPainter& p) {
        stroke(p, QColor(150, 170, 200), 1.2);
        // Gives lines at 4, 12, 20 and 28. The dot below, at (20, 12), sits on one of the
        // crossings, so it has to move if the step changes.
        for (int i = 4; i <= 28; i += 8) {
            p.drawLine(QPointF(i, 3), QPointF(i, 29));
            p.drawLine(QPointF(3, i), QPointF(29, i));
        }
        fill(p, kRed, kInk, 1.2);
        p.drawEllipse(QPointF(20, 12), 4, 4);
    };
    d["snaptoedge"] = [](QPainter& p) {
        board(p, QRectF(3, 12, 26, 16));
        fill(p, kRed, kInk, 1.2);
        // The centre lies on y = 12, the top edge of the board.
        p.drawEllipse(QPointF(16, 12), 4, 4);
    };
    d["viewlabels"] = [](QPainter& p) {
        fill(p, QColor(255, 245, 190), kInk, 1.4);
        p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(22, 9), QPointF(29, 16), QPointF(22, 23), QPointF(3, 23)}));
        letters(p, QStringLiteral("ab"), kInk, 11, QRectF(2, 9, 20, 14));
    };
    d["topleft"] = [](QPainter& p) { light(p, 0, 0); };
    d["top"] = [](QPainter& p) { light(p, 1, 0); };
    d["topright"] = [](QPainter& p) { light(p, 2, 0); };
    d["left"] = [](QPainter& p) { light(p, 0, 1); };
    d["right"] = [](QPainter& p) { light(p, 2, 1); };
    d["bottomright"] = [](QPainter& p) { light(p, 2, 2); };
    d["bottom"] = [](QPainter& p) { light(p, 1, 2); };
    d["bottomleft"] = [](QPainter& p) { light(p, 0, 2); };
    d["centerY"] = [](QPainter& p) {
        stroke(p, kInk, 1.6);
        p.drawRect(QRectF(3, 3, 26, 26));
        fill(p, kBlue, kInk, 1.2);
        p.drawRect(QRectF(10, 12, 12, 8));
        // The arrows point inwards and stop one unit before the box, at 9 and 23 round a box from
        // 10 to 22. centerX is the same picture with x and y exchanged.
        arrow(p, QPointF(4, 16), QPointF(9, 16), kRed);
        arrow(p, QPointF(28, 16), QPointF(23, 16), kRed);
    };
    d["centerX"] = [](QPainter& p) {
        stroke(p, kInk, 1.6);
        p.drawRect(QRectF(3, 3, 26, 26));
        fill(p, kBlue, kInk, 1.2);
        p.drawRect(QRectF(12, 10, 8, 12));
        arrow(p, QPointF(16, 4), QPointF(16, 9), kRed);
        arrow(p, QPointF(16, 28), QPointF(16, 23), kRed);
    };
    d["CenterBoth_v2"] = [](QPainter& p) {
        stroke(p, kInk, 1.6);
        p.drawRect(QRectF(3, 3, 26, 26));
        fill(p, kBlue, kInk, 1.2);
        p.drawRect(QRectF(11, 11, 10, 10));
        stroke(p, kRed, 1.4);
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
    };
    // Top, bottom and centerV pass true and get a level guide; left, right and centerH pass false
    // and get an upright one.
    d["aligntop"] = [](QPainter& p) { alignBars(p, true, 0); };
    d["alignbottom"] = [](QPainter& p) { alignBars(p, true, 1); };
    d["alignleft"] = [](QPainter& p) { alignBars(p, false, 0); };
    d["alignright"] = [](QPainter& p) { alignBars(p, false, 1); };
    d["aligncenterH"] = [](QPainter& p) { alignBars(p, false, 2); };
    d["aligncenterV"] = [](QPainter& p) { alignBars(p, true, 2); };
    d["aligngroup_horiz"] = [](QPainter& p) {
        alignBars(p, false, 2);
        stroke(p, kInk, 1.2);
        // The frame goes round both boxes, which together cover x 5 to 27 and y 8 to 25. The
        // vertical version exchanges the two directions.
        p.drawRect(QRectF(2, 5, 28, 22));
    };
    d["aligngroup_vert"] = [](QPainter& p) {
        alignBars(p, true, 2);
        stroke(p, kInk, 1.2);
        p.drawRect(QRectF(5, 2, 22, 28));
    };
    // V has the upright axis and H the level one.
    d["mirrorV"] = [](QPainter& p) { mirror(p, 0); };
    d["mirrorH"] = [](QPainter& p) { mirror(p, 1); };
    d["mirrordiag"] = [](QPainter& p) { mirror(p, 2); };
    d["MirrorAll"] = [](QPainter& p) {
        mirror(p, 0);
        // mirror() restores the painter before it returns, its dashed pen included, so the pen is
        // built again for the second axis.
        QPen dash = pen(kRed, 1.6);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        p.drawLine(QPointF(3, 16), QPointF(29, 16));
    };
    // The letter in the word tells how the dividing line stands, while the argument says whether
    // the picture is turned: flipV is the unturned picture with the upright line, and flipH the
    // turned one.
    d["flipV"] = [](QPainter& p) { flip(p, false); };
    d["flipH"] = [](QPainter& p) { flip(p, true); };
    d["rotateRight"] = [](QPainter& p) {
        fill(p, kBlue, kInk, 1.2);
        p.drawRect(QRectF(10, 14, 12, 12));
        curvedArrow(p, QRectF(4, 4, 24, 20), 160, -140, kRed);
    };
    d["rotateleft"] = [](QPainter& p) {
        fill(p, kBlue, kInk, 1.2);
        p.drawRect(QRectF(10, 14, 12, 12));
        curvedArrow(p, QRectF(4, 4, 24, 20), 20, 140, kRed);
    };
    d["rotate180"] = [](QPainter& p) {
        fill(p, kBlue, kInk, 1.2);
        p.drawRect(QRectF(11, 11, 10, 10));
        curvedArrow(p, QRectF(3, 3, 26, 26), 180, -180, kRed);
    };
    d["selectsurface"] = [](QPainter& p) {
        fill(p, QColor(180, 205, 240), kInk, 1.4);
        QPainterPath s(QPointF(3, 22));
        s.cubicTo(QPointF(10, 8), QPointF(20, 30), QPointF(29, 14));
        s.lineTo(29, 28);
        s.lineTo(3, 28);
        s.closeSubpath();
        p.drawPath(s);
    };
    d["selectTexture"] = [](QPainter& p) {
        fill(p, kPaper, kInk, 1.4);
        p.drawRect(QRectF(4, 4, 24, 24));
        stroke(p, kBlue, 1.4);
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(4 + i * 6, 28), QPointF(4 + i * 6 + 6, 4));
    };
    d["material"] = [](QPainter& p) { board(p, QRectF(4, 4, 24, 24)); };
    d["puff"] = [](QPainter& p) {
        fill(p, QColor(180, 205, 240), kInk, 1.4);
        QPainterPath s(QPointF(3, 26));
        // The top of this curve is at (26 + 3 * 2 + 3 * 2 + 26) / 8 = 8, well below the control
        // points at y = 2.
        s.cubicTo(QPointF(3, 2), QPointF(29, 2), QPointF(29, 26));
        s.closeSubpath();
        p.drawPath(s);
    };
    d["flipCutout2"] = [](QPainter& p) {
        QPen dash = pen(kRed, 2);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 6, 14, 14));
        curvedArrow(p, QRectF(12, 12, 16, 16), 90, -180, kBlue);
    };
    d["hideCutout"] = [](QPainter& p) {
        QPen dash = pen(kRed, 2);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 5, 22, 22));
        stroke(p, kInk, 2.4);
        p.drawLine(QPointF(4, 28), QPointF(28, 4));
    };
    d["flipcut"] = [](QPainter& p) {
        stroke(p, kInk);
        QPainterPath v(QPointF(4, 8));
        v.quadTo(QPointF(12, 30), QPointF(20, 8));
        p.drawPath(v);
        arrow(p, QPointF(18, 22), QPointF(29, 22), kBlue);
    };
    d["flipFeather"] = [](QPainter& p) { feather(p, QString()); curvedArrow(p, QRectF(6, 14, 20, 14), 180, 180, kBlue); };
    d["copyoffset"] = [](QPainter& p) {
        stroke(p, kInk);
        p.drawEllipse(QRectF(10, 10, 12, 12));
        QPen dash = pen(kBlue, 1.8);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        p.drawEllipse(QRectF(4, 4, 24, 24));
    };
    // -1 shows the cross, 1 to 3 the rising levels, and 4 fills every bar.
    d["optimizeBitNone"] = [](QPainter& p) { optimiseBit(p, -1); };
    d["optimizeBitLow"] = [](QPainter& p) { optimiseBit(p, 1); };
    d["optimizeBitMed"] = [](QPainter& p) { optimiseBit(p, 2); };
    d["optimizeBitHigh"] = [](QPainter& p) { optimiseBit(p, 3); };
    d["optimizeBit"] = [](QPainter& p) { optimiseBit(p, 4); };
    d["feather0"] = [](QPainter& p) { feather(p, QStringLiteral("0")); };
    d["feather8"] = [](QPainter& p) { feather(p, QStringLiteral("1/8")); };
    d["feather4"] = [](QPainter& p) { feather(p, QStringLiteral("1/4")); };
    d["feather2"] = [](QPainter& p) { feather(p, QStringLiteral("1/2")); };
    d["feather_input"] = [](QPainter& p) { feather(p, QStringLiteral("...")); };
    d["DraftNone"] = [](QPainter& p) { draft(p, 0); };
    d["DraftSmall"] = [](QPainter& p) { draft(p, 1); };
    d["DraftMedium"] = [](QPainter& p) { draft(p, 2); };
    d["DraftLarge"] = [](QPainter& p) { draft(p, 3); };
    d["merge3"] = [](QPainter& p) { merge(p, 0); };
    d["mergeAdd2"] = [](QPainter& p) { merge(p, 1); };
    d["mergesubtract2"] = [](QPainter& p) { merge(p, 2); };
    d["ClipNone"] = [](QPainter& p) { clip(p, 0); };
    d["ClipInclusive"] = [](QPainter& p) { clip(p, 1); };
    d["ClipExclusive"] = [](QPainter& p) { clip(p, 2); };
    d["group"] = [](QPainter& p) {
        fill(p, kBlue, kInk, 1.2);
        p.drawRect(QRectF(6, 6, 10, 10));
        p.drawEllipse(QRectF(15, 15, 11, 11));
        QPen dash = pen(kInk, 1.4);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        // The brush set for the two shapes is still active here, and the frame is drawn last:
        // without this line it would be painted over them as a solid square.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 26, 26));
    };
    d["SelectAll_v2"] = [](QPainter& p) {
        QPen dash = pen(kInk, 1.4);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 26, 26));
        fill(p, kBlue, kInk, 1.2);
        p.drawRect(QRectF(8, 8, 7, 7));
        p.drawRect(QRectF(17, 17, 7, 7));
        p.drawRect(QRectF(17, 8, 7, 7));
        p.drawRect(QRectF(8, 17, 7, 7));
    };
    d["tree"] = [](QPainter& p) {
        stroke(p, kInk, 1.4);
        p.drawLine(QPointF(8, 8), QPointF(8, 24));
        p.drawLine(QPointF(8, 16), QPointF(16, 16));
        p.drawLine(QPointF(8, 24), QPointF(16, 24));
        // The boxes come after the lines and cover their ends. The branches at y = 16 and 24 meet
        // the two right-hand boxes at half their height, so a box and its branch have to move
        // together.
        fill(p, kBlue, kInk, 1.2);
        p.drawRect(QRectF(4, 3, 8, 6));
        p.drawRect(QRectF(16, 13, 12, 6));
        p.drawRect(QRectF(16, 21, 12, 6));
    };
    d["BoardFinish"] = [](QPainter& p) {
        board(p, QRectF(3, 8, 26, 18));
        fill(p, QColor(235, 240, 245), kInk, 1.2);
        p.drawEllipse(QPointF(22, 10), 6, 6);
        stroke(p, kInk, 1.6);
        p.drawLine(QPointF(22, 6), QPointF(22, 14));
        p.drawLine(QPointF(18, 10), QPointF(26, 10));
    };
    d["editcut2"] = [](QPainter& p) {
        QPen dash = pen(kRed, 2);
        dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 5, 20, 20));
        stroke(p, kBlue, 2.6);
        p.drawLine(QPointF(16, 28), QPointF(29, 15));
    };
    d["MakePattern"] = [](QPainter& p) { carving(p); plusMinus(p, true, QPointF(25, 25)); };
    d["extractpatterns"] = [](QPainter& p) { carving(p); arrow(p, QPointF(16, 16), QPointF(29, 3), kGreen); };
    d["LockIcon"] = [](QPainter& p) { lock(p, true); };
    d["UnlockIcon"] = [](QPainter& p) { lock(p, false); };
    // The image import's size pictures and raise/lower buttons.
    d["width"] = [](QPainter& p) {
        // Both arrows start in the middle and point outwards, which gives one double-headed arrow.
        arrow(p, QPointF(16, 16), QPointF(29, 16), kInk);
        arrow(p, QPointF(16, 16), QPointF(3, 16), kInk);
    };
    d["height"] = [](QPainter& p) {
        arrow(p, QPointF(16, 16), QPointF(16, 29), kInk);
        arrow(p, QPointF(16, 16), QPointF(16, 3), kInk);
    };
    d["arrowUp"] = [](QPainter& p) { arrow(p, QPointF(16, 28), QPointF(16, 4)); };
    d["arrowDown"] = [](QPainter& p) { arrow(p, QPointF(16, 4), QPointF(16, 28)); };
    d["arrowCenterV"] = [](QPainter& p) {
        arrow(p, QPointF(16, 12), QPointF(16, 3));
        arrow(p, QPointF(16, 20), QPointF(16, 29));
        stroke(p, kInk);
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
    };
    // Words that this adds to the map get the same four pictures and list entries as the ones
    // above.
    addPatternEditorDrawings(d);
    return d;
}

// Runs one drawing on a transparent square of the given side in pixels and, for the disabled look,
// recolours the finished pixels. The drawing functions therefore need to know neither the size nor
// the state, and the disabled picture has the same outline as the normal one.
QImage render(const Draw& draw, int side, bool disabled)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this the parts a drawing leaves free would
    // show garbage.
    image.fill(Qt::transparent);
    {
        // The painter lives only in this inner block: it has to be finished with the image before
        // the pixels are converted and rewritten below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(side / 32.0, side / 32.0);
        draw(p);
    }
    if (disabled) {
        // Grey and faded, as a disabled tool looks.
        image = image.convertToFormat(QImage::Format_ARGB32);
        // The conversion above has to come first. In the premultiplied format a colour value may
        // not exceed the alpha, while the loop sets the two independently of each other.
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < side; ++x) {
                // Squeezes the grey range 0 to 255 into 150 to 235: black becomes 150 and white
                // 150 + 85 = 235, so some contrast is left but nothing is dark.
                const int g = 150 + qGray(row[x]) / 3;
                // Keeps two thirds of the opacity, 255 becoming 170, and clear pixels stay clear.
                // The multiplication has to come before the division, as 2 / 3 alone is 0 in
                // integers.
                row[x] = qRgba(g, g, g, qAlpha(row[x]) * 2 / 3);
            }
        }
    }
    return image;
}

} // namespace iconpaint

using namespace iconpaint;

// Writes the pictures first and the resource list last, and stops at the first failure, so a list
// written by this run names only pictures that were saved. Returns 0 on success, 1 when a file
// can't be written and 2 for a wrong command line, which lets a build step notice the failure.
int main(int argc, char** argv)
{
    // Needed before the first drawing, since Qt can't draw text without an application object. It
    // also removes Qt's own options, such as -platform, from argc and argv, so the check below
    // counts only what is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: iconpainter <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent folders too and accepts a folder that exists. The result isn't looked
    // at here; if there is no folder, the first save below fails and ends the run.
    QDir().mkpath(out);
    // The list grows in memory while the pictures are written and reaches the disk only at the
    // end.
    QString qrc;
    QTextStream list(&qrc);
    // With this prefix a program that includes the list finds a picture under a path such as
    // :/icons/open_22.png. The names carry no folder, because the list lies beside the pictures.
    list << "<RCC>\n  <qresource prefix=\"/icons\">\n";
    const auto all = drawings();
    // QMap goes through its keys in sorted order, so the list comes out in the same order on every
    // run, wherever an entry stands in drawings().
    for (auto it = all.begin(); it != all.end(); ++it) {
        struct Variant { const char* suffix; int side; bool disabled; };
        // The word "open" gives open_22.png, open_22BW.png, open_32.png and open_32BW.png. Nothing
        // checks the suffix against the size and state next to it, so keep the three in step.
        for (const Variant& v : {Variant{"_22.png", 22, false}, Variant{"_22BW.png", 22, true},
                                 Variant{"_32.png", 32, false}, Variant{"_32BW.png", 32, true}}) {
            const QString name = it.key() + QString::fromLatin1(v.suffix);
            // save() picks the PNG format from the end of the file name and returns false if the
            // file can't be written.
            if (!render(it.value(), v.side, v.disabled).save(out + QLatin1Char('/') + name)) {
                fprintf(stderr, "iconpainter: cannot write %s\n", qPrintable(out + QLatin1Char('/') + name));
                return 1;
            }
            list << "    <file>" << name << "</file>\n";
        }
    }
    list << "  </qresource>\n</RCC>\n";
    list.flush();
    QFile f(out + QStringLiteral("/icons.qrc"));
    // The three steps run in order and the first failure ends the test. The count is compared in
    // UTF-8 bytes, not characters, and the flush is part of the test because a buffered write can
    // succeed although the disk is full.
    if (!f.open(QIODevice::WriteOnly) || f.write(qrc.toUtf8()) != qrc.toUtf8().size() || !f.flush()) {
        fprintf(stderr, "iconpainter: cannot write %s\n", qPrintable(f.fileName()));
        return 1;
    }
    f.close();
    return 0;
}
