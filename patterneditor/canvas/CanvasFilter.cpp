// Filter runs on the canvas: the effect runs on the filter's worker thread
// over each layer in turn, from a copy of the layer's samples into the
// layer; a rotation makes each layer a new pattern placed about the
// canvas's centre. A rotation is measured before it runs and held to the
// bounds of the artwork file; memory running out anywhere on the way puts
// the samples back.
#include "patterneditor/canvas/CanvasEdit.h"

#include <QTimerEvent>
#include <cmath>
#include <cstring>
#include <new>

bool CanvasEdit::beginFilter(int effect)
{
    beginEdit(Filter::effectName(effect));
    return true;
}

bool CanvasEdit::applyFilter(int effect, float value, bool acceptWhenDone, QString* why)
{
    if (m_layers.empty())
        return false;
    if (!m_filterRunning)
        connect(&m_filter, &Filter::done, this, &CanvasEdit::filterDone, Qt::UniqueConnection);
    cancelFilter();
    revertEdit(); // every preview starts from the samples as they were
    m_effect = effect;
    m_parameter = value;
    m_filterLayer = 0;
    m_startRect = m_canvasRect;
    m_acceptWhenDone = acceptWhenDone;
    QString refusal;
    try {
        // A rotation that would make what the artwork reader refuses is
        // not begun: measured first, nothing turned.
        if (effect == Filter::Rotate)
            refusal = rotationRefusal(value);
        if (refusal.isEmpty()) {
            m_filterRunning = true;
            if (!startFilter())
                refusal = QString::fromLatin1(noMemoryText);
        }
    } catch (const std::bad_alloc&) {
        refusal = QString::fromLatin1(noMemoryText);
    }
    if (!refusal.isEmpty()) {
        cancelFilter();
        m_filterRunning = false;
        std::vector<uint16_t>().swap(m_filterSource);
        if (why)
            *why = refusal;
        return false;
    }
    if (!m_progressTimer)
        m_progressTimer = startTimer(100);
    return true;
}

void CanvasEdit::setUpRotation(const PatternObj* layer, const QRect& about, Filter::RotateInfo& job) const
{
    const QRect l = layer->rect(), s = about;
    job.mask = Mask();
    job.width = layer->width();
    job.height = layer->height();
    job.centreX = (l.left() + l.width() / 2) - (s.left() + s.width() / 2);
    job.centreY = (l.top() + l.height() / 2) - (s.top() + s.height() / 2);
}

CanvasEdit::Placed CanvasEdit::placedRotation(const PatternObj* layer, const Filter::RotateInfo& job) const
{
    // The rotated samples inside their bounds with the layer margin around
    // them, placed so that output and source centres meet where the
    // rotation moved the layer's centre.
    const QRect b = job.bounds;
    const int m = padding ? paddingMargin : 0;
    const QRect old = layer->rect();
    Placed p;
    p.layer = layer;
    p.x = qint64(old.left()) + (job.width + 1) / 2 - (job.outputWidth + 1) / 2 + b.left() - m + job.shiftX;
    p.y = qint64(old.top()) + (job.height + 1) / 2 - (job.outputHeight + 1) / 2 + b.top() - m + job.shiftY;
    p.w = qint64(b.width()) + 2 * m;
    p.h = qint64(b.height()) + 2 * m;
    p.relief = QRect(m, m, b.width(), b.height());
    return p;
}

QString CanvasEdit::rotationRefusal(float degrees) const
{
    std::vector<Placed> placed;
    for (const EditObj* l : m_layers) {
        const auto* layer = static_cast<const PatternObj*>(l);
        Filter::RotateInfo job;
        setUpRotation(layer, m_canvasRect, job);
        job.source = layer->samples();
        job.measure(degrees);
        // A layer without samples is left as it is.
        if (!job.bounds.isEmpty())
            placed.push_back(placedRotation(layer, job));
    }
    return growthRefusal(placed);
}

