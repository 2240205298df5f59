// Commands that replace layer patterns: scaling, padding, trimming, a
// pasted picture, changed pattern settings and the depth change.
#include "patterneditor/canvas/CanvasEdit.h"

#include "patterneditor/canvas/CanvasUndo.h"
#include "patterneditor/file/ArtworkFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A w x h bitmap keeping the name and value bound of from, with resolution.
Pattern blankBitmap(const Pattern& from, int w, int h, int resolution)
{
    Pattern p(from.name);
    p.data = new Pattern::Data(w, h, from.data, true);
    p.data->depth = from.data ? from.data->depth : 1;
    p.data->rise = from.data ? from.data->rise : 0.25f;
    if (resolution > 0)
        p.data->resolution = resolution;
    return p;
}

QRect nonZero(const Pattern& p)
{
    const Pattern::Data* d = p.data;
    if (!d || !d->heights)
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    const QRect b = findBounds(d->heights.get(), d->w, d->h);
    return b == QRect(0, 0, 1, 1) && !d->heights[0] ? QRect(QPoint(0, 0), QPoint(-1, -1)) : b;
}

// A length in samples from a length times a factor, held far from what
// 64 bits hold (a size typed may be anything).
qint64 samplesOf(double v)
{
    return std::isfinite(v) ? qint64(std::clamp(v, 0.0, 1e15)) : qint64(1e15);
}

// Where scaling a layer by (fx, fy) puts its relief: the box of its
// non-zero samples (map coordinates) scaled to the nearest whole sides,
// the empty sides around it kept as they are (the layer's margin is not
// the relief's: scaled with it, it would take room a relief of the size
// asked is allowed); sides in 64 bits, a factor typed may be anything.
struct ScaledBox
{
    qint64 w = 0, h = 0;             // the layer
    qint64 reliefW = 0, reliefH = 0; // its relief, at the box's corner
};

ScaledBox scaledBox(const QRect& box, int w, int h, double fx, double fy)
{
    ScaledBox s;
    s.reliefW = std::max<qint64>(1, samplesOf(std::round(box.width() * fx)));
    s.reliefH = std::max<qint64>(1, samplesOf(std::round(box.height() * fy)));
    s.w = w - box.width() + s.reliefW;
    s.h = h - box.height() + s.reliefH;
    return s;
}

// The rectangle [left, right) x [top, bottom) of layers, in 64 bits.
struct Span64
{
    qint64 left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
    void add(qint64 x, qint64 y, qint64 w, qint64 h)
    {
        if (w <= 0 || h <= 0)
            return;
        left = empty ? x : std::min(left, x);
        top = empty ? y : std::min(top, y);
        right = empty ? x + w : std::max(right, x + w);
        bottom = empty ? y + h : std::max(bottom, y + h);
        empty = false;
    }
};

} // namespace

QString CanvasEdit::growthRefusal(const EditObj* layer, qint64 x, qint64 y, qint64 w, qint64 h,
                                  const QRect& relief) const
{
    return growthRefusal({Placed{layer, x, y, w, h, relief}});
}

QString CanvasEdit::growthRefusal(const std::vector<Placed>& placed, bool memory) const
{
    return extentRefusal(placed, QStringLiteral("The canvas's layers would"), memory);
}

QString CanvasEdit::extentRefusal(const std::vector<Placed>& placed, const QString& what, bool memory) const
{
    Span64 canvas, reliefs;
    qint64 samples = 0, layers = 0;
    auto add = [&](qint64 lx, qint64 ly, qint64 lw, qint64 lh, const QRect& r) {
        canvas.add(lx, ly, lw, lh);
        samples += lw * lh;
        ++layers;
        if (!r.isEmpty())
            reliefs.add(lx + r.x(), ly + r.y(), r.width(), r.height());
    };
    for (const EditObj* l : m_layers) {
        if (std::any_of(placed.begin(), placed.end(), [l](const Placed& p) { return p.layer == l; }))
            continue;
        const auto* p = static_cast<const PatternObj*>(l);
        add(l->rect().x(), l->rect().y(), p->width(), p->height(), nonZero(p->pattern()));
    }
    for (const Placed& p : placed)
        add(p.x, p.y, p.w, p.h, p.relief);
    artwork::Extent e;
    e.width = canvas.right - canvas.left;
    e.height = canvas.bottom - canvas.top;
    e.samples = samples;
    e.reliefWidth = reliefs.right - reliefs.left;
    e.reliefHeight = reliefs.bottom - reliefs.top;
    e.left = canvas.left;
    e.top = canvas.top;
    e.layers = layers;
    return artwork::canvasRefusal(what, e, memory ? 0 : -1);
}

