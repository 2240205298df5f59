/*
 * Each step from picture to finished relief is a free function that stores no state: a picture is
 * read, cropped to the sample limit, turned into heights at a chosen size, then finished. The
 * finishing step leaves the built relief as it was, so new settings can be applied to it again.
 * Failures come back as values: a null image, a pattern without samples, or a Check.
 */
#include "patterneditor/imports/ImageRelief.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace ImageRelief {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ImageRelief", text);
}

QImage readFrom(QImageReader& reader, QString* why)
{
    // The size is asked of the reader before decoding and multiplied in 64 bits, as 100000 x
    // 100000 overflows an int. A format that reports no size passes here and is measured after
    // decoding.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPicturePixels) {
        if (why)
            *why = tr("The image is too large to import (%1 x %2 pixels).").arg(size.width()).arg(size.height());
        return QImage();
    }
    QImage read;
    if (!reader.read(&read) || read.isNull()
        || qint64(read.width()) * read.height() > MaxPicturePixels) {
        if (why)
            *why = tr("The file you selected is not a recognized graphic format.");
        return QImage();
    }
    // Clears text left by an earlier read, so an empty why means success.
    if (why)
        why->clear();
    return read;
}

} // namespace

Check check(double w, double h, double d, double r)
{
    // The first failing test decides the answer. A width that is not a number compares false here
    // and goes on to the next test.
    if (w * r * h * r > MaxSamples)
        return Check::TooLarge;
    // Written so that a value that is not a number fails too.
    if (!(h * r >= 1) || !(w * r >= 1))
        return Check::TooSmall;
    if (!(d > 0))
        return Check::TooShallow;
    if (d > MaxDepth)
        return Check::TooDeep;
    return Check::Ok;
}

QString message(Check check)
{
    const char* text = nullptr;
    switch (check) {
    case Check::Ok:
        return QString();
    case Check::TooLarge:
        text = "Pattern Too Large For Import";
        break;
    case Check::TooSmall:
        text = "Pattern Too Small For Import";
        break;
    case Check::TooShallow:
        text = "Pattern Too Shallow For Import";
        break;
    case Check::TooDeep:
        text = "Pattern Too Deep For Import";
        break;
    }
    return QStringLiteral("<font color=\"red\">") + tr(text) + QStringLiteral("</font>");
}

double readNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString formatNumber(double value)
{
    return QString::number(value, 'g', 4);
}

QImage readPicture(const QString& path, QString* why)
{
    QImageReader reader(path);
    return readFrom(reader, why);
}

QImage readPicture(const QByteArray& bytes, QString* why)
{
    QBuffer buffer;
    // QBuffer takes new data only while closed, and it must outlive the reader that points to it.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readFrom(reader, why);
}

QImage cropPicture(const QImage& source, const QRect& crop)
{
    const QRect area = crop.intersected(source.rect());
    if (area.isEmpty())
        return QImage();
    QImage cut = source.copy(area);
    const double pixels = double(cut.width()) * cut.height();
    if (pixels > MaxSamples) {
        // Each side scaled by sqrt(limit / pixels). Both rounded to the
        // nearest can pass the limit (4096 x 2160 gave 3373 x 1779, 567
        // samples too many): of the sizes whose sides lie within a sample
        // of the scaled ones and whose product keeps to the limit, the
        // largest is taken.
        const double s = std::sqrt(MaxSamples / pixels);
        const double ew = cut.width() * s, eh = cut.height() * s;
        const qint64 limit = qint64(MaxSamples);
        const qint64 w = std::max<qint64>(1, std::llround(ew)), h = std::max<qint64>(1, std::llround(eh));
        // 4096 x 2160 scales to about 3373.1 x 1778.8: 3373 x 1779 passes the limit, 3372 x 1779
        // is more than a sample too narrow, so 3373 x 1778 is taken.
        const qint64 fw = std::max<qint64>(1, qint64(ew)), fh = std::max<qint64>(1, qint64(eh));
        const QSize candidates[] = {QSize(int(w), int(h)), QSize(int(w), int(limit / w)), QSize(int(limit / h), int(h)),
                                    QSize(int(fw), int(fh))};
        QSize best;
        for (const QSize& c : candidates) {
            const qint64 area = qint64(c.width()) * c.height();
            if (c.width() >= 1 && c.height() >= 1 && area <= limit && std::abs(c.width() - ew) < 1 &&
                std::abs(c.height() - eh) < 1 && area > qint64(best.width()) * best.height())
                best = c;
        }
        // A picture too thin to keep its shape (a side below one sample)
        // keeps its one row or column and as much of the other as fits.
        if (best.isEmpty())
            best = QSize(int(std::min(w, limit / h)), int(h));
        cut = cut.scaled(best, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return cut;
}

Pattern relief(const QImage& picture, const QString& name)
{
    Pattern p(name);
    if (picture.isNull())
        return p;
    p.importImage(picture, name, false);
    return p;
}

Pattern sizedRelief(const QImage& picture, int columns, int rows, double rise, const QString& name)
{
    if (picture.isNull() || columns < 1 || rows < 1)
        return Pattern(name);
    // A picture already at the asked size is not resampled, so its grey levels stay exact.
    const QImage sized = picture.size() == QSize(columns, rows)
        ? picture
        : picture.scaled(columns, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Pattern p = relief(sized, name);
    p.setRise(float(rise));
    return p;
}

Pattern finished(const Pattern& built, bool invert, int raise, bool floorEdges)
{
    if (!built.data || !built.data->hasSamples())
        return Pattern(built.name);
    // Inversion comes before lowering: 16383 inverts to 2, and lowering that by 3 gives 0.
    Pattern p = invert ? built.invert() : Pattern(built);
    if (raise != 0) {
        Pattern moved(p, true);
        uint16_t* s = moved.data->heights.get();
        const size_t n = moved.data->sampleCount();
        // The difference is taken and clamped as an int, since 1 - 100 put straight into 16 bits
        // would wrap. Zeros are skipped so that a lift leaves the empty ground alone: with raise
        // -100, 1 becomes 101 and 0 stays 0.
        for (size_t i = 0; i < n; ++i)
            if (s[i])
                s[i] = uint16_t(std::clamp(int(s[i]) - raise, 0, int(Pattern::MaxHeight)));
        p = moved;
    }
    // Runs last because lowering can make new zeros, and samples beside them then count as edges.
    if (floorEdges)
        p = p.roundEdges();
    return p;
}

bool hasRelief(const Pattern& pattern)
{
    if (!pattern.data || !pattern.data->hasSamples())
        return false;
    const uint16_t* s = pattern.data->heights.get();
    const uint16_t* end = s + pattern.data->sampleCount();
    return std::any_of(s, end, [](uint16_t v) { return v != 0; });
}

Steps sliderSteps(const Pattern& built)
{
    Steps steps;
    if (!built.data)
        return steps;
    steps.depth = std::clamp(built.data->depth, 0, int(Pattern::MaxHeight));
    // Both divisions round up: depth 300 gives a line of 2 and a page of 12. The floor of 1 keeps
    // the slider movable at depth 0.
    steps.line = std::max(1, (steps.depth + 255) / 256);
    steps.page = std::max(1, (steps.depth + 24) / 25);
    return steps;
}

} // namespace ImageRelief
