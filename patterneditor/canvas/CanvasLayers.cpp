// Commands that replace layer patterns: scaling, padding, trimming, a
// pasted picture, changed pattern settings and the depth change.
#include "patterneditor/canvas/CanvasEdit.h"

#include "patterneditor/canvas/CanvasUndo.h"

#include <cmath>
#include <cstring>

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

} // namespace

bool CanvasEdit::PatternObj::scale(int w, int h, Undo* undo)
{
    // A copy of its own: the transforms cache by pattern, and a layer's
    // samples change in place.
    Pattern s = Pattern(m_pattern, true).scaleToSize(w, h);
    if (!s.data || !s.data->hasSamples())
        return false;
    Pattern out(s, true);
    out.name = m_pattern.name;
    out.data->resolution = m_pattern.data->resolution;
    setPattern(out, undo);
    return true;
}

bool CanvasEdit::PatternObj::pad(int left, int top, int w, int h, Undo* undo)
{
    if (w <= 0 || h <= 0 || !samples())
        return false;
    Pattern out = blankBitmap(m_pattern, w, h, m_canvas->resolution);
    const QRect old(0, 0, width(), height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (old.contains(x + left, y + top))
                out.data->heights[size_t(y) * w + x] = samples()[size_t(y + top) * width() + x + left];
    setPattern(out, undo);
    return true;
}

bool CanvasEdit::PatternObj::trim(Undo* undo)
{
    const QRect b = nonZero(m_pattern);
    // Nothing to trim to (no samples), or nothing to trim away.
    if (b.isEmpty() || b == QRect(0, 0, width(), height())) {
        m_canvas->editSelectNone();
        return false;
    }
    Pattern cut = blankBitmap(m_pattern, b.width(), b.height(), m_canvas->resolution);
    for (int y = 0; y < b.height(); ++y)
        std::memcpy(cut.data->heights.get() + size_t(y) * b.width(),
                    samples() + size_t(y + b.top()) * width() + b.left(), size_t(b.width()) * 2);
    const QPoint to = m_rect.topLeft() + b.topLeft();
    setPattern(cut, undo);
    move(to.x(), to.y(), undo);
    m_canvas->editSelectNone();
    return true;
}

void CanvasEdit::scale(double fx, double fy)
{
    PatternObj* first = firstPattern();
    if (!first)
        return;
    m_undo.checkPoint(QStringLiteral("Scaling"));
    if (first->scale(int(first->width() * fx), int(first->height() * fy), &m_undo))
        first->update();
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
}

bool CanvasEdit::pasteImage(const QImage& image)
{
    Pattern p;
    if (image.isNull() || !p.importImage(image, QString(""), false) || !p.data || !p.data->hasSamples())
        return false;
    addPattern(0, 0, p);
    return true;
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
    const Pattern r = render(false);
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

bool CanvasEdit::editSize(double newWidth, double newHeight)
{
    const Pattern r = render(false);
    if (!r.data || !r.data->hasSamples() || r.data->resolution <= 0)
        return false;
    const double res = r.data->resolution;
    const int dx = std::max(0, int(res * newWidth - r.data->w));
    const int dy = std::max(0, int(res * newHeight - r.data->h));
    if (!dx && !dy)
        return false;
    // The first layer grows to the new size; the old canvas sits in its
    // middle (integer halves towards zero).
    pad(-dx / 2, -dy / 2, r.data->w + dx, r.data->h + dy);
    m_undo.setState(m_undo.canUndoFlag(), m_undo.canRedoFlag(), true);
    return true;
}

bool CanvasEdit::applySettings(double fx, double fy, int percent)
{
    PatternObj* first = firstPattern();
    const bool resize = fx != 1.0 || fy != 1.0;
    if (!first || !first->samples() || (!resize && percent < 1))
        return false;
    m_undo.checkPoint(QStringLiteral("Pattern Settings"));
    if (resize)
        first->scale(int(first->width() * fx), int(first->height() * fy), &m_undo);
    if (percent >= 1) {
        Pattern out(first->pattern(), true);
        out.data->fix(false, percent);
        first->setPattern(out, &m_undo);
    }
    first->update();
    emit patternChanged();
    return true;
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

Pattern CanvasEdit::patternToSave()
{
    Pattern now = getPattern(true);
    if (!sameRelief(now, m_openedFinished))
        return now;
    Pattern asRead(m_opened, true);
    asRead.name = now.name;
    return asRead;
}