CanvasEdit::Placed CanvasEdit::addedLayer(int x, int y, const Pattern& p) const
{
    const Pattern::Data* d = p.data;
    if (!d || !d->hasSamples())
        return Placed{};
    // The layer the pattern makes: padded as PatternObj pads it.
    const QRect b = nonZero(p);
    const int m = padding ? paddingMargin : 0;
    const qint64 padL = b.isEmpty() ? 0 : std::max(0, m - b.left());
    const qint64 padT = b.isEmpty() ? 0 : std::max(0, m - b.top());
    const qint64 padR = b.isEmpty() ? 0 : std::max(0, b.right() + m - d->w);
    const qint64 padB = b.isEmpty() ? 0 : std::max(0, b.bottom() + m - d->h);
    return Placed{nullptr, x, y, d->w + padL + padR, d->h + padT + padB, b.translated(int(padL), int(padT))};
}

QString CanvasEdit::addRefusal(int x, int y, const Pattern& p) const
{
    const Pattern::Data* d = p.data;
    if (!d || !d->hasSamples())
        return QString();
    return growthRefusal({addedLayer(x, y, p)});
}

QString CanvasEdit::openRefusal(const Pattern& p, bool memory)
{
    const Pattern::Data* d = p.data;
    QString refusal = artwork::patternFault(d, true);
    if (refusal.isEmpty() && d && !d->isText() && qint64(d->w) * d->h > Pattern::MaxEditorSamples)
        refusal = Pattern::tooLargeText(d->w, d->h, Pattern::MaxEditorSamples);
    if (refusal.isEmpty() && d && d->hasSamples()) {
        const CanvasEdit fresh;
        refusal = fresh.growthRefusal({fresh.addedLayer(0, 0, p)}, memory);
    }
    return refusal;
}

QString CanvasEdit::savedPatternRefusal(const Pattern& relief)
{
    // A relief of zeros only is not trimmed (there is nothing to trim it
    // to): the whole canvas is no pattern to save.
    const Pattern::Data* d = relief.data;
    if (!d || (!d->isText() && nonZero(relief).isEmpty()))
        return QString::fromLatin1(nothingToSaveText);
    return openRefusal(relief, false);
}

QString CanvasEdit::fileRefusal() const
{
    QString refusal = extentRefusal({}, QStringLiteral("The canvas's layers"), false);
    if (refusal.isEmpty())
        if (const QString fault = Pattern::riseFault(depthScale); !fault.isEmpty())
            refusal = QStringLiteral("The canvas's depth scale, %1, is not a height in inches (0 to %2).")
                          .arg(QString::number(depthScale), QString::number(Pattern::MaxRise));
    for (size_t i = 0; refusal.isEmpty() && i < m_layers.size(); ++i)
        refusal = artwork::patternFault(static_cast<const PatternObj*>(m_layers[i])->pattern().data, true);
    return refusal;
}

