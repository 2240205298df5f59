// Text patterns: data that carries a text, its font and glyph outlines. In
// raster mode the height map is drawn from the outlines; in vector and
// centerline modes the outlines are the pattern.
#include "relief/pattern/Pattern.h"

#include "foundation/io/Fio.h"
#include "foundation/math/Rect.h"
#include "foundation/io/SystemConstants.h"
#include "relief/paths/PointPath.h"
#include "relief/vector/SplineData.h"

#include <QtGlobal>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

constexpr double maxMaskCoordinate = 1e8;

bool finite(const QelMath::Rect2d& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right)
           && std::isfinite(r.bottom);
}

// The truncated sides of a box; nothing for a box that is not finite.
QSize truncatedSize(const QelMath::Rect2d& box)
{
    if (!finite(box))
        return QSize(0, 0);
    auto side = [](double v) { return int(std::clamp(v, 0.0, double(INT_MAX))); };
    return QSize(side(box.width()), side(box.height()));
}

} // namespace

Pattern::Data::Data(const QString& text, const QFont& font, int alignment, bool inverted,
                    int arcDegrees, RenderMode mode, bool conform, const SplineData* outlines,
                    bool render)
    : depth(1)
    , rise(0.125f)
    // A null text would make this a bitmap without samples, which no writer
    // takes: a text pattern's text is at least empty, as a reader makes it.
    , text(text.isNull() ? QLatin1String("") : text)
    , font(font)
    , alignment(alignment)
    , inverted(inverted)
    , arcDegrees(arcDegrees)
    , renderMode(mode)
    , uniqueId(0)
    , headerKey(QString::fromLatin1(SystemConstants::defaultPatternHeaderKey))
    , detailKey(QString::fromLatin1(SystemConstants::defaultPatternDetailKey))
    , conform(conform)
{
    uniqueId = takeUniqueId();
    if (outlines)
        initVdata(outlines, mode, render);
}

Pattern::Data::~Data()
{
    delete splines;
}

QSize Pattern::Data::outlineSize() const
{
    return splines ? truncatedSize(splines->getBoundingBox()) : QSize(0, 0);
}

void Pattern::Data::setOutlines(SplineData* made)
{
    if (made == splines)
        return;
    delete splines;
    splines = made;
}

unsigned Pattern::Data::outlineListSize() const
{
    return splines ? unsigned(splines->splines()->size()) : 0;
}

bool Pattern::Data::writeOutlines(Fio* f) const
{
    // A text without outlines still stores an (empty) outline record, so
    // that the record reads back. The stream tags what it writes by address,
    // so that empty record is an object the stream keeps until it closes: a
    // temporary could share its address with the next one and be written as
    // a reference to it.
    const SplineData* outlines = splines;
    if (!outlines) {
        auto none = std::make_shared<SplineData>();
        f->own(none);
        outlines = none.get();
    }
    if (!outlines->save(f) || !f->writeInt(int(spacing.size())))
        return false;
    for (const QPoint& p : spacing)
        if (!f->writeInt(p.x()) || !f->writeInt(p.y()))
            return false;
    return true;
}

bool Pattern::Data::readOutlines(Fio* f)
{
    bool known = false;
    SplineData* read = SplineData::load(f, &known);
    if (!read)
        return false;
    // The outline read stays with the stream, whose tag table refers to it
    // until it closes; this data takes its own copy (sharing the segment
    // lists), which it may drop or replace whenever it likes.
    if (!known)
        f->own(std::shared_ptr<SplineData>(read));
    std::unique_ptr<SplineData> outline(new SplineData(*read));
    int m;
    if (!f->readInt(m) || !f->checkCount(m, 8))
        return false;
    QList<QPoint> entries;
    entries.reserve(m);
    for (int i = 0; i < m; ++i) {
        int x, y;
        if (!f->readInt(x) || !f->readInt(y))
            return false;
        entries.append(QPoint(x, y));
    }
    spacing = entries;
    // The empty record written for a text without outlines reads back as
    // no outlines.
    if (outline->splines()->count() == 0 && !outline->sourceSplines())
        outline.reset();
    setOutlines(outline.release());
    return true;
}

