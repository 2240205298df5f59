// The level tweak (levelling the relief against a tilted plane, previewed
// from the levelling dialog on a worker) and the rotation a centering line
// asks for.
#include "patterneditor/canvas/CanvasEdit.h"

#include "foundation/threads/ThreadStart.h"
#include "patterneditor/canvas/CanvasUndo.h"
#include "relief/pattern/Filter.h"

#include <QThread>
#include <new>
#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace {

enum LevelFlags : unsigned char { TopClipping = 1, BottomClipping = 2, Dithering = 4 };

unsigned char flagsOf(const CanvasEdit::Leveling& v)
{
    return (v.topClipping ? TopClipping : 0) | (v.bottomClipping ? BottomClipping : 0) |
           (v.dithering ? Dithering : 0);
}

bool sameLeveling(const CanvasEdit::Leveling& a, const CanvasEdit::Leveling& b)
{
    const Plane3d &p = a.plane, &q = b.plane;
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.p1.x == q.p1.x && p.p1.y == q.p1.y &&
           p.p1.z == q.p1.z && a.offset == b.offset && a.cancelled == b.cancelled && flagsOf(a) == flagsOf(b);
}

// The samples s (w x h) levelled against the plane into o: each selected
// sample less the plane's height there plus its height at the first point
// and the offset, the range then stretched over the full height. Returns
// 2 - the scale it stretched by.
double levelInto(const uint16_t* s, int w, int h, const Plane3d& plane, int offset, unsigned char flags,
                 const Mask& mask, uint16_t* o)
{
    std::vector<int> v(size_t(w) * h);
    long long lo = INT_MAX, hi = INT_MIN;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            int value = s[i];
            if (s[i] && (!mask.hasData() || mask.selects(x, y)))
                value = int(offset + plane.p1.z + (plane.a * x + plane.b * y + plane.d) / plane.c + s[i]);
            v[i] = value;
            lo = std::min<long long>(lo, value);
            hi = std::max<long long>(hi, value);
        }
    const long long lift = (flags & BottomClipping) ? 0 : -lo;
    if (flags & BottomClipping)
        lo = 0;
    if (flags & TopClipping)
        hi = Pattern::MaxHeight;
    const double base = std::trunc(double(lift) + 1);
    // A flat result (hi = lo) keeps the scale of one step.
    const double scale = double(Pattern::MaxHeight) / double(std::max<long long>(hi - lo, 1));
    std::minstd_rand random(12345);
    const size_t n = v.size();
    for (size_t k = 0; k < n; ++k) {
        if ((flags & Dithering) && k + 2 < n && v[k + 1] != 0)
            v[k + 1] -= int(random() & 1);
        int z;
        if (s[k] == 0 || v[k] < lo)
            z = 0;
        else if (v[k] > hi)
            z = int(hi);
        else
            z = int(scale * (base + v[k]));
        o[k] = uint16_t(std::clamp(z, 0, int(Pattern::MaxHeight)));
    }
    return 2 - scale;
}

// The levelling of a whole layer as the dialog shows it: levelled, then
// its edges rounded within the selection. Returns k as levelInto.
double levelled(const std::vector<uint16_t>& base, int w, int h, const CanvasEdit::Leveling& values,
                const Mask& seen, std::vector<uint16_t>& out)
{
    if (values.plane.c == 0) {
        out = base; // no plane to level against
        return 0;
    }
    std::vector<uint16_t> wedge(base.size());
    const double k = levelInto(base.data(), w, h, values.plane, values.offset, flagsOf(values), seen, wedge.data());
    out = wedge;
    if (k > 0)
        Filter::apply(Filter::RoundEdges, 100, wedge.data(), out.data(), w, h, seen, nullptr);
    return k;
}

// The selection as a layer sees it, with data of its own (the worker reads
// it while the window may change the selection).
Mask seenBy(const Mask& selection, const QPoint& origin)
{
    Mask m;
    if (selection.hasData()) {
        m = Mask(selection.data->rect);
        m.data->values = selection.data->values;
    }
    m.dx = origin.x();
    m.dy = origin.y();
    return m;
}

} // namespace

