/*
 * Loads embedded pictures, derives their highlighted look and assembles both into icons. Plain
 * icon sets carry the highlighted copy as their On state; highlight sets show it already in the
 * Normal, Off state. A deferred set holds only the four names until Qt first asks its engine
 * something, then builds an ordinary set and forwards to it. The brush engine instead draws its
 * outline afresh for each request and passes through the same highlighting when the state is On.
 */
#include "shell/mainwindow/IconFactory.h"

#include "bits/BitProfilePicture.h"

#include <QBitmap>
#include <QFile>
#include <QPainter>

bool IconFactory::getIcon(const QString& name, QPixmap& out)
{
    // An empty name is refused by itself, because the bare prefix would name the resource folder,
    // not a picture.
    const QString path = QStringLiteral(":/icons/") + name;
    if (name.isEmpty() || !QFile::exists(path))
        return false;
    return out.load(path);
}

QRgb IconFactory::mergePixel(QRgb pixel, int weight, int red, int green, int blue)
{
    // Weight 0 gives the plain colour and 255 keeps the pixel; the division rounds down. White at
    // weight 50 over (0, 136, 208) becomes (50, 159, 217).
    const int r = (weight * qRed(pixel) + (255 - weight) * red) / 255;
    const int g = (weight * qGreen(pixel) + (255 - weight) * green) / 255;
    const int b = (weight * qBlue(pixel) + (255 - weight) * blue) / 255;
    return qRgba(r, g, b, 255);
}

QImage IconFactory::highlightImage(const QImage& source)
{
    if (source.isNull())
        return source;
    const bool alpha = source.hasAlphaChannel();
    // This format stores colours not multiplied by alpha, so using alpha as the weight below lays
    // the picture properly over the light blue.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Sums the missing opacity, 255 for a fully clear pixel. The frame limit averages 38.25 a
    // pixel, or 15 percent: a 22 by 22 picture has the limit 18513, so 72 clear pixels still get a
    // frame and 73 do not.
    long long transparency = 0;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha ? qAlpha(row[x]) : 255;
            row[x] = mergePixel(row[x], a, 207, 237, 252);
            transparency += 255 - a;
        }
    }
    // Mostly opaque pictures get a frame; those drawn on a clear background
    // are marked by the light blue alone.
    if (transparency < static_cast<long long>(w) * h * 3825 / 100) {
        auto set = [&image](int x, int y, int weight) {
            image.setPixel(x, y, mergePixel(image.pixel(x, y), weight, 0, 136, 208));
        };
        for (int x = 0; x < w; ++x) {
            set(x, 0, 0);
            set(x, h - 1, 0);
            // The softer inner line needs a third row: with two rows it would fall on the frame
            // itself, and with one row y = 1 lies outside the image.
            if (h > 2) {
                set(x, 1, 50);
                set(x, h - 2, 50);
            }
        }
        for (int y = 0; y < h; ++y) {
            set(0, y, 0);
            set(w - 1, y, 0);
            if (w > 2) {
                set(1, y, 50);
                set(w - 2, y, 50);
            }
        }
    }
    return image;
}

void IconFactory::highlightPixmap(QPixmap* pixmap)
{
    if (pixmap && !pixmap->isNull())
        *pixmap = QPixmap::fromImage(highlightImage(pixmap->toImage()));
}

QPixmap IconFactory::highlightPixmap(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return QPixmap();
    return QPixmap::fromImage(highlightImage(pixmap.toImage()));
}

namespace {

QIcon iconSet(const QString& small, const QString& smallDisabled, const QString& large,
              const QString& largeDisabled, bool highlightNormal)
{
    QIcon icon;
    QPixmap p;
    for (const QString* name : {&small, &large}) {
        if (IconFactory::getIcon(*name, p)) {
            if (highlightNormal) {
                icon.addPixmap(IconFactory::highlightPixmap(p), QIcon::Normal, QIcon::Off);
            } else {
                icon.addPixmap(p, QIcon::Normal, QIcon::Off);
                icon.addPixmap(IconFactory::highlightPixmap(p), QIcon::Normal, QIcon::On);
            }
        }
    }
    // Disabled pictures are added unhighlighted and for Off only, whichever kind of set is built.
    for (const QString* name : {&smallDisabled, &largeDisabled})
        if (IconFactory::getIcon(*name, p))
            icon.addPixmap(p, QIcon::Disabled, QIcon::Off);
    return icon;
}

} // namespace

QIcon IconFactory::createIconSet(const QString& small, const QString& smallDisabled, const QString& large,
                                 const QString& largeDisabled)
{
    return iconSet(small, smallDisabled, large, largeDisabled, false);
}

QIcon IconFactory::createHighlightIconSet(const QString& small, const QString& smallDisabled, const QString& large,
                                          const QString& largeDisabled)
{
    return iconSet(small, smallDisabled, large, largeDisabled, true);
}

namespace {

// Each query, even isNull() or a size question, goes through icon() and so triggers the build.
class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(const QStringList& names) : m_names(names) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    // The clone gets only the names and builds its own icon when first asked, even if this one is
    // already built.
    QIconEngine* clone() const override { return new DeferredIconEngine(m_names); }

private:
    const QIcon& icon()
    {
        // A flag rather than a test for a null icon: a set whose names all fail stays null and
        // would otherwise be looked up again on every call.
        if (!m_built) {
            m_icon = IconFactory::createIconSet(m_names[0], m_names[1], m_names[2], m_names[3]);
            m_built = true;
        }
        return m_icon;
    }
    QStringList m_names;
    QIcon m_icon;
    bool m_built = false;
};

} // namespace

QIcon IconFactory::deferredIconSet(const QString& small, const QString& smallDisabled, const QString& large,
                                   const QString& largeDisabled)
{
    // The QIcon takes ownership of the engine. All four names must be passed, in this order, since
    // icon() reads them by index.
    return QIcon(new DeferredIconEngine({small, smallDisabled, large, largeDisabled}));
}

QPixmap CarveToolIF::buildPixmap(const QPolygon& outline, int side, bool disabled, bool highlighted)
{
    // Drawn on white, which the corner-colour mask then takes away.
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read and changed.
        QPainter p(&image);
        QPen pen(disabled ? Qt::gray : Qt::blue, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setCosmetic(true);  // one pixel wide at any picture size
        p.setPen(pen);
        drawBitProfile(p, outline, side);
    }
    // Kept in a variable because the loop clears pixel (0, 0) first. Every pixel of exactly this
    // colour turns clear, inside the outline too, so the drawing must leave that corner as
    // background.
    const QRgb corner = image.pixel(0, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (image.pixel(x, y) == corner)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    // Must follow the masking: on the still opaque white image the light blue would not show at
    // all.
    if (highlighted)
        image = IconFactory::highlightImage(image);
    return QPixmap::fromImage(image);
}

QPixmap CarveToolIF::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    // Only the width counts, and the result may differ from the size asked for: 24 gives 22, and
    // 48 gives 32.
    const int side = size.width() >= 32 ? 32 : 22;
    return buildPixmap(m_outline, side, mode == QIcon::Disabled, state == QIcon::On);
}

void CarveToolIF::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // Scales the square picture to fill the rectangle, so one that is not square stretches it.
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
}

QIconEngine* CarveToolIF::clone() const
{
    // The outline is the engine's whole state, as pictures are not kept between calls. The caller
    // owns the copy.
    auto* copy = new CarveToolIF;
    copy->m_outline = m_outline;
    return copy;
}
