/*
 * Paints the groove pictures and looks them up by name. picture splits a name into bit kind and
 * profile number and passes both to draw, which samples depthAt along the groove. One depth value
 * sets both the half-width seen from above and the drop in the side view, so the two views agree.
 * Nothing is cached: each successful lookup paints a new image.
 */
#include "dialogs/cut/ProfilePictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace ProfilePictures {

namespace {

constexpr double pi = 3.141592653589793;

// Depth along the groove, 0 to 1, at t from 0 (left) to 1 (right).
double depthAt(int profile, double t)
{
    // Profile 1 at t = 0.25 gives 1 - |0.5 - 1| = 0.5. Profiles 3 and 4 reach full depth at t = 1,
    // while 1, 2 and 5 come back to about 0 there.
    switch (profile) {
    case 1: // mid straight
        return 1 - std::fabs(2 * t - 1);
    case 2: // mid curved
        return std::sin(pi * t);
    case 3: // end straight
        return t;
    case 4: // end curved
        return std::sin(pi * t / 2);
    case 5: // leaf: swells early, tapers long
        // The power 0.65 moves the deepest point to about t = 0.34, where t^0.65 is 0.5. The
        // constant pi lies just below the true value, so the sine at t = 1 is a tiny positive
        // number and the outer power stays defined.
        return std::pow(std::sin(pi * std::pow(t, 0.65)), 0.8);
    default:
        return 0;
    }
}

} // namespace

QImage draw(bool vGroove, int profile)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 214, 170)); // pale wood
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const double left = 5, right = width - 5;
    const double topMid = 13, halfWidth = 9; // top view
    const double sideTop = 29, sideDepth = 8; // side view
    const int steps = 48;

    QPainterPath upper, lower, side;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double x = left + t * (right - left);
        const double d = depthAt(profile, t);
        // Full depth spans y 4 to 22 in the top view and reaches y 37 in the side view, inside the
        // 40 pixel height.
        const double hw = halfWidth * d;
        if (i == 0) {
            upper.moveTo(x, topMid - hw);
            lower.moveTo(x, topMid + hw);
            side.moveTo(x, sideTop + sideDepth * d);
        } else {
            upper.lineTo(x, topMid - hw);
            lower.lineTo(x, topMid + hw);
            side.lineTo(x, sideTop + sideDepth * d);
        }
    }
    QPainterPath outline = upper;
    // The upper edge ends at the right, so the lower one is joined reversed; unreversed, the
    // joining line would cut diagonally across the groove.
    outline.connectPath(lower.toReversed());
    outline.closeSubpath();
    if (!vGroove) {
        // The ballnose cuts round where the groove starts or ends at depth.
        const double r0 = halfWidth * depthAt(profile, 0), r1 = halfWidth * depthAt(profile, 1);
        if (r0 > 0.5)
            outline.addEllipse(QPointF(left, topMid), r0, r0);
        if (r1 > 0.5)
            outline.addEllipse(QPointF(right, topMid), r1, r1);
        // Winding fill counts the overlap of circle and groove as inside, and simplified() merges
        // them so the pen draws no arc within the groove.
        outline.setFillRule(Qt::WindingFill);
        outline = outline.simplified();
    }

    QLinearGradient shade(0, topMid - halfWidth, 0, topMid + halfWidth);
    if (vGroove) {
        shade.setColorAt(0, QColor(150, 105, 55));
        shade.setColorAt(0.5, QColor(90, 55, 25));
        // Two stops almost at the same place make a hard edge at the centre line instead of a
        // blend.
        shade.setColorAt(0.5001, QColor(200, 160, 110));
        shade.setColorAt(1, QColor(170, 125, 75));
    } else {
        shade.setColorAt(0, QColor(120, 80, 40));
        shade.setColorAt(0.5, QColor(175, 130, 80));
        shade.setColorAt(1, QColor(205, 170, 120));
    }
    p.setPen(QPen(QColor(70, 45, 20), 1));
    p.setBrush(shade);
    p.drawPath(outline);
    if (vGroove) {
        p.setPen(QPen(QColor(60, 35, 15), 1));
        QPainterPath centre;
        bool started = false;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            // Leaves the centre line out where the groove has hardly any depth, so it stops short
            // of the pointed ends.
            if (depthAt(profile, t) <= 0.02)
                continue;
            const double x = left + t * (right - left);
            if (!started)
                centre.moveTo(x, topMid);
            else
                centre.lineTo(x, topMid);
            started = true;
        }
        p.drawPath(centre);
    }

    // The side view: the board's face and the depth below it.
    QPainterPath section = side;
    // The depth curve ends at the right, so the section closes by going up to the face there and
    // back along it to the left.
    section.lineTo(right, sideTop);
    section.lineTo(left, sideTop);
    section.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 70, 35));
    p.drawPath(section);
    p.setPen(QPen(QColor(70, 45, 20), 1));
    p.drawLine(QPointF(1, sideTop), QPointF(width - 1, sideTop));
    p.end();
    return image;
}

QPixmap picture(const QString& name)
{
    static const char* const profiles[] = {"midstraight", "midcurved", "endstraight", "endcurved", "leaf"};
    if (!name.endsWith(QLatin1String(".bmp")) || name.size() < 6)
        return QPixmap();
    const QChar kind = name.at(0);
    if (kind != QLatin1Char('v') && kind != QLatin1Char('b'))
        return QPixmap();
    // Drops the kind letter and the four characters of ".bmp": "vleaf.bmp" has 9 characters, so 4
    // are taken, "leaf", which is entry 4 and profile 5.
    const QString shape = name.mid(1, name.size() - 5);
    for (int i = 0; i < 5; ++i)
        if (shape == QLatin1String(profiles[i]))
            return QPixmap::fromImage(draw(kind == QLatin1Char('v'), i + 1));
    return QPixmap();
}

} // namespace ProfilePictures