bool CanvasEdit::guarded(const std::function<bool()>& edit, QString* why)
{
    // The last event applied before the edit: what the edit recorded after
    // it is undone and forgotten when memory runs out on the way.
    const int cursor = m_undo.cursor();
    UndoEvent* mark = cursor > 0 ? m_undo.eventAt(cursor - 1) : nullptr;
    const bool modified = m_undo.isModified();
    try {
        return edit();
    } catch (const std::bad_alloc&) {
        try {
            // An edit open (a stroke begun here or before) is given up
            // first, its checkpoint with it: the mark is then the event
            // before that checkpoint when it was the checkpoint itself.
            if (m_editOpen) {
                int at = -1;
                for (int i = 0; i < m_undo.cursor(); ++i)
                    if (m_undo.eventAt(i) == m_editCheckpoint)
                        at = i;
                if (at >= 0 && mark && m_undo.eventAt(at) == mark)
                    mark = at > 0 ? m_undo.eventAt(at - 1) : nullptr;
                abandonEdit();
            }
            if (mark && m_undo.cursor() > 0 && m_undo.eventAt(m_undo.cursor() - 1) != mark) {
                m_undo.undo(mark, true);
            } else if (!mark && m_undo.cursor() > 0) {
                UndoEvent* first = m_undo.eventAt(0);
                m_undo.undo(first, true);
                m_undo.dropEmptyStep(first);
            }
        } catch (const std::bad_alloc&) {
            // Left where the events could be taken back to.
        }
        m_undo.setState(m_undo.cursor() > 0, false, modified);
        // The composite made again for the layers as they are now (the
        // failure may have come between the canvas's new rectangle and
        // its new composite).
        rebuildComposite();
        if (why)
            *why = QString::fromLatin1(noMemoryText);
        return false;
    }
}

bool CanvasEdit::survived(const std::function<void()>& input)
{
    QString why;
    if (guarded(
            [&] {
                input();
                return true;
            },
            &why))
        return true;
    emit patternChanged();
    emit updateUI();
    emit editFailed(why);
    return false;
}

bool CanvasEdit::PatternObj::scale(double fx, double fy, Undo* undo)
{
    const QRect b = nonZero(m_pattern);
    if (b.isEmpty())
        return false;
    const ScaledBox to = scaledBox(b, width(), height(), fx, fy);
    // The relief's box, a copy of its own (the transforms cache by
    // pattern, and a layer's samples change in place), scaled, and set
    // where the box was in a layer of the new size.
    Pattern box = blankBitmap(m_pattern, b.width(), b.height(), m_pattern.data->resolution);
    for (int y = 0; y < b.height(); ++y)
        std::memcpy(box.data->heights.get() + size_t(y) * b.width(),
                    samples() + size_t(y + b.top()) * width() + b.left(), size_t(b.width()) * 2);
    const Pattern scaled = box.scaleToSize(int(to.reliefW), int(to.reliefH));
    const Pattern::Data* sd = scaled.data;
    if (!sd || !sd->heights || sd->w != to.reliefW || sd->h != to.reliefH)
        return false;
    box = Pattern();
    Pattern out = blankBitmap(m_pattern, int(to.w), int(to.h), m_pattern.data->resolution);
    for (int y = 0; y < sd->h; ++y)
        std::memcpy(out.data->heights.get() + size_t(y + b.top()) * out.data->w + b.left(),
                    sd->heights.get() + size_t(y) * sd->w, size_t(sd->w) * 2);
    out.name = m_pattern.name;
    setPattern(out, undo);
    return true;
}

bool CanvasEdit::PatternObj::pad(int left, int top, int w, int h, Undo* undo)
{
    if (w <= 0 || h <= 0 || !samples())
        return false;
    Pattern out = blankBitmap(m_pattern, w, h, m_canvas->resolution);
    // The part of the old map inside the new one, a row at a time.
    const QRect kept = QRect(0, 0, width(), height()) & QRect(left, top, w, h);
    for (int y = kept.top(); y <= kept.bottom(); ++y)
        std::memcpy(out.data->heights.get() + size_t(y - top) * w + (kept.left() - left),
                    samples() + size_t(y) * width() + kept.left(), size_t(kept.width()) * 2);
    // The samples stay where they lie on the canvas (and over the other
    // layers): the new map's corner is the old map's (left, top).
    setPattern(out, m_rect.topLeft() + QPoint(left, top), undo);
    return true;
}

