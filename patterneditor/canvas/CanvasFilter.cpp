// Filter runs on the canvas: the effect runs on the filter's worker thread
// over each layer in turn, from a copy of the layer's samples into the
// layer; a rotation makes each layer a new pattern placed about the
// canvas's centre.
#include "patterneditor/canvas/CanvasEdit.h"

#include <QTimerEvent>
#include <cmath>
#include <cstring>

bool CanvasEdit::beginFilter(int effect)
{
    beginEdit(Filter::effectName(effect));
    return true;
}

bool CanvasEdit::applyFilter(int effect, float value, bool acceptWhenDone)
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
    m_filterRunning = true;
    startFilter();
    if (!m_progressTimer)
        m_progressTimer = startTimer(100);
    return true;
}

void CanvasEdit::startFilter()
{
    auto* layer = static_cast<PatternObj*>(m_layers[m_filterLayer]);
    const int w = layer->width(), h = layer->height();
    // The worker reads this copy and writes the layer: the undo snapshot
    // saves the whole layer before it does.
    uint16_t* dest = layer->writable(QRect(0, 0, w, h));
    m_filterSource.assign(layer->samples(), layer->samples() + size_t(w) * h);
    if (m_effect == Filter::Rotate) {
        const QRect l = layer->rect(), s = m_startRect;
        m_rotateJob.source = m_filterSource.data();
        m_rotateJob.mask = Mask();
        m_rotateJob.width = w;
        m_rotateJob.height = h;
        m_rotateJob.centreX = (l.left() + l.width() / 2) - (s.left() + s.width() / 2);
        m_rotateJob.centreY = (l.top() + l.height() / 2) - (s.top() + s.height() / 2);
        m_filter.thread()->rotate(m_parameter, &m_rotateJob);
        return;
    }
    Mask seen = m_selection;
    seen.dx = layer->rect().left();
    seen.dy = layer->rect().top();
    const int n = int(m_parameter < 0 ? m_parameter - 0.5f : m_parameter + 0.5f);
    m_filter.thread()->apply(Filter::Effect(m_effect), n, m_filterSource.data(), dest, w, h, seen);
}

// The rotated samples inside their bounds, with the layer margin around
// them, become the layer's pattern, placed so that output and source
// centres meet where the rotation moved the layer's centre.
void CanvasEdit::placeRotation(PatternObj* layer)
{
    Filter::RotateInfo& job = m_rotateJob;
    const QRect b = job.bounds;
    if (b.isEmpty() || !job.output)
        return;
    const int m = padding ? paddingMargin : 0;
    const int w = b.width() + 2 * m, h = b.height() + 2 * m;
    Pattern p(layer->pattern().name);
    p.data = new Pattern::Data(w, h, layer->pattern().data, true);
    p.data->depth = layer->pattern().data->depth;
    if (resolution > 0)
        p.data->resolution = resolution;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int ox = x + b.left() - m, oy = y + b.top() - m;
            if (ox >= 0 && oy >= 0 && ox < job.outputWidth && oy < job.outputHeight)
                p.data->heights[size_t(y) * w + x] = job.output[size_t(oy) * job.outputWidth + ox];
        }
    const QRect old = layer->rect();
    const QPoint at(old.left() + (job.width + 1) / 2 - (job.outputWidth + 1) / 2 + b.left() - m + job.shiftX,
                    old.top() + (job.height + 1) / 2 - (job.outputHeight + 1) / 2 + b.top() - m + job.shiftY);
    layer->setPattern(p, &m_undo);
    layer->move(at.x(), at.y(), &m_undo);
}

void CanvasEdit::filterDone()
{
    if (!m_filterRunning || m_filterLayer >= m_layers.size())
        return;
    auto* layer = static_cast<PatternObj*>(m_layers[m_filterLayer]);
    if (m_effect == Filter::Rotate)
        placeRotation(layer);
    m_rotateJob.output.reset();
    layer->update(layer->rect());
    if (++m_filterLayer < m_layers.size()) {
        startFilter();
    } else {
        stopProgress();
        if (m_effect == Filter::Rotate)
            recalcMask();
        m_filterRunning = false;
        emit filterNotify();
        if (m_acceptWhenDone)
            endFilter(true);
    }
    emit patternChanged();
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
        if (m_editCheckpoint)
            m_undo.dropEmptyStep(m_editCheckpoint);
        m_editOpen = false;
        m_editCheckpoint = nullptr;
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
