/*
 * Paints a start button into an image, after measuring the label to find its font size.
 */
#include "foundation/ui/StartButton.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

// Clear of the border and of the rounding of the corners.
constexpr int kMargin = 14;

QFont labelFont(int pixels)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

} // namespace

int startButtonLabelPixels(const QString& label, const StartButtonStyle& style)
{
    // With the default style, 220 - 2 * 14 leaves 192 pixels for the label; the size then drops
    // from 18 one pixel at a time, no lower than 8.
    const int room = style.size.width() - 2 * kMargin;
    int pixels = style.largestPixels;
    while (pixels > 8 && QFontMetrics(labelFont(pixels)).horizontalAdvance(label) > room)
        --pixels;
    return pixels;
}

QImage startButtonPicture(const QString& label, const StartButtonStyle& style)
{
    QImage image(style.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and those outside the rounded corners are never painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(style.border, 2));
    p.setBrush(style.fill);
    p.drawRoundedRect(QRectF(2, 2, style.size.width() - 4, style.size.height() - 4), 12, 12);
    p.setFont(labelFont(startButtonLabelPixels(label, style)));
    p.setPen(style.text);
    p.drawText(image.rect(), Qt::AlignCenter, label);
    return image;
}
