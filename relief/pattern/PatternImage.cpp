// Pictures of patterns: library thumbnails, grey images and previews, the
// content sum of the samples, and patterns made from pictures.
#include "relief/pattern/Pattern.h"

#include "foundation/io/Md5.h"
#include "relief/paths/Path.h"
#include "relief/vector/SplineData.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns a pattern's height samples, or the splines of an outline, into Qt images, and turns images
// back into samples. Thumbnails and getImage() show a zero sample as transparent, and the
// importers keep zero for cells without relief. Outlines take one route for both kinds of picture:
// segmentPaths() makes integer tool paths and eachPoint() plots their cells. Both importers drop
// the old data first, write raw levels and then call fix() on the finished map.
const QRgb transparentWhite = qRgba(255, 255, 255, 0);
const QColor reliefColour(0x45, 0x2E, 0x16);
const QRgb sienna = qRgb(0xA0, 0x52, 0x2D);
// Outline coordinates beyond this are not turned into pictures: a tool path
// steps one cell at a time.
constexpr double maxPictureCoordinate = double(1 << 20);

// Index 0 is transparent and index i from 1 to 255 is opaque grey i, so callers write grey levels
// straight into the scan lines. The fill is needed because a new QImage holds undefined pixels and
// outlineImage() sets only the cells it visits.
QImage greyImage(int w, int h)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QList<QRgb> table(256);
    table[0] = qRgba(0, 0, 0, 0);
    for (int i = 1; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    img.setColorTable(table);
    img.fill(0);
    return img;
}

// A NaN coordinate fails these comparisons too, so it counts as not drawable.
bool drawable(const QelMath::Point3d& p)
{
    return std::fabs(p.x) <= maxPictureCoordinate && std::fabs(p.y) <= maxPictureCoordinate
           && std::fabs(p.z) <= maxPictureCoordinate;
}

// One tool path (scale 1) per segment of the outline, spacers and markers
// included, in the segments' own coordinates, and the union of their bounds
// rounded half away from zero. False when a point is too far out to draw.
bool segmentPaths(const SplineData* outline, PathList& paths, QRect& bounds)
{
    // The first path that isn't empty sets the bounds outright; otherwise the starting zeros would
    // pull the origin in. A lone path from x = 10 to 20 gives left 10, not 0. With no such path
    // the bounds are the single cell (0, 0).
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const VSplineBase* s : *outline->splines()) {
        if (!drawable(s->start) || !drawable(s->end))
            return false;
        auto* path = new Path(1);
        path->put(s->start.x, s->start.y, s->start.z);
        if (s->order() == 3) {
            const auto* c = static_cast<const VCubicSpline*>(s);
            if (!drawable(c->control1) || !drawable(c->control2)) {
                // This path is not in the list yet, so nothing else would free it. On failure the
                // list may hold earlier segments and the bounds are left unset.
                delete path;
                return false;
            }
            path->putBezier(c->control1.x, c->control1.y, c->control1.z, c->control2.x,
                            c->control2.y, c->control2.z, c->end.x, c->end.y, c->end.z);
        } else {
            path->put(s->end.x, s->end.y, s->end.z);
        }
        path->end();
        paths.append(path);
        if (path->isEmpty())
            continue;
        const int l = int(std::lround(path->minX())), t = int(std::lround(path->minY()));
        const int r = int(std::lround(path->maxX())), b = int(std::lround(path->maxY()));
        left = any ? std::min(left, l) : l;
        top = any ? std::min(top, t) : t;
        right = any ? std::max(right, r) : r;
        bottom = any ? std::max(bottom, b) : b;
        any = true;
    }
    bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    return true;
}

// Calls visit(x, y) for every grid point of every path.
template <class Visit>
void eachPoint(const PathList& paths, Visit visit)
{
    for (int i = 0; i < paths.count(); ++i) {
        PathIterator it(paths.at(i));
        int x, y;
        for (bool ok = it.first(x, y); ok; ok = it.next(x, y))
            visit(x, y);
    }
}

} // namespace