bool CanvasEdit::startFilter()
{
    auto* layer = static_cast<PatternObj*>(m_layers[m_filterLayer]);
    const int w = layer->width(), h = layer->height();
    // The worker reads this copy and writes the layer: the undo snapshot
    // saves the whole layer before it does.
    uint16_t* dest = layer->writable(QRect(0, 0, w, h));
    m_filterSource.assign(layer->samples(), layer->samples() + size_t(w) * h);
    if (m_effect == Filter::Rotate) {
        setUpRotation(layer, m_startRect, m_rotateJob);
        m_rotateJob.source = m_filterSource.data();
        return m_filter.thread()->rotate(m_parameter, &m_rotateJob);
    }
    Mask seen = m_selection;
    seen.dx = layer->rect().left();
    seen.dy = layer->rect().top();
    const int n = int(m_parameter < 0 ? m_parameter - 0.5f : m_parameter + 0.5f);
    return m_filter.thread()->apply(Filter::Effect(m_effect), n, m_filterSource.data(), dest, w, h, seen);
}

// The rotated samples inside their bounds, with the layer margin around
// them, become the layer's pattern, where placedRotation puts it.
void CanvasEdit::placeRotation(PatternObj* layer)
{
    Filter::RotateInfo& job = m_rotateJob;
    const QRect b = job.bounds;
    if (b.isEmpty() || !job.output)
        return;
    const Placed at = placedRotation(layer, job);
    const int m = int(at.relief.left()), w = int(at.w), h = int(at.h);
    Pattern p(layer->pattern().name);
    p.data = new Pattern::Data(w, h, layer->pattern().data, true);
    p.data->depth = layer->pattern().data->depth;
    if (resolution > 0)
        p.data->resolution = resolution;
    for (int y = 0; y < b.height(); ++y)
        std::memcpy(p.data->heights.get() + size_t(y + m) * w + m, job.output.get() + size_t(y) * b.width(),
                    size_t(b.width()) * sizeof(uint16_t));
    // The job's samples are not needed any more: let them go before the
    // layer takes its new map.
    job.output.reset();
    layer->setPattern(p, QPoint(int(at.x), int(at.y)), &m_undo);
}

void CanvasEdit::filterDone()
{
    if (!m_filterRunning || m_filterLayer >= m_layers.size())
        return;
    if (m_filter.failed()) {
        failFilter(QString::fromLatin1(noMemoryText));
        return;
    }
    try {
        auto* layer = static_cast<PatternObj*>(m_layers[m_filterLayer]);
        if (m_effect == Filter::Rotate)
            placeRotation(layer);
        m_rotateJob.output.reset();
        layer->update(layer->rect());
        if (++m_filterLayer < m_layers.size()) {
            // The next layer's worker refused by the system: the run ends
            // with every layer put back, as when memory runs out.
            if (!startFilter()) {
                failFilter(QString::fromLatin1(noMemoryText));
                return;
            }
            emit patternChanged();
            return;
        }
        if (m_effect == Filter::Rotate)
            recalcMask();
    } catch (const std::bad_alloc&) {
        failFilter(QString::fromLatin1(noMemoryText));
        return;
    }
    stopProgress();
    std::vector<uint16_t>().swap(m_filterSource);
    m_filterRunning = false;
    emit filterNotify();
    if (m_acceptWhenDone)
        endFilter(true);
    emit patternChanged();
}

void CanvasEdit::failFilter(const QString& why)
{
    m_rotateJob.output.reset();
    std::vector<uint16_t>().swap(m_filterSource);
    try {
        endFilter(false);
    } catch (const std::bad_alloc&) {
        m_filterRunning = false;
        stopProgress();
        dropOpenEdit();
    }
    emit editFailed(why);
}

bool CanvasEdit::endFilter(bool accept)
{
    if (accept) {
        m_filter.thread()->wait();
        endEdit();
    } else {
        cancelFilter();
        revertEdit();
        // A cancelled filter leaves no step behind.
        forgetOpenEdit();
    }
    m_filterRunning = false;
    stopProgress();
    // The samples put back are a change too: whatever showed the preview
    // (the 3D view, the size of the relief) shows them again.
    if (!accept)
        emit patternChanged();
    return true;
}

void CanvasEdit::cancelFilter()
{
    m_filter.stop();
    m_rotateJob.output.reset();
}

void CanvasEdit::stopProgress()
{
    if (m_progressTimer)
        killTimer(m_progressTimer);
    m_progressTimer = 0;
    if (m_editor)
        m_editor->setProgress(100, 100);
}

void CanvasEdit::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_progressTimer) {
        killTimer(e->timerId());
        return;
    }
    if (!m_editor)
        return;
    const int total = std::max(1, m_filter.progressTotal());
    const int done = int(std::lround(double(m_filter.progressDone()) / total * 100));
    m_editor->setProgress(done + int(m_filterLayer) * 100, int(m_layers.size()) * 100);
}