double CanvasEdit::PatternObj::levelWedge(const Plane3d& plane, int offset, unsigned char flags, const Mask& mask,
                                          Undo* undo)
{
    const int w = width(), h = height();
    if (!samples() || !w || !h || plane.c == 0)
        return 0;
    Pattern out(m_pattern, true);
    const double k = levelInto(samples(), w, h, plane, offset, flags, mask, out.data->heights.get());
    setPattern(out, undo);
    return k;
}

void CanvasEdit::doLeveling(const QPoint& c)
{
    PatternObj* first = firstPattern();
    if (!first)
        return;
    beginEdit(QStringLiteral("Apply Leveling"));
    m_levelingOpen = true;
    m_levelStartRise = 0;
    m_levelStartScale = depthScale;
    m_levelBase.assign(first->samples(), first->samples() + size_t(first->width()) * first->height());
    m_levelShown.reset();
    const int z = compositeAt(c + m_canvasRect.topLeft());
    const int bandLow = z >= 1 ? ((z * 254 - 254) / 16383 + 1) & 255 : 0;
    const QRect bounds = compositeBounds();
    // A horizontal plane through the point, as three points of it.
    const Plane3d plane(Point3d<double>(c.x(), c.y(), z), Point3d<double>(bounds.right(), c.y(), z),
                        Point3d<double>(c.x(), bounds.bottom(), z));
    emit levelingRequested(plane, bounds, resolution, bandLow);
}

void CanvasEdit::applyLeveling(const Leveling& values, bool finished)
{
    try {
        levelNow(values, finished);
    } catch (const std::bad_alloc&) {
        levelingOutOfMemory();
    }
}

void CanvasEdit::levelingOutOfMemory()
{
    // The levelling ends as a cancel would: the samples and the depth
    // scale as it began, no step left.
    m_levelWaiting.reset();
    ++m_levelGeneration;
    try {
        if (m_levelingOpen)
            finishLeveling(true);
    } catch (const std::bad_alloc&) {
        m_levelingOpen = false;
        dropOpenEdit();
        emit levelingFinished();
    }
    emit editFailed(QString::fromLatin1(noMemoryText));
}

void CanvasEdit::levelNow(const Leveling& values, bool finished)
{
    PatternObj* layer = firstPattern();
    if (!layer || !m_levelingOpen)
        return;
    ++m_levelGeneration; // a run on the worker is of no use now
    m_levelWaiting.reset();
    if (values.cancelled || (finished && m_levelShown && sameLeveling(values, *m_levelShown))) {
        if (finished)
            finishLeveling(values.cancelled);
        return;
    }
    std::vector<uint16_t> samples;
    const double k = levelled(m_levelBase, layer->width(), layer->height(), values,
                              seenBy(m_selection, layer->rect().topLeft()), samples);
    showLevelled(values, std::move(samples), k);
    if (finished)
        finishLeveling(false);
}

void CanvasEdit::requestLeveling(const Leveling& values, bool finished)
{
    if (!firstPattern() || !m_levelingOpen)
        return;
    if (values.cancelled || (finished && !m_levelWorker && m_levelShown && sameLeveling(values, *m_levelShown))) {
        applyLeveling(values, finished);
        return;
    }
    try {
        m_levelWaiting = std::make_unique<LevelRun>(LevelRun{values, finished});
        if (!m_levelWorker)
            startLevelRun();
    } catch (const std::bad_alloc&) {
        levelingOutOfMemory();
    }
}