bool CanvasEdit::PatternObj::trim(Undo* undo)
{
    const QRect b = nonZero(m_pattern);
    // Nothing to trim to (no samples), or nothing to trim away.
    if (b.isEmpty() || b == QRect(0, 0, width(), height()))
        return false;
    Pattern cut = blankBitmap(m_pattern, b.width(), b.height(), m_canvas->resolution);
    for (int y = 0; y < b.height(); ++y)
        std::memcpy(cut.data->heights.get() + size_t(y) * b.width(),
                    samples() + size_t(y + b.top()) * width() + b.left(), size_t(b.width()) * 2);
    setPattern(cut, m_rect.topLeft() + b.topLeft(), undo);
    return true;
}

QString CanvasEdit::scaleRefusal(double fx, double fy) const
{
    const PatternObj* first = firstPattern();
    const QRect b = first ? nonZero(first->pattern()) : QRect();
    // No relief: nothing is scaled.
    if (b.isEmpty())
        return QString();
    const QRect at = first->rect();
    const ScaledBox to = scaledBox(b, first->width(), first->height(), fx, fy);
    const QString refusal = growthRefusal(first, at.x(), at.y(), to.w, to.h, QRect());
    if (!refusal.isEmpty())
        return refusal;
    // The layer's sides are in bounds, so its relief's fit an int.
    return growthRefusal(first, at.x(), at.y(), to.w, to.h,
                         QRect(b.x(), b.y(), int(to.reliefW), int(to.reliefH)));
}

bool CanvasEdit::scale(double fx, double fy, QString* why)
{
    PatternObj* first = firstPattern();
    if (!first)
        return false;
    if (const QString refusal = scaleRefusal(fx, fy); !refusal.isEmpty()) {
        if (why)
            *why = refusal;
        return false;
    }
    const bool done = guarded(
        [&] {
            m_undo.checkPoint(QStringLiteral("Scaling"));
            if (!first->scale(fx, fy, &m_undo))
                return false;
            first->update();
            return true;
        },
        why);
    // Whatever shows the relief (the 3D view, the size bar) shows it
    // scaled: the undo stack says nothing when its flags stay as they were.
    if (done)
        emit patternChanged();
    return done;
}

void CanvasEdit::pad(int left, int top, int width, int height)
{
    PatternObj* first = firstPattern();
    if (!first)
        return;
    m_undo.checkPoint(QStringLiteral("Padding"));
    if (first->pad(left, top, width, height, &m_undo))
        first->update();
}

void CanvasEdit::retrim()
{
    m_undo.checkPoint(QStringLiteral("Trim"));
    for (EditObj* layer : std::vector<EditObj*>(m_layers))
        if (static_cast<PatternObj*>(layer)->trim(&m_undo))
            layer->update();
    // The selection goes within the same step. A canvas the cuts made
    // smaller has a new mask, no wand selection, already.
    selectNone(nullptr);
    emit patternChanged();
    emit updateUI();
}

bool CanvasEdit::pasteImage(const QImage& image, QString* why)
{
    if (image.isNull())
        return false;
    // A picture past the canvas's bounds by its size alone is refused before
    // its relief is made.
    QString refusal = growthRefusal(nullptr, 0, 0, image.width(), image.height(), QRect());
    Pattern p;
    if (refusal.isEmpty() &&
        !guarded([&] { return p.importImage(image, QString(""), false) && p.data && p.data->hasSamples(); }, why))
        return false;
    if (refusal.isEmpty())
        refusal = addRefusal(0, 0, p);
    if (!refusal.isEmpty()) {
        if (why)
            *why = refusal;
        return false;
    }
    // The new layer is one undo step: undo takes it off the canvas, redo
    // puts it back.
    return guarded(
        [&] {
            m_undo.checkPoint(QStringLiteral("Paste"));
            auto added = std::make_unique<UndoEv2<EditObj*, int>>(this, CanvasUndo::LayerAdded, nullptr,
                                                                   int(m_layers.size()));
            PatternObj* layer = addPattern(0, 0, p);
            added->v1 = layer;
            try {
                m_undo.add(added.get());
            } catch (const std::bad_alloc&) {
                forgetLayer(layer);
                delete layer;
                throw;
            }
            (void)added.release();
            return true;
        },
        why);
}