void Pattern::Data::initVdata(const SplineData* outlines, RenderMode mode, bool render)
{
    // The data keeps its own copy; outlines that are already its own are
    // kept as they are.
    if (outlines != splines)
        setOutlines(outlines ? new SplineData(*outlines) : nullptr);
    heights.reset();
    if (!splines) {
        w = h = 0;
        return;
    }
    splines->setCenterline(mode == Centerline ? 1 : 0);
    splines->update();
    const QSize size = outlineSize();
    w = size.width();
    h = size.height();
    depth = MaxHeight;
    if (mode != Raster)
        return;

    const QImage mask = drawSplineData();
    if (mask.isNull() || !render)
        return;
    allocate();
    uint16_t* s = heights.get();
    const QRgb white = qRgb(255, 255, 255);
    auto isWhite = [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(mask.constScanLine(y))[x] == white;
    };
    for (int y = 0; y < h; ++y) {
        uint16_t* row = s + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            if (inverted) {
                row[x] = isWhite(x, y) ? 1 : 0;
                continue;
            }
            // A rim of 1 around the glyphs, and never anything on the border.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                row[x] = 0;
            else if (isWhite(x, y))
                row[x] = MaxHeight;
            else if (isWhite(x - 1, y) || isWhite(x + 1, y) || isWhite(x, y - 1)
                     || isWhite(x, y + 1))
                row[x] = 1;
            else
                row[x] = 0;
        }
    }
}

QImage Pattern::Data::drawSplineData()
{
    if (!splines)
        return QImage();
    const QelMath::Rect2d box = splines->getBoundingBox();
    if (!finite(box) || std::fabs(box.left) > maxMaskCoordinate
        || std::fabs(box.right) > maxMaskCoordinate || std::fabs(box.top) > maxMaskCoordinate
        || std::fabs(box.bottom) > maxMaskCoordinate)
        return QImage();
    const QelMath::Rect2di rect(QelMath::Rect2di(QelMath::Rect2d(box, 1.0)), 3);
    if (qint64(rect.width()) * rect.height() > MaxOutlinePixels)
        return QImage();
    std::unique_ptr<unsigned int[]> regions(
        PointPath::genMask(splines->pointPath()->polylines(), rect, false));
    QImage image(rect.width(), rect.height(), QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    for (int y = 0; y < rect.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const unsigned int* r = regions.get() + size_t(y) * rect.width();
        for (int x = 0; x < rect.width(); ++x)
            line[x] = PointPath::isInside(r[x]) ? white : black;
    }
    w = rect.width();
    h = rect.height();
    return image;
}

void Pattern::setVdata(SplineData* outlines)
{
    std::unique_ptr<SplineData> given(outlines);
    if (!data)
        return;
    data->applyGlyphs(given.release());
}

void Pattern::Data::applyGlyphs(SplineData* outlines)
{
    std::unique_ptr<SplineData> given(outlines);
    // Sharers see the new outlines; the data takes a new id so that results
    // cached for the old outlines are not served for the new ones.
    uniqueId = takeUniqueId();
    glyphsPending = false;
    if (isVectorMode()) {
        setOutlines(given.release());
        return;
    }
    setOutlines(nullptr);
    initVdata(given.get(), Raster, true);
}

Pattern::Pattern(const QString& name, const QString& text, const SplineData* outlines,
                 const QList<QPoint>& spacing, const QFont& font, int alignment, int arcDegrees,
                 RenderMode mode, bool conform)
    : name(name)
{
    data = new Data(text, font, alignment, false, arcDegrees, mode, conform, outlines, true);
    data->spacing = spacing;
}

Pattern Pattern::outlineTransform(OutlineOp op, double a, double b) const
{
    if (!data->splines)
        return *this;
    const SplineData* s = data->splines;
    const SplineData moved = op == OutlineFlip     ? s->flipped(a != 0, b != 0)
                             : op == OutlineRotate ? s->rotated(a)
                                                   : s->scaled(a, b, 1);
    return Pattern(name, data->text, &moved, data->spacing, data->font, data->alignment,
                   data->arcDegrees, data->renderMode, data->conform);
}

QSize Pattern::rotatedOutlineSize(double radians) const
{
    return truncatedSize(data->splines->rotated(radians).getBoundingBox());
}