// The longer side fills the n cells and the shorter one is centred. For a 64 x 32 map and n = 32,
// s is 2 and offY is 16: row 8 reads sample row 0, row 23 reads row 30, and the rows outside 8 to
// 23 are transparent.
bool Pattern::Data::genThumbnail(QImage& target, int n) const
{
    if (!hasSamples())
        return genOutlineThumbnail(target, n);
    if (target.width() != n || target.height() != n || !target.hasAlphaChannel())
        target = QImage(n, n, QImage::Format_ARGB32);
    const float s = std::max(float(w) / n, float(h) / n);
    int offX = 0, offY = 0;
    if (w > h)
        offY = (w - h) / 2;
    else
        offX = (h - w) / 2;
    const uint16_t* samples = heights.get();
    for (int i = 0; i < n; ++i) {
        QRgb* line = reinterpret_cast<QRgb*>(target.scanLine(i));
        const int r = int(i * s + 0.5f - offY);
        if (r < 0 || r >= h) {
            std::fill(line, line + n, transparentWhite);
            continue;
        }
        for (int j = 0; j < n; ++j) {
            const int c = int(j * s + 0.5f - offX);
            const int v = (c >= 0 && c < w) ? samples[size_t(r) * w + c] : 0;
            // The added 1 keeps the factor above zero for the lowest relief. Sample 1 gives 1,
            // nearly black, and 16383 gives 254; below 100, lighter() darkens.
            line[j] = v ? reliefColour.lighter(254 * (v - 1) / 16383 + 1).rgba() : transparentWhite;
        }
    }
    return true;
}

// The image stays owned by the data, so a pointer from an earlier call must not be used after a
// forced redraw. When drawing fails, the kept thumbnail is dropped as well.
QImage* Pattern::thumbnail(bool force)
{
    if (!data)
        return nullptr;
    if (data->thumbnail && !force)
        return data->thumbnail.get();
    // The thumbnail shows the normalised relief. It is drawn from a private
    // normalised copy: the shared samples (and results cached under this
    // data's id) stay as they are.
    const Data* source = data;
    std::unique_ptr<Data> normalised;
    if (data->hasSamples()) {
        normalised.reset(new Data(data->w, data->h, data, false));
        normalised->allocate(false);
        std::memcpy(normalised->heights.get(), data->heights.get(),
                    data->sampleCount() * sizeof(uint16_t));
        normalised->fix(false, 0);
        source = normalised.get();
    }
    auto image = std::make_unique<QImage>(32, 32, QImage::Format_ARGB32);
    if (!source->genThumbnail(*image, 32)) {
        data->thumbnail.reset();
        return nullptr;
    }
    data->thumbnail = std::move(image);
    return data->thumbnail.get();
}

// An outline takes precedence over samples. In a relief the highest sample is darkest: with a top
// of 16383, sample 16383 becomes grey 1 and sample 1 becomes grey 254.
QImage Pattern::getImage() const
{
    if (!data)
        return QImage();
    if (data->splines)
        return outlineImage();
    if (!data->hasSamples())
        return QImage();
    const int w = data->w, h = data->h;
    QImage img = greyImage(w, h);
    const uint16_t* s = data->heights.get();
    // The count is raised to 1 so that the maximum can be read from an empty map, which relies on
    // the store holding at least one sample.
    const int top = *std::max_element(s, s + std::max<size_t>(data->sampleCount(), 1));
    for (int y = 0; y < h; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int v = s[size_t(y) * w + x];
            line[x] = v ? uchar((top - v) * 254 / 16383 + 1) : 0;
        }
    }
    return img;
}

void Pattern::dumpImage(const QString& baseName) const
{
    if (data)
        getImage().save(baseName + QStringLiteral(".png"), "PNG");
}

// Scales the longer side to 640, so 100 x 50 becomes 640 x 320. Unlike getImage(), high samples
// come out bright.
QImage Pattern::getPreview() const
{
    if (!data || !data->hasSamples())
        return QImage();
    const int w = data->w, h = data->h;
    // An empty map has nothing to show.
    if (w <= 0 || h <= 0)
        return QImage();
    const double ratio = double(w) / h;
    int iw, ih;
    if (ratio > 1) {
        iw = 640;
        ih = int(640 / ratio);
    } else {
        ih = 640;
        iw = int(640 * ratio);
    }
    // A very narrow map would truncate to no pixels: 2000 x 1 gives a height of int(0.32) = 0.
    iw = std::max(iw, 1);
    ih = std::max(ih, 1);
    const double stepX = double(w) / iw, stepY = double(h) / ih;
    const uint16_t* s = data->heights.get();
    const long long last = (long long)data->sampleCount() - 1;
    auto at = [&](double index) { return s[std::clamp<long long>((long long)index, 0, last)]; };

    // The range comes from the sampled cells, not the whole map, so a peak that the steps skip has
    // no influence.
    int lo = s[0], hi = s[0];
    for (double sy = 0; sy < h; sy += stepY)
        for (double sx = 0; sx < w; sx += stepX) {
            const int v = at(double(int(sy)) * w + sx);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // A flat map gets factor 0, which makes every pixel index 0, transparent.
    const double g = hi != lo ? 255.0 / (hi - lo) : 0.0;
    QImage img = greyImage(iw, ih);
    for (int r = 0; r < ih; ++r) {
        uchar* line = img.scanLine(r);
        const double rowStart = double(int(stepY * r)) * w;
        for (int c = 0; c < iw; ++c)
            line[c] = uchar(int((at(rowStart + c * stepX) - lo) * g));
    }
    return img;
}

// The high byte goes first, so the sum doesn't depend on the machine's byte order. The dimensions
// are not included: a 2 x 8 and a 4 x 4 map with the same sample sequence have equal sums.
QString Pattern::md5Sum() const
{
    if (!data || !data->hasSamples())
        return QString();
    Md5 md5;
    const uint16_t* s = data->heights.get();
    const size_t n = size_t(data->width()) * size_t(data->height());
    for (size_t i = 0; i < n; ++i) {
        md5.addByte(uint8_t(s[i] >> 8));
        md5.addByte(uint8_t(s[i]));
    }
    return md5.finish();
}

// Dark pixels become high relief. A null name keeps the current one.
bool Pattern::importImage(const QImage& image, const QString& name, bool maskTransparent)
{
    if (!name.isNull())
        this->name = name;
    release();
    const int w = image.width(), h = image.height();
    data = new Data(w, h, nullptr, true);
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    // Asked of the original image, since the ARGB32 copy has an alpha channel in any case.
    const bool alpha = image.hasAlphaChannel();
    uint16_t* s = data->heights.get();
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            const int grey = (900 * qGreen(p) + 459 * qRed(p) + 170 * qBlue(p)) / 1529;
            // Black and grey 1 both give 255 and white gives 1, so only transparency can produce a
            // zero sample.
            int v = grey == 0 ? 255 : 256 - grey;
            if (alpha) {
                if (maskTransparent)
                    v = qAlpha(p) < 255 ? 0 : v;
                else
                    v = (v * qAlpha(p) + 127) / 255;
            }
            s[size_t(y) * w + x] = uint16_t(v);
        }
    }
    data->fix(false, 0);
    return true;
}