void CanvasEdit::updatePattern(const Pattern& p)
{
    if (!p.data || !p.data->hasSamples())
        return;
    for (EditObj* layer : m_layers) {
        auto* pl = static_cast<PatternObj*>(layer);
        if (pl->pattern().name != p.name)
            continue;
        if (pl->width() != p.data->w || pl->height() != p.data->h) {
            m_undo.checkPoint(QStringLiteral("Resize"));
            pl->setPattern(p, &m_undo);
            if (p.data->resolution > 0) {
                widthInches = float(p.data->w) / float(p.data->resolution);
                heightInches = float(p.data->h) / float(p.data->resolution);
            }
        }
        if (p.data->depth > 0) {
            const float k = float(Pattern::MaxHeight) * p.data->rise / float(p.data->depth);
            if (std::fabs(k - depthScale) > 0.001f) {
                m_undo.checkPoint(QStringLiteral("Change Depth"));
                m_undo.add(new UndoEv2<float, float>(layer, CanvasUndo::DepthScale, k, depthScale));
                depthScale = k;
                conformLayers();
            }
        }
        break;
    }
    render(true);
    emit patternChanged();
}

void CanvasEdit::editSettings(int percent)
{
    PatternObj* first = firstPattern();
    if (percent < 1 || !first || !first->samples())
        return;
    // The rescaled heights are one pixel step, so undo brings them back.
    beginEdit(QStringLiteral("Change Bit Depth "));
    first->writable(QRect(0, 0, first->width(), first->height()));
    first->pattern().data->fix(false, percent);
    conformLayer(first->pattern().data);
    endEdit();
    first->update(first->rect());
    emit patternChanged();
}

bool CanvasEdit::sizeInches(SizeInches& out)
{
    // The composite as it is (kept up to date by every change), not a copy.
    const Pattern& r = m_composite;
    if (!r.data || !r.data->hasSamples() || r.data->resolution <= 0)
        return false;
    const QRect b = nonZero(r);
    if (b.isEmpty())
        return false;
    const double res = r.data->resolution;
    auto rounded = [](double v) { return std::round(v * 1000) / 1000; };
    out.resolution = r.data->resolution;
    out.patternWidth = rounded(b.width() / res);
    out.patternHeight = rounded(b.height() / res);
    out.canvasWidth = r.data->w / res;
    out.canvasHeight = r.data->h / res;
    return true;
}

QString CanvasEdit::sizeRefusal(double newWidth, double newHeight) const
{
    qint64 w = 0, h = 0;
    const PatternObj* first = firstPattern();
    if (!first || !grownSize(newWidth, newHeight, w, h))
        return QString();
    const QPoint corner = grownCorner(w, h);
    const QRect b = nonZero(first->pattern());
    return growthRefusal(first, corner.x(), corner.y(), w, h, b.translated(first->rect().topLeft() - corner));
}

QPoint CanvasEdit::grownCorner(qint64 w, qint64 h) const
{
    // Integer halves towards zero either side; w and h are within the
    // bounds' sides here or refused, so the halves fit an int.
    const qint64 dx = w - m_canvasRect.width(), dy = h - m_canvasRect.height();
    return m_canvasRect.topLeft() - QPoint(int(std::min<qint64>(dx / 2, INT_MAX / 2)),
                                           int(std::min<qint64>(dy / 2, INT_MAX / 2)));
}

bool CanvasEdit::grownSize(double newWidth, double newHeight, qint64& w, qint64& h) const
{
    const Pattern::Data* c = m_composite.data;
    if (!c || !c->hasSamples() || c->resolution <= 0)
        return false;
    const double res = c->resolution;
    w = std::max<qint64>(c->w, samplesOf(res * newWidth));
    h = std::max<qint64>(c->h, samplesOf(res * newHeight));
    return w != c->w || h != c->h;
}

