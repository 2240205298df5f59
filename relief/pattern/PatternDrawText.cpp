/*
 * Draws text white on black into an image sized from the font's metrics. The text is cleaned and
 * measured once, then laid out in straight rows that follow the alignment or, with an arc,
 * character by character around a common centre, where each line is centred whatever the
 * alignment. Both ways check the size before allocating and return a null image when it is out of
 * range.
 */
#include "relief/pattern/Pattern.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Largest side an image of drawn text may have.
constexpr int maxTextImageSide = 16379;

} // namespace

QImage Pattern::drawText(const QString& source, const QFont& font, int alignment, int charSpacing,
                         int lineSpacing, int arcDegrees)
{
    QString text = source;
    text.remove(QLatin1Char('\r'));
    while (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    // Blank lines at the ends would only add height; those inside the text stay and keep their
    // row.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));

    const QFontMetrics fm(font);
    const QSize whole = fm.size(0, text);
    qsizetype longest = 0;
    for (const QString& line : lines)
        longest = std::max(longest, line.size());
    // The widest line and the one with the most characters can differ: 100 pixels and 10
    // characters with a charSpacing of 2 give 100 + 2 * 9 = 118.
    const int W = whole.width() + charSpacing * int(std::max<qsizetype>(longest - 1, 0));
    const int H = whole.height() + lineSpacing * int(lines.size() - 1);
    const int step = lineSpacing + fm.lineSpacing();
    auto lineWidth = [&](const QString& line) {
        return fm.horizontalAdvance(line) + charSpacing * int(std::max<qsizetype>(line.size() - 1, 0));
    };

    if (arcDegrees == 0) {
        if (W + 4 > maxTextImageSide || H + 4 > maxTextImageSide || W <= 0 || H <= 0)
            return QImage();
        QImage img(W + 4, H + 4, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter painter(&img);
        painter.setFont(font);
        painter.setPen(Qt::white);
        for (int k = 0; k < lines.size(); ++k) {
            const QString& line = lines[k];
            if (line.isEmpty())
                continue;
            const int lw = lineWidth(line);
            // With W 100 and lw 60 the line starts at 42 (flush right), 22 (centred) or 2.
            int x = alignment == 2 ? W - lw + 2 : alignment == 68 ? (W - lw) / 2 + 2 : 2;
            const int y = fm.ascent() + 2 + k * step;
            if (charSpacing == 0) {
                painter.drawText(x, y, line);
                continue;
            }
            for (const QChar ch : line) {
                painter.drawText(x, y, QString(ch));
                x += fm.horizontalAdvance(ch) + charSpacing;
            }
        }
        return img;
    }

    // Bent text: lines on concentric circles one line spacing apart, the
    // first of radius W / arc; positive arcs bow upwards.
    const double arc = std::abs(arcDegrees) * M_PI / 180;
    const double radius = W / arc;
    const double outer = radius + step * (lines.size() - 1) + fm.ascent();
    // The chord of the arc on the outer circle; past half a turn the chord would shrink again, so
    // the diameter counts.
    const int side = arcDegrees >= 180 || arcDegrees <= -180 ? int(2 * outer)
                                                             : int(2 * outer * std::sin(arc / 2));
    const int w = std::max(side, W) + 4;
    const int h = int(outer - (radius - fm.descent()) * std::cos(std::min(arc, M_PI) / 2)) + 4;
    if (w > maxTextImageSide || h > maxTextImageSide || w <= 4 || h <= 4)
        return QImage();
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter painter(&img);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const double sign = arcDegrees > 0 ? 1 : -1;
    const QPointF centre(w / 2.0, arcDegrees > 0 ? outer + 2 : h - outer - 2);
    for (int k = 0; k < lines.size(); ++k) {
        const QString& line = lines[k];
        // Rows read downwards: bowing upwards, the first line takes the largest circle, otherwise
        // the smallest.
        const double r = radius + (arcDegrees > 0 ? (lines.size() - 1 - k) : k) * step;
        double angle = -lineWidth(line) / r / 2; // centred on the top of the circle
        for (const QChar ch : line) {
            const double advance = fm.horizontalAdvance(ch);
            const double mid = angle + advance / r / 2;
            painter.save();
            painter.translate(centre);
            // Below the centre a positive turn moves a character left, so the sign flips to keep
            // the reading order.
            painter.rotate(sign * mid * 180 / M_PI);
            painter.drawText(QPointF(-advance / 2, -sign * r), QString(ch));
            painter.restore();
            angle += (advance + charSpacing) / r;
        }
    }
    return img;
}