void CanvasEdit::startLevelRun()
{
    PatternObj* layer = firstPattern();
    std::unique_ptr<LevelRun> run = std::move(m_levelWaiting);
    if (!layer || !run)
        return;
    const int generation = ++m_levelGeneration;
    const int w = layer->width(), h = layer->height();
    const Mask seen = seenBy(m_selection, layer->rect().topLeft());
    m_levelWorker.reset(QThread::create([this, generation, run = *run, base = m_levelBase, w, h, seen] {
        std::vector<uint16_t> samples;
        double k = 0;
        try {
            k = levelled(base, w, h, run.values, seen, samples);
        } catch (const std::bad_alloc&) {
            // Told on the window's thread, which ends the levelling.
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (m_levelWorker) {
                        m_levelWorker->wait();
                        m_levelWorker.reset();
                    }
                    if (generation == m_levelGeneration || m_levelWaiting)
                        levelingOutOfMemory();
                },
                Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, run, samples = std::move(samples), k]() mutable {
                try {
                    levelRunDone(generation, run.values, std::move(samples), k, run.finish);
                } catch (const std::bad_alloc&) {
                    levelingOutOfMemory();
                }
            },
            Qt::QueuedConnection);
    }));
    // A worker the system refuses never hands a result back: the
    // levelling ends at once, as when memory runs out.
    if (!QelThreads::start(*m_levelWorker)) {
        m_levelWorker.reset();
        levelingOutOfMemory();
    }
}

void CanvasEdit::levelRunDone(int generation, const Leveling& values, std::vector<uint16_t>&& samples, double k,
                              bool finish)
{
    if (m_levelWorker) {
        m_levelWorker->wait();
        m_levelWorker.reset();
    }
    // A newer request waits: its run starts, this result is already old.
    if (m_levelWaiting) {
        startLevelRun();
        return;
    }
    if (generation != m_levelGeneration || !m_levelingOpen)
        return;
    showLevelled(values, std::move(samples), k);
    if (finish)
        finishLeveling(false);
    else
        emit patternChanged();
}

// The levelled samples as the first layer's pattern: each preview starts
// again from the samples as the levelling began.
void CanvasEdit::showLevelled(const Leveling& values, std::vector<uint16_t>&& samples, double k)
{
    PatternObj* layer = firstPattern();
    if (m_levelStartRise > 0)
        revertEdit();
    else
        m_levelStartRise = layer->pattern().data->rise;
    Pattern out(layer->pattern(), true);
    std::copy(samples.begin(), samples.end(), out.data->heights.get());
    layer->setPattern(out, &m_undo);
    if (k > 0) {
        Pattern::Data* d = layer->pattern().data;
        d->rise = float(m_levelStartRise * k);
        int largest = 0;
        for (size_t i = 0; i < d->sampleCount(); ++i)
            largest = std::max(largest, int(d->heights[i]));
        if (largest > 0) {
            const float scale = float(Pattern::MaxHeight) * d->rise / float(largest);
            if (std::fabs(scale - depthScale) > 0.001f)
                depthScale = scale;
        }
    }
    conformLayers();
    layer->update(layer->rect());
    m_levelShown = std::make_unique<Leveling>(values);
}

void CanvasEdit::finishLeveling(bool cancelled)
{
    // A levelling that leaves the relief so shallow that its depth scale
    // is past what the artwork file takes would make a file its reader
    // refuses: it ends as cancelled, saying why.
    if (!cancelled && !Pattern::riseFault(depthScale).isEmpty()) {
        const QString why = depthScaleRefusal(depthScale);
        finishLeveling(true);
        emit editFailed(why);
        return;
    }
    PatternObj* layer = firstPattern();
    if (cancelled) {
        // The samples back as they were: a cancelled levelling leaves no
        // step behind.
        if (m_levelStartRise > 0)
            revertEdit();
        depthScale = m_levelStartScale;
        conformLayers();
        layer->update(layer->rect());
        forgetOpenEdit();
    } else {
        // Undo brings back the depth scale the levelling started from.
        m_undo.add(new UndoEv2<float, float>(layer, CanvasUndo::DepthScale, depthScale, m_levelStartScale));
        endEdit();
    }
    m_levelingOpen = false;
    m_levelShown.reset();
    m_levelBase.clear();
    if (m_editor)
        m_editor->setTool(EditorTool::Pointer);
    emit levelingFinished();
    emit patternChanged();
}

float CanvasEdit::centeringAngle(const QPointF& start, const QPointF& end)
{
    double theta = std::atan2(start.y() - end.y(), start.x() - end.x()) * 57.29577951308232;
    if (theta < 0)
        theta += 180;
    const double r = theta <= 45 ? -theta : theta <= 135 ? 90 - theta : 180 - theta;
    return float(-r);
}
