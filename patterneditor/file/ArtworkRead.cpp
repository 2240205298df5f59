// Reading the artwork file: the canvas record with its settings,
// identifiers and layers, checked against the checksum at its end. A
// measuring pass goes first, so that a file that lies about its layers (a
// wrong checksum, more samples than the editor takes or the memory holds,
// layers placed far apart or far away) is refused before any sample map is
// decoded; the relief the decoded layers make is bounded before any canvas
// is made of them.
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/runtime/FreeMemory.h"
#include "patterneditor/file/ArtworkFile.h"

#include <QLocale>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace artwork {

const char* const cancelledText = "Cancelled";
const char* const unknownType = "Unknown EditObj type!";

namespace {

const char* const notProject = "Not a recognized project file";
const char* const checksumFailed = "Checksum failed on CanvasEdit::load";
const char* const oldData = "Invalid Pattern::Data version for CanvasVersion 2";

bool fail(Fio* f, const QString& text)
{
    f->setError(text);
    return false;
}

bool fail(Fio* f, const char* text)
{
    return fail(f, QString::fromLatin1(text));
}

bool cancelled(const ReadControl& c)
{
    return c.progress && c.progress->wasCancelled();
}

// How far the read is: bytes done of the whole, both passes.
void report(const ReadControl& c, qint64 done, qint64 whole)
{
    if (c.progress)
        c.progress->setCount(int(std::clamp<qint64>(done * 1000 / std::max<qint64>(whole, 1), 0, 1000)));
}

// One layer record. A measuring pass leaves the pattern without samples
// (but with its size); a reading pass needs them.
bool readLayer(Fio* f, Layer& out)
{
    if (!f->readVerifyMagic(LayerMagic, LayerVersion))
        return false;
    short type;
    int reserved, w, h;
    if (!f->readShort(type) || !f->readInt(reserved) || !f->readInt(out.x) || !f->readInt(out.y) ||
        !f->readInt(w) || !f->readInt(h))
        return false;
    if (type != 0)
        return fail(f, unknownType);
    out.pattern = Pattern::load(f);
    const Pattern::Data* d = out.pattern.data;
    if (!d || d->isText() || (!f->measureOnly() && !d->hasSamples()) || !d->sampleCount()) {
        if (!f->hasError())
            f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    const QString fault = patternFault(d, !f->measureOnly());
    return fault.isEmpty() || fail(f, fault);
}

// The record's settings and identifiers, up to its layer count.
bool readHead(Fio* f, Record& out, int& count)
{
    out.version = f->readVerifyMagic(CanvasMagic, CanvasVersion);
    if (!out.version)
        return false;
    bool ok = f->readInt(out.flags);
    if (ok && (out.flags & 1))
        ok = f->readString(out.name) && f->readString(out.description) && f->readFloat(out.width) &&
             f->readFloat(out.height) && f->readFloat(out.depthScale);
    short value = 1;
    if (ok && out.version >= 2)
        ok = f->readString(out.ids[0]) && f->readString(out.ids[1]) && f->readString(out.ids[2]) &&
             f->readShort(value);
    out.formatValue = out.version >= 2 ? value : 1;
    if (ok && (out.flags & 1)) {
        // The sizes in inches and the depth scale as the editor writes them.
        const double most = double(Pattern::MaxStoredSide) / MinResolution;
        for (const float inches : {out.width, out.height})
            if (!(inches >= 0 && inches <= most))
                return fail(f, QStringLiteral("The artwork's size, %1 in, is not a size of the pattern editor's "
                                              "canvas (0 to %2 in).")
                                   .arg(QString::number(inches), QString::number(most)));
        if (const QString fault = Pattern::riseFault(out.depthScale); !fault.isEmpty())
            return fail(f, QStringLiteral("The artwork's depth scale, %1, is not a height in inches (0 to %2).")
                               .arg(QString::number(out.depthScale), QString::number(Pattern::MaxRise)));
    }
    ok = ok && f->readInt(count);
    if (ok && (count < 0 || count > MaxLayers))
        return fail(f, badMagic);
    return ok;
}

// One pass over the record: its head, every layer, then the checksum (or,
// for version 1, the age of its patterns).
bool readPass(Fio* f, Record& out, const ReadControl& control, qint64 start, qint64 total, bool measuring)
{
    f->startMd5();
    int count = 0;
    bool ok = readHead(f, out, count);
    out.layers.assign(ok ? size_t(count) : 0, Layer());
    for (size_t i = 0; ok && i < out.layers.size(); ++i) {
        if (cancelled(control))
            ok = fail(f, cancelledText);
        else
            ok = readLayer(f, out.layers[i]);
        if (ok)
            report(control, (measuring ? 0 : total) + f->tell() - start, 2 * total);
    }
    if (!ok) {
        f->getMd5();
        return false;
    }
    if (out.version >= 2)
        return Checksum::verifyText(f, QString::fromLatin1(checksumFailed));
    f->getMd5();
    for (const Layer& l : out.layers)
        if (l.pattern.data->recordVersion > 3)
            return fail(f, oldData);
    return true;
}

QString number(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

// The sides and area of a canvas against the bound.
QString sizeRefusal(const QString& what, qint64 w, qint64 h, qint64 limit)
{
    if (w <= Pattern::MaxStoredSide && h <= Pattern::MaxStoredSide && w * h <= limit)
        return QString();
    return QStringLiteral("%1 span %2 x %3 samples; the pattern editor's canvas holds at most %4 samples, %5 on a "
                          "side.")
        .arg(what, number(w), number(h), number(limit), number(Pattern::MaxStoredSide));
}

// The place of a canvas's corner against the bound.
QString placeRefusal(const QString& what, qint64 left, qint64 top)
{
    if (std::max(std::abs(left), std::abs(top)) <= MaxPosition)
        return QString();
    return QStringLiteral("%1 lie at (%2, %3), beyond the pattern editor's canvas.").arg(what).arg(left).arg(top);
}

// The samples of all layers against the bound and the memory free (left
// out when negative).
QString samplesRefusal(const QString& what, qint64 samples, qint64 limit, qint64 freeMemory)
{
    if (samples > limit)
        return QStringLiteral("%1 hold %2 samples together; the layers of the pattern editor's canvas hold at most "
                              "%3.")
            .arg(what, number(samples), number(limit));
    if (freeMemory < 0)
        return QString();
    const qint64 free = freeMemory > 0 ? freeMemory : freeMemoryBytes();
    const qint64 needed = samples * BytesPerSample;
    const qint64 mb = 1 << 20;
    if (needed > free)
        return QStringLiteral("Not enough memory for the canvas: %1 MB are needed, %2 MB are free.")
            .arg(number((needed + mb - 1) / mb), number(free / mb));
    return QString();
}

// The rectangle [left, right) x [top, bottom) that layers cover, in 64
// bits: a position is read as it is and may be anything an int holds.
struct Span
{
    qint64 left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
    void add(qint64 l, qint64 t, qint64 r, qint64 b)
    {
        left = empty ? l : std::min(left, l);
        top = empty ? t : std::min(top, t);
        right = empty ? r : std::max(right, r);
        bottom = empty ? b : std::max(bottom, b);
        empty = false;
    }
    qint64 width() const { return right - left; }
    qint64 height() const { return bottom - top; }
};

// The depth scale the canvas takes from its last layer (what 16384 stands
// for at that layer's rise and depth), held to what the record may say.
bool depthScaleFits(Fio* f, const Record& measured)
{
    const Pattern::Data* d = measured.layers.empty() ? nullptr : measured.layers.back().pattern.data;
    if (!d || d->depth <= 0)
        return true;
    const double scale = double(Pattern::MaxHeight) * d->rise / d->depth;
    if (Pattern::riseFault(scale).isEmpty())
        return true;
    return fail(f, QStringLiteral("The artwork's depth scale, %1 (the last layer's rise %2 at its depth %3), is not "
                                  "a height in inches (0 to %4).")
                       .arg(QString::number(scale), QString::number(d->rise), QString::number(d->depth),
                            QString::number(Pattern::MaxRise)));
}

// The canvas the measured layers make (a map the editor allocates whole):
// each side at most a stored map's, all of it within the bound, and near
// enough to the origin for its coordinates to fit an int.
bool canvasFits(Fio* f, const Record& measured, const ReadControl& control)
{
    Span canvas;
    for (const Layer& l : measured.layers)
        canvas.add(l.x, l.y, qint64(l.x) + l.pattern.data->w, qint64(l.y) + l.pattern.data->h);
    if (canvas.empty)
        return true;
    const QString size = sizeRefusal(QStringLiteral("The artwork's layers"), canvas.width(), canvas.height(),
                                     control.sampleLimit);
    if (!size.isEmpty())
        return fail(f, size);
    const QString place = placeRefusal(QStringLiteral("The artwork's layers"), canvas.left, canvas.top);
    return place.isEmpty() || fail(f, place);
}

// The relief of the decoded layers (the bounds of their non-zero samples
// together) against the one limit of what the editor opens, refused in the
// words a pattern file is refused in.
bool reliefFits(Fio* f, const Record& read, const ReadControl& control)
{
    Span relief;
    for (const Layer& l : read.layers) {
        const Pattern::Data* d = l.pattern.data;
        const QRect b = findBounds(d->heights.get(), d->w, d->h);
        if (b == QRect(0, 0, 1, 1) && !d->heights[0])
            continue; // no non-zero sample
        relief.add(qint64(l.x) + b.left(), qint64(l.y) + b.top(), qint64(l.x) + b.right() + 1,
                   qint64(l.y) + b.bottom() + 1);
    }
    if (!relief.empty && relief.width() * relief.height() > control.reliefLimit)
        return fail(f, Pattern::tooLargeText(relief.width(), relief.height(), control.reliefLimit));
    return true;
}

// The samples the measured layers declare, against the bound and the
// memory free.
bool fits(Fio* f, const Record& measured, const ReadControl& control)
{
    qint64 samples = 0;
    for (const Layer& l : measured.layers)
        samples += qint64(l.pattern.data->sampleCount());
    if (samples > control.sampleLimit)
        return fail(f, samplesRefusal(QStringLiteral("The artwork's layers"), samples, control.sampleLimit,
                                      std::numeric_limits<qint64>::max()));
    const qint64 free = control.freeMemory > 0 ? control.freeMemory : freeMemoryBytes();
    const qint64 needed = samples * BytesPerSample;
    const qint64 mb = 1 << 20;
    if (needed > free)
        return fail(f, QStringLiteral("Not enough memory to open the artwork: it needs %1 MB, %2 MB are free.")
                           .arg(number((needed + mb - 1) / mb), number(free / mb)));
    return true;
}

} // namespace

QString patternFault(const Pattern::Data* d, bool samplesRead)
{
    if (!d || d->isText())
        return QString();
    QString fault = Pattern::riseFault(d->rise);
    if (fault.isEmpty())
        fault = Pattern::resolutionFault(d->resolution);
    if (fault.isEmpty() && d->resolution < MinResolution)
        fault = QStringLiteral("The pattern's resolution, %1 samples per inch, is coarser than the %2 the pattern "
                               "editor takes.")
                    .arg(d->resolution)
                    .arg(MinResolution);
    if (fault.isEmpty() && samplesRead && d->hasSamples() && !(d->rise > 0) &&
        std::any_of(d->heights.get(), d->heights.get() + d->sampleCount(), [](uint16_t v) { return v != 0; }))
        fault = QStringLiteral("The pattern's rise is 0: its relief has no height.");
    return fault;
}

QString canvasRefusal(const QString& what, const Extent& e, qint64 freeMemory)
{
    QString refusal = sizeRefusal(what, e.width, e.height, MaxSamples);
    if (refusal.isEmpty())
        refusal = placeRefusal(what, e.left, e.top);
    if (refusal.isEmpty() && e.layers > MaxLayers)
        refusal = QStringLiteral("The canvas would have %1 layers; the pattern editor's canvas holds at most %2.")
                      .arg(number(e.layers), number(MaxLayers));
    if (refusal.isEmpty() && e.reliefWidth * e.reliefHeight > Pattern::MaxEditorSamples)
        refusal = Pattern::tooLargeText(e.reliefWidth, e.reliefHeight, Pattern::MaxEditorSamples);
    return refusal.isEmpty() ? samplesRefusal(what, e.samples, MaxSamples, freeMemory) : refusal;
}

bool readRecord(Fio* f, Record& out, const ReadControl& control)
{
    const qint64 start = f->tell();
    const qint64 total = std::max<qint64>(1, f->remaining());
    if (control.progress)
        control.progress->setTotal(1000);
    Record measured;
    f->setMeasureOnly(true);
    const bool checked = readPass(f, measured, control, start, total, true);
    f->setMeasureOnly(false);
    if (!checked || !depthScaleFits(f, measured) || !canvasFits(f, measured, control) ||
        !fits(f, measured, control))
        return false;
    // The same bytes again, decoded this time: the tags the first pass gave
    // the shared records are given anew.
    f->clearTags();
    if (!f->seek(long(start)))
        return false;
    if (!readPass(f, out, control, start, total, false) || !reliefFits(f, out, control))
        return false;
    report(control, 2 * total, 2 * total);
    return true;
}

bool readFile(const QString& path, Record& out, QString* error, QString* warning, const ReadControl& control)
{
    Fio f;
    if (!f.open(path, Fio::Read)) {
        if (error)
            *error = f.hasError() ? f.errorText() : QString::fromLatin1(notProject);
        return false;
    }
    Fio::Header header;
    if (!header.load(&f) || header.type() != Fio::FileArtwork || !readRecord(&f, out, control)) {
        if (!f.hasError())
            f.setError(QString::fromLatin1(notProject));
        if (error)
            *error = f.errorText();
        return false;
    }
    if (!(f.assertEOF() && f.close()) && warning)
        *warning = path + QStringLiteral(": (Warning) File contains unknown extra data -- read may not be complete");
    return true;
}

} // namespace artwork