// If w or h is zero, the image is taken at its own size and the steps are ignored. Here bright
// pixels are high, the reverse of importImage().
void Pattern::importImg(const QImage& image, int w, int h, float stepX, float stepY)
{
    release();
    const bool sized = w != 0 && h != 0;
    if (!sized) {
        w = image.width();
        h = image.height();
    }
    data = new Data(w, h, nullptr, true);
    uint16_t* s = data->heights.get();
    for (int j = 0; j < h; ++j)
        for (int k = 0; k < w; ++k) {
            // Nearest pixel: with a step of 1.5, column 3 reads int(4.5 + 0.5) = 5.
            const int px = sized ? int(k * stepX + 0.5f) : k;
            const int py = sized ? int(j * stepY + 0.5f) : j;
            const QRgb p = image.valid(px, py) ? image.pixel(px, py) : 0;
            const int v = rgbToGrey(qRed(p), qGreen(p), qBlue(p));
            // Black pixels and positions outside the image become 1, so no cell is left empty.
            s[size_t(j) * w + k] = uint16_t(v ? v : 1);
        }
    data->fix(false, 0);
}

// Truncates: pure green 255 gives int(150.45) = 150.
int Pattern::rgbToGrey(int r, int g, int b)
{
    return int(0.3f * r + 0.59f * g + 0.11f * b);
}

bool Pattern::Data::genOutlineThumbnail(QImage& target, int n) const
{
    if (!splines)
        return false;
    PathList paths;
    QRect bounds;
    if (!segmentPaths(splines, paths, bounds))
        return false;
    if (target.width() != n || target.height() != n || !target.hasAlphaChannel())
        target = QImage(n, n, QImage::Format_ARGB32);
    target.fill(qRgba(255, 255, 255, 0));
    // The corners are inclusive, so the added 1 gives the true cell count and keeps the divisor
    // from being zero for a straight vertical line.
    const long long spanX = (long long)bounds.right() - bounds.left() + 1;
    const long long spanY = (long long)bounds.bottom() - bounds.top() + 1;
    eachPoint(paths, [&](int x, int y) {
        // Each axis has its own scale, so proportions are not kept. With n = 32 and a span of 100,
        // x = 50 lands on pixel 16.
        const long long px = n * (long long)x / spanX, py = n * (long long)y / spanY;
        if (px >= 0 && px < n && py >= 0 && py < n)
            target.setPixel(int(px), int(py), sienna);
    });
    return true;
}

// Needs data with splines, which getImage() checks. Path coordinates serve as pixel positions
// unscaled, and cells outside the map are skipped. Too large an area gives a null image, while a
// point too far out gives a blank one.
QImage Pattern::outlineImage() const
{
    const int w = data->width(), h = data->height();
    if (qint64(w) * h > MaxOutlinePixels)
        return QImage();
    QImage img = greyImage(w, h);
    PathList paths;
    QRect bounds;
    if (!segmentPaths(data->splines, paths, bounds))
        return img;
    eachPoint(paths, [&](int x, int y) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            img.scanLine(y)[x] = 1;
    });
    return img;
}