bool CanvasEdit::editSize(double newWidth, double newHeight, QString* why)
{
    qint64 w = 0, h = 0;
    if (!firstPattern() || !grownSize(newWidth, newHeight, w, h))
        return false;
    // Held to the bounds a file is read with before anything is made.
    if (const QString refusal = sizeRefusal(newWidth, newHeight); !refusal.isEmpty()) {
        if (why)
            *why = refusal;
        return false;
    }
    // The first layer grows to the new size; the old canvas sits in its
    // middle (integer halves towards zero), every sample where it was.
    const QPoint at = grownCorner(w, h) - firstPattern()->rect().topLeft();
    const bool done = guarded(
        [&] {
            pad(at.x(), at.y(), int(w), int(h));
            m_undo.setState(m_undo.canUndoFlag(), m_undo.canRedoFlag(), true);
            return true;
        },
        why);
    // The 3D view shows the canvas grown.
    if (done)
        emit patternChanged();
    return done;
}

bool CanvasEdit::applySettings(double fx, double fy, int percent, QString* why)
{
    PatternObj* first = firstPattern();
    const bool resize = fx != 1.0 || fy != 1.0;
    if (!first || !first->samples() || (!resize && percent < 1))
        return false;
    if (const QString refusal = resize ? scaleRefusal(fx, fy) : QString(); !refusal.isEmpty()) {
        if (why)
            *why = refusal;
        return false;
    }
    const bool done = guarded(
        [&] {
            m_undo.checkPoint(QStringLiteral("Pattern Settings"));
            if (resize)
                first->scale(fx, fy, &m_undo);
            if (percent >= 1) {
                Pattern out(first->pattern(), true);
                out.data->fix(false, percent);
                first->setPattern(out, &m_undo);
            }
            first->update();
            return true;
        },
        why);
    if (done)
        emit patternChanged();
    return done;
}

Pattern CanvasEdit::getPattern(bool finished)
{
    Pattern out = render(true);
    if (!finished || !out.data || !out.data->hasSamples())
        return out;
    const QRect b = nonZero(out);
    if (b.isEmpty())
        return out;
    Pattern cut = blankBitmap(out, b.width(), b.height(), out.data->resolution);
    for (int y = 0; y < b.height(); ++y)
        std::memcpy(cut.data->heights.get() + size_t(y) * b.width(),
                    out.data->heights.get() + size_t(y + b.top()) * out.data->w + b.left(), size_t(b.width()) * 2);
    cut.name = name;
    cut.data->depth = out.data->depth;
    cut.data->rise = out.data->rise;
    return cut;
}

namespace {

bool sameRelief(const Pattern& a, const Pattern& b)
{
    const Pattern::Data *x = a.data, *y = b.data;
    return x && y && x->heights && y->heights && x->w == y->w && x->h == y->h && x->rise == y->rise &&
           x->resolution == y->resolution &&
           std::memcmp(x->heights.get(), y->heights.get(), x->sampleCount() * 2) == 0;
}

} // namespace

void CanvasEdit::keepOpenedPattern(const Pattern& asRead)
{
    m_opened = Pattern(asRead, true);
    m_openedFinished = getPattern(true);
}

Pattern CanvasEdit::liftedPastNarrowScale(const Pattern& relief)
{
    const Pattern::Data* d = relief.data;
    if (!d || !d->heights)
        return relief;
    int largest = 0;
    for (size_t i = 0; i < d->sampleCount(); ++i)
        largest = std::max(largest, int(d->heights[i]));
    if (largest == 0 || largest > NarrowDepth)
        return relief;
    const int factor = NarrowDepth / largest + 1;
    Pattern lifted(relief, true);
    uint16_t* s = lifted.data->heights.get();
    for (size_t i = 0; i < d->sampleCount(); ++i)
        s[i] = uint16_t(s[i] * factor);
    lifted.data->depth = largest * factor;
    return lifted;
}

Pattern CanvasEdit::patternToSave()
{
    Pattern now = getPattern(true);
    // A shallow artwork (its largest height at most NarrowDepth) written as
    // it is would open again as a map of one byte per sample, deeper.
    if (!sameRelief(now, m_openedFinished))
        return liftedPastNarrowScale(now);
    Pattern asRead(m_opened, true);
    asRead.name = now.name;
    return asRead;
}
