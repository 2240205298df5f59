#pragma once
// Icons of the program: pictures fetched by name from the embedded images,
// icon sets whose On state (a pressed or toggled tool) is a highlighted copy
// of the normal picture, and brush pictures drawn from a profile curve.
#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QPolygon>
#include <QString>

class IconFactory
{
public:
    // The embedded image of that name (for example "newdoc_22.png");
    // false when there is none.
    static bool getIcon(const QString& name, QPixmap& out);
    // Each channel weight/255 of the pixel and the rest of the colour; opaque.
    static QRgb mergePixel(QRgb pixel, int weight, int red, int green, int blue);
    static void highlightPixmap(QPixmap* pixmap);
    static QPixmap highlightPixmap(const QPixmap& pixmap);
    static QImage highlightImage(const QImage& image);
    // Small pictures are 22 pixels, large ones 32. Names that are empty or
    // not found are skipped.
    static QIcon createIconSet(const QString& small, const QString& smallDisabled, const QString& large,
                               const QString& largeDisabled);
    static QIcon createHighlightIconSet(const QString& small, const QString& smallDisabled, const QString& large,
                                        const QString& largeDisabled);
    // The same icon set as createIconSet, built the first time it is
    // drawn: a window with many actions starts without decoding pictures
    // that no one sees yet.
    static QIcon deferredIconSet(const QString& small, const QString& smallDisabled, const QString& large,
                                 const QString& largeDisabled);
};

// Draws a brush's cross-section from its profile: the four control points of
// one cubic Bezier curve in a 0..100 design space (x from the centre, y the
// height), mirrored about the centre.
class CarveToolIF : public QIconEngine
{
public:
    CarveToolIF() = default;
    void setPoints(const QPolygon& outline) { m_outline = outline; }
    static QPixmap buildPixmap(const QPolygon& outline, int side, bool disabled, bool highlighted);

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

private:
    QPolygon m_outline;
};
