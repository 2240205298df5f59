// Filter runs on the canvas: the effect runs on the filter's worker thread
// over each layer in turn, from a copy of the layer's samples into the
// layer; a rotation makes each layer a new pattern, placed where the turn
// of the whole artwork about its middle takes the layer, so that the
// artwork turns as one picture. A rotation is measured before it runs and
// held to the bounds of the artwork file; memory running out anywhere on
// the way puts the samples back.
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
    if (effect == Filter::Rotate) {
        m_turnCentre = turnCentre();
        m_lastTurnCentre = m_turnCentre;
        m_turned = true;
    }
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

CanvasEdit::TurnPoint CanvasEdit::turnCentre() const
{
    QRect relief;
    for (const EditObj* l : m_layers) {
        const auto* p = static_cast<const PatternObj*>(l);
        if (!p->samples() || p->width() <= 0 || p->height() <= 0)
            continue;
        const QRect b = findBounds(p->samples(), p->width(), p->height());
        if (b != QRect(0, 0, 1, 1) || p->samples()[0])
            relief |= b.translated(l->rect().topLeft());
    }
    if (relief.isEmpty())
        relief = m_canvasRect;
    const TurnPoint middle{2 * qint64(relief.left()) + relief.width(), 2 * qint64(relief.top()) + relief.height()};
    if (((middle.x + middle.y) & 1) == 0)
        return middle;
    // Between a sample's centre and its corner: the point of the turn
    // before while the relief's middle is half a sample from it (where
    // that turn left it), else half a sample to the left.
    if (m_turned && std::abs(m_lastTurnCentre.x - middle.x) + std::abs(m_lastTurnCentre.y - middle.y) == 1)
        return m_lastTurnCentre;
    return {middle.x - 1, middle.y};
}

CanvasEdit::TurnPoint CanvasEdit::turnedCell(qint64 x, qint64 y, const TurnPoint& centre, float degrees)
{
    // The cell's centre relative to the turn's, in half samples; a quarter
    // turn in whole numbers (the centre lies on a sample's centre or
    // corner, so every cell lands on a cell).
    const qint64 dx = 2 * x + 1 - centre.x, dy = 2 * y + 1 - centre.y;
    qint64 tx = dx, ty = dy;
    switch (Filter::quarterTurns(degrees)) {
    case 0: break;
    case 1: tx = dy, ty = -dx; break; // anticlockwise on the screen
    case 2: tx = -dx, ty = -dy; break;
    case 3: tx = -dy, ty = dx; break; // clockwise
    default: {
        const double a = -double(degrees) * 0.017453292519943295, c = std::cos(a), s = std::sin(a);
        tx = std::llround(c * double(dx) - s * double(dy));
        ty = std::llround(s * double(dx) + c * double(dy));
        // The cell holding the turned centre.
        return {qint64(std::floor(double(centre.x + tx) / 2)), qint64(std::floor(double(centre.y + ty) / 2))};
    }
    }
    return {(centre.x + tx - 1) / 2, (centre.y + ty - 1) / 2};
}

void CanvasEdit::setUpRotation(const PatternObj* layer, const TurnPoint& centre, Filter::RotateInfo& job) const
{
    const QRect l = layer->rect();
    job.mask = Mask();
    job.width = layer->width();
    job.height = layer->height();
    // Whole samples from the turn's centre to the layer's (the job's own
    // measure; the canvas places the layer by turnedCell).
    job.centreX = int((2 * qint64(l.left()) + l.width() - centre.x) / 2);
    job.centreY = int((2 * qint64(l.top()) + l.height() - centre.y) / 2);
}

CanvasEdit::Placed CanvasEdit::placedRotation(const PatternObj* layer, const Filter::RotateInfo& job, float degrees,
                                              const TurnPoint& centre) const
{
    // The rotated samples inside their bounds with the layer margin around
    // them. The job turns the layer about its sample ((w + 1) / 2,
    // (h + 1) / 2), which lands on the output square's
    // ((side + 1) / 2, (side + 1) / 2): that sample of the output lies
    // where the artwork's turn takes the layer's.
    const QRect b = job.bounds;
    const int m = padding ? paddingMargin : 0;
    const QRect old = layer->rect();
    const TurnPoint at =
        turnedCell(qint64(old.left()) + (job.width + 1) / 2, qint64(old.top()) + (job.height + 1) / 2, centre, degrees);
    Placed p;
    p.layer = layer;
    p.x = at.x - (job.outputWidth + 1) / 2 + b.left() - m;
    p.y = at.y - (job.outputHeight + 1) / 2 + b.top() - m;
    p.w = qint64(b.width()) + 2 * m;
    p.h = qint64(b.height()) + 2 * m;
    p.relief = QRect(m, m, b.width(), b.height());
    return p;
}

QString CanvasEdit::rotationRefusal(float degrees) const
{
    std::vector<Placed> placed;
    const TurnPoint centre = turnCentre();
    for (const EditObj* l : m_layers) {
        const auto* layer = static_cast<const PatternObj*>(l);
        Filter::RotateInfo job;
        setUpRotation(layer, centre, job);
        job.source = layer->samples();
        job.measure(degrees);
        // A layer without samples is left as it is.
        if (!job.bounds.isEmpty())
            placed.push_back(placedRotation(layer, job, degrees, centre));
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
        setUpRotation(layer, m_turnCentre, m_rotateJob);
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
    const Placed at = placedRotation(layer, job, m_parameter, m_turnCentre);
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
